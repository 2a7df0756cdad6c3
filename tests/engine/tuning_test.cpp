// The engine in a tuning: notes take their key's pitch from the table at their
// note-on, unmapped keys start nothing and leave nothing stuck, and MIDI tuning
// messages act where they stand among the notes, retuning sounding notes only
// when real-time; what they leave goes back to the shared state for saves.
#include "engine_stream.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quenmira::test {
namespace {

// Frames per render call. It is longer than the event offsets used below (at most 300), so one
// block covers every event queued for it.
constexpr std::int32_t block = 512;
using Bytes = std::vector<std::uint8_t>;

Tuning scale(const char* text, const char* keymap = "") {
    // A text that fails to parse fails the test with the reader's error, then yields a default
    // Tuning so that the empty optional is never dereferenced.
    TuningRead read = Tuning::from_scala(text, keymap);
    EXPECT_TRUE(read.tuning) << read.error;
    return read.tuning.value_or(Tuning());
}

// A seven-note scale on the white keys; the black keys silent.
Tuning white_keys() {
    // The keymap repeats every 12 keys from key 60 and advances seven degrees, with x for a silent
    // key. Key 69 falls on degree 5 (5/3) and is pinned to 440 Hz, so key 60 sounds at 440 / (5/3)
    // = 264 Hz.
    return scale("diatonic\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n",
                 "12\n0\n127\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n");
}

// One real-time single note change of `key` to `pitch` (a key number with a fraction).
Bytes single_note(std::uint8_t key, double pitch, bool real_time) {
    const auto whole = static_cast<std::uint8_t>(std::floor(pitch));
    // The fraction of a semitone in 14 bits, sent as two 7-bit bytes: 60.5 gives 8192, so 0x40
    // 0x00. It must round to less than 16384, or the high byte would no longer be a data byte.
    const auto fraction = static_cast<int>(std::lround((pitch - whole) * 16384.0));
    // Only the second byte separates the real-time form from the other, so a test can switch
    // between them with the rest of the message unchanged.
    return {0xF0, static_cast<std::uint8_t>(real_time ? 0x7F : 0x7E), 0x7F, 0x08, 0x07, 0x00, 0x00, 0x01, key, whole,
            static_cast<std::uint8_t>(fraction >> 7), static_cast<std::uint8_t>(fraction & 0x7F), 0xF7};
}

// Frequency relative to key 69 in equal temperament: 69 gives 1, 57 gives 0.5.
double factor_of(double pitch) { return std::exp2((pitch - 69.0) / 12.0); }

TEST(Tuning, ASetTuningReachesTheNextNoteAndLeavesTheSoundingOneAlone) {
    EngineStream stream;
    stream.note_on(0, 67);
    stream.block(block);
    EXPECT_EQ(stream.voice(67).key_frequency_factor, factor_of(67.0));
    stream.sync().tuning.set(white_keys());
    stream.block(block);
    EXPECT_EQ(stream.voice(67).key_frequency_factor, factor_of(67.0)) << "the sounding note keeps its pitch";
    stream.note_on(0, 67);
    stream.note_on(0, 64);
    stream.block(block);
    // Expected ratios to 440 Hz with key 60 at 264 Hz: 1.5 * 264 / 440 = 0.9 here and 0.75 for key
    // 64. Equal temperament would give about 0.891 and 0.749, so the old table cannot pass.
    EXPECT_DOUBLE_EQ(stream.voice(67).key_frequency_factor, 1.5 * (440.0 / (5.0 / 3.0)) / 440.0);
    EXPECT_DOUBLE_EQ(stream.voice(64).key_frequency_factor, 1.25 * (440.0 / (5.0 / 3.0)) / 440.0);
}

TEST(Tuning, UnmappedKeysStartNothingAndNothingStaysStuck) {
    EngineStream stream;
    stream.note_on(0, 61); // held in equal temperament
    stream.block(block);
    ASSERT_TRUE(stream.voice(61).active);
    stream.sync().tuning.set(white_keys());
    stream.block(block);
    stream.note_on(0, 63);
    stream.block(block);
    EXPECT_FALSE(stream.voice(63).active) << "an unmapped key plays no note";
    EXPECT_FALSE(stream.silent_from(static_cast<std::size_t>(stream.frames() - block)))
        << "the note held from before still sounds";

    // Note-offs, the pedal and all notes off on unmapped keys do no harm, and the
    // note held from before the tuning still ends.
    stream.controller(0, 64, 127);
    // With the pedal down, the note-off for 61 leaves it to the pedal, and lifting the pedal has
    // to release it although its key is now unmapped.
    stream.note_on(0, 66);
    stream.note_off(0, 66);
    stream.note_off(0, 61);
    stream.controller(0, 64, 0);
    stream.controller(0, 123, 0);
    // Leaves 44100 more frames for the release to run out before the voices and the last block are
    // checked.
    stream.blocks_until(static_cast<std::size_t>(stream.frames() + 44100), block);
    for (std::uint8_t key = 0; key < 128; ++key)
        EXPECT_FALSE(stream.voice(key).active) << int(key);
    EXPECT_TRUE(stream.silent_from(static_cast<std::size_t>(stream.frames() - block)));
}

TEST(Tuning, ARealTimeChangeRetunesTheSoundingNoteANonRealTimeOneOnlyTheNext) {
    for (const bool real_time : {true, false}) {
        SCOPED_TRACE(real_time ? "real-time" : "non-real-time");
        EngineStream stream;
        stream.note_on(0, 60);
        stream.block(block);
        const Bytes change = single_note(60, 60.5, real_time);
        stream.engine().receive_system_exclusive(0, change);
        stream.block(block);
        // Only the real-time form moves the voice already sounding; the table takes the new pitch
        // either way, which the repeated note-on then picks up.
        EXPECT_DOUBLE_EQ(stream.voice(60).key_frequency_factor, real_time ? factor_of(60.5) : factor_of(60.0));
        EXPECT_DOUBLE_EQ(stream.engine().key_table().factor(60), factor_of(60.5));
        stream.note_on(0, 60);
        stream.block(block);
        EXPECT_DOUBLE_EQ(stream.voice(60).key_frequency_factor, factor_of(60.5));
        EXPECT_EQ(stream.voice(62).key_frequency_factor, factor_of(62.0)) << "other keys keep theirs";
    }
}

TEST(Tuning, AMessageActsBetweenTheNotesItCameBetween) {
    EngineStream stream;
    // Non-real-time on purpose: a real-time change would also retune a note already sounding, and
    // the order of note and change would no longer show in the voice's factor.
    const Bytes change = single_note(64, 64.25, false);
    stream.note_on(10, 60);
    stream.note_on(100, 64);
    stream.engine().receive_system_exclusive(200, change);
    stream.note_on(300, 65);
    stream.block(block);
    stream.note_on(0, 64); // again: now in the new tuning
    stream.block(16);
    EXPECT_DOUBLE_EQ(stream.voice(64).key_frequency_factor, factor_of(64.25));

    // This stream and the next pin the order within one block from both sides: a change held back
    // to the block's end would fail here, one applied at the block's start would fail in the next.
    EngineStream order;
    order.engine().receive_system_exclusive(50, change);
    order.note_on(300, 64);
    order.block(block);
    EXPECT_DOUBLE_EQ(order.voice(64).key_frequency_factor, factor_of(64.25)) << "the note after the change is retuned";

    EngineStream before;
    before.note_on(10, 64);
    before.engine().receive_system_exclusive(300, change);
    before.block(block);
    EXPECT_EQ(before.voice(64).key_frequency_factor, factor_of(64.0)) << "the note before it is not";
}

TEST(Tuning, ScaleOctaveTuningFollowsTheChannelsItNames) {
    Bytes for_channel_two{0xF0, 0x7F, 0x7F, 0x08, 0x08, 0x00, 0x00, 0x02};
    // One byte per pitch class, where 64 means no offset and each step is one cent: 114 raises
    // every C by 50 cents, so key 60 goes to 60.5. The 0x02 before them is the channel mask with
    // the bit for channel 2.
    for (int pitch_class = 0; pitch_class < 12; ++pitch_class)
        for_channel_two.push_back(pitch_class == 0 ? 64 + 50 : 64);
    for_channel_two.push_back(0xF7);
    EngineStream omni;
    omni.engine().receive_system_exclusive(0, for_channel_two);
    omni.block(block);
    EXPECT_DOUBLE_EQ(omni.engine().key_table().factor(60), factor_of(60.5)) << "omni hears every channel";

    EngineStream on_one;
    on_one.sync().set_midi_channel(*MidiChannelSetting::channel(1));
    // A block runs between the channel setting and the message, so the engine has rendered with
    // the setting before the message arrives.
    on_one.block(block);
    on_one.engine().receive_system_exclusive(0, for_channel_two);
    on_one.block(block);
    EXPECT_EQ(on_one.engine().key_table().factor(60), factor_of(60.0)) << "a change for channel 2 only";
}

TEST(Tuning, WhatMidiRetunedGoesBackForSavesAndARefusalIsNoted) {
    EngineStream stream;
    stream.sync().tuning.set(white_keys());
    stream.block(block);
    const Bytes change = single_note(61, 61.0, true); // gives a black key a pitch
    stream.engine().receive_system_exclusive(0, change);
    stream.block(block);
    // Read only after the block that applied the change. The result is a per-key table that keeps
    // the scale's other pitches and its silent keys.
    const Tuning saved = stream.sync().tuning.current();
    EXPECT_EQ(saved.source(), Tuning::Source::Keys);
    EXPECT_DOUBLE_EQ(saved.table().factor(61), factor_of(61.0));
    EXPECT_EQ(saved.table().factor(62), white_keys().table().factor(62));
    EXPECT_FALSE(saved.table().mapped(63));

    // The count byte announces three changes of four bytes each: 7 + 3 * 4 + 1 = 20 bytes, while
    // only 9 are present.
    const Bytes cut{0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x03, 60, 61};
    stream.engine().receive_system_exclusive(0, cut);
    stream.block(block);
    EXPECT_EQ(stream.sync().tuning.current(), saved) << "a refused message changes nothing";
    const std::optional<std::string> note = stream.sync().tuning.take_message_note();
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, "tuning message (08 02) refused: it ends at byte 9, its layout needs 20 bytes");
}

TEST(Tuning, MoreMessagesThanTheQueueHoldsActEarlyRatherThanLost) {
    EngineStream stream;
    // The key doubles as the frame offset, so the messages arrive in ascending order, and no block
    // runs in between to empty the queue. capacity + 8 may not exceed 128, or the keys would stop
    // being valid data bytes.
    for (std::uint8_t key = 0; key < TuningChangeQueue::capacity + 8; ++key) {
        const Bytes change = single_note(key, key + 0.5, false);
        stream.engine().receive_system_exclusive(key, change);
    }
    stream.block(block);
    // Checks every key, so losing either the oldest or the newest messages on overflow would fail.
    for (std::uint8_t key = 0; key < TuningChangeQueue::capacity + 8; ++key)
        EXPECT_DOUBLE_EQ(stream.engine().key_table().factor(key), factor_of(key + 0.5)) << int(key);
}

} // namespace
} // namespace quenmira::test
