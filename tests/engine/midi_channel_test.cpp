// What the engine hears of MIDI beyond notes: velocity-0 note-ons end notes, the
// sustain pedal holds released keys, pitch bend shifts every voice, and the
// channel-mode messages silence it; which channels are heard, and that every
// channel heard shares one pedal and one bend.
#include "engine_stream.hpp"
#include "parameters/parameter_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace quenmira::test {
namespace {

constexpr std::uint8_t sustain = 64, all_sound_off = 120, reset_all_controllers = 121, all_notes_off = 123;
constexpr double held_level = 0.1 * 0.7071067811865476; // one sine at velocity 127, centre pan
constexpr std::int32_t block = 512;

float peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float loudest = 0.0f;
    for (std::size_t i = from; i < to && i < samples.size(); ++i)
        loudest = std::max(loudest, std::abs(samples[i]));
    return loudest;
}

// Renders `seconds` more in blocks of 512.
void play(EngineStream& stream, double seconds) {
    stream.blocks_until(static_cast<std::size_t>(stream.frames() + std::llround(seconds * 44100.0)), block);
}

TEST(MidiChannel, VelocityZeroEndsAHeldNoteExactlyAsANoteOffDoes) {
    auto render = [](std::uint8_t status, std::uint8_t velocity) {
        EngineStream stream;
        stream.note_on(0, 60);
        play(stream, 0.1);
        stream.send(200, status, 60, velocity);
        play(stream, 0.5);
        EXPECT_FALSE(stream.voice(60).active);
        return stream;
    };
    const EngineStream note_off = render(0x80, 64);
    const EngineStream velocity_zero = render(0x90, 0);
    EXPECT_GT(peak(velocity_zero.left(), 0, 4410), 0.05f);
    EXPECT_EQ(velocity_zero.left(), note_off.left());
    EXPECT_EQ(velocity_zero.right(), note_off.right());
}

TEST(MidiChannel, ANoteOffUnderThePedalSoundsOnUntilThePedalGoesUp) {
    for (const std::uint8_t pedal : {64, 100, 127}) {
        SCOPED_TRACE(testing::Message() << "pedal value " << int(pedal));
        EngineStream stream;
        stream.controller(0, sustain, pedal);
        stream.note_on(10, 60);
        play(stream, 0.1);
        stream.note_off(0, 60);
        play(stream, 1.0); // four times the release
        EXPECT_TRUE(stream.voice(60).active);
        EXPECT_NEAR(peak(stream.left(), stream.frames() - 4096, stream.frames()), held_level, 1e-4)
            << "the envelope stays where it was";
        stream.controller(0, sustain, 0);
        play(stream, 0.3);
        EXPECT_FALSE(stream.voice(60).active) << "released at pedal up";
        EXPECT_TRUE(stream.silent_from(stream.frames() - block));
    }
}

TEST(MidiChannel, BelowSixtyFourThePedalIsUp) {
    EngineStream stream;
    stream.controller(0, sustain, 63);
    stream.note_on(0, 60);
    play(stream, 0.1);
    stream.note_off(0, 60);
    play(stream, 0.3);
    EXPECT_FALSE(stream.voice(60).active);
}

TEST(MidiChannel, PedalUpSparesKeysStillHeldAndKeysStruckAgain) {
    EngineStream stream;
    stream.controller(0, sustain, 127);
    stream.note_on(0, 60); // held throughout
    stream.note_on(0, 64); // let go under the pedal
    stream.note_on(0, 67); // let go, then struck again under the pedal
    play(stream, 0.1);
    stream.note_off(0, 64);
    stream.note_off(0, 67);
    play(stream, 0.1);
    const std::int64_t struck_again = stream.frames() + 100;
    stream.note_on(100, 67);
    play(stream, 0.1);
    EXPECT_EQ(stream.note_start(67), struck_again + 12) << "a retrigger, at the next chunk boundary";
    stream.controller(0, sustain, 0);
    play(stream, 0.5);
    EXPECT_TRUE(stream.voice(60).key_pressed);
    EXPECT_TRUE(stream.voice(67).key_pressed);
    EXPECT_FALSE(stream.voice(64).active);
    // Under the pedal again, a note-off sustains once more.
    stream.controller(0, sustain, 127);
    stream.note_off(0, 60);
    play(stream, 0.5);
    EXPECT_TRUE(stream.voice(60).active);
}

// Keys 60 (held) and 64 (let go) under the pedal, 0.2 s in.
EngineStream held_and_sustained() {
    EngineStream stream;
    stream.controller(0, sustain, 127);
    stream.note_on(0, 60);
    stream.note_on(0, 64);
    play(stream, 0.1);
    stream.note_off(0, 64);
    play(stream, 0.1);
    return stream;
}

TEST(MidiChannel, AllNotesOffReleasesHeldAndSustainedKeysAlike) {
    EngineStream stream = held_and_sustained();
    stream.controller(0, all_notes_off, 0);
    stream.block(block);
    EXPECT_FALSE(stream.voice(60).key_pressed);
    EXPECT_FALSE(stream.voice(64).key_pressed);
    EXPECT_GT(peak(stream.left(), stream.frames() - block, stream.frames()), 0.05f) << "releasing, not cut";
    play(stream, 0.3);
    EXPECT_FALSE(stream.voice(60).active);
    EXPECT_FALSE(stream.voice(64).active);
    EXPECT_TRUE(stream.silent_from(stream.frames() - block));
}

TEST(MidiChannel, AllSoundOffSilencesEveryVoiceWithinOneChunkWithoutAJump) {
    for (const std::int32_t delta : {0, 5, 300}) {
        SCOPED_TRACE(testing::Message() << "delta frames " << delta);
        EngineStream stream = held_and_sustained();
        const std::int64_t block_start = stream.frames();
        stream.controller(delta, all_sound_off, 0);
        stream.block(block);
        for (const Voice& voice : stream.engine().voices())
            ASSERT_FALSE(voice.active);
        for (const std::uint8_t key : {60, 64}) {
            EXPECT_FALSE(stream.voice(key).key_pressed);
            EXPECT_TRUE(stream.voice(key).all_envelopes_ended());
        }
        // The chunk at the message fades out linearly; nothing sounds after it.
        const std::int64_t cut = (block_start + delta + 15) / 16 * 16;
        const std::vector<float>& out = stream.left();
        EXPECT_GT(peak(out, cut - 64, cut), 0.05f);
        for (std::int64_t n = 0; n < 16; ++n) {
            EXPECT_LE(std::abs(out[cut + n]), 2 * held_level * (15 - n) / 16 + 1e-6) << "frame " << n;
        }
        EXPECT_TRUE(stream.silent_from(cut + 15));
        // No step larger than the two sines' own (the higher one, key 64, at twice its
        // level bounds both) plus one sixteenth of their level.
        const double sine_step = 2 * held_level * 2 * M_PI * 440.0 * std::exp2(-5.0 / 12.0) / 44100.0;
        for (std::int64_t i = cut - 16; i < cut + 16; ++i) {
            EXPECT_LE(std::abs(out[i + 1] - out[i]), sine_step + 2 * held_level / 16) << "frame " << i - cut;
        }
        stream.block(block);
        EXPECT_TRUE(stream.silent_from(block_start + block)) << "the next block is silent";
    }
}

TEST(MidiChannel, ANoteAfterAllSoundOffPlays) {
    EngineStream stream = held_and_sustained();
    stream.controller(100, all_sound_off, 0);
    stream.note_on(200, 72);
    play(stream, 0.1);
    EXPECT_TRUE(stream.voice(72).key_pressed);
    EXPECT_FALSE(stream.voice(60).active);
    EXPECT_GT(peak(stream.left(), stream.frames() - block, stream.frames()), 0.05f);
}

// Frequency of operator 1 of the key's voice over the last chunk rendered, from the
// phase it advanced (cycles per chunk over the chunk's duration).
struct PhaseProbe {
    explicit PhaseProbe(EngineStream& s, std::uint8_t k) : stream(s), key(k) {}
    double next_chunk_hz() {
        const double before = stream.voice(key).operators[0].phase;
        stream.block(16);
        return (stream.voice(key).operators[0].phase - before) / (16.0 * stream.engine().time_per_sample());
    }
    EngineStream& stream;
    std::uint8_t key;
};

double cents(double ratio) { return 1200.0 * std::log2(ratio); }

TEST(MidiChannel, PitchBendShiftsEveryVoiceByUpToTwoSemitonesFromItsChunk) {
    const struct {
        int value;
        double semitones;
    } cases[] = {{16383, 2.0}, {8192, 0.0}, {0, -2.0}, {12288, 2.0 * 4096 / 8191}, {4096, -1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bend " << c.value);
        EngineStream stream;
        stream.note_on(0, 69);
        stream.note_on(0, 57);
        stream.block(1024);
        PhaseProbe a4(stream, 69), a3(stream, 57);
        const double unbent = a4.next_chunk_hz();
        EXPECT_NEAR(unbent, 440.0, 1e-9);
        stream.pitch_bend(5, c.value); // frame 5 of the next block: from the chunk after it
        EXPECT_NEAR(a4.next_chunk_hz(), 440.0, 1e-9);
        EXPECT_NEAR(cents(a4.next_chunk_hz() / unbent), 100.0 * c.semitones, 1e-3);
        EXPECT_NEAR(cents(a3.next_chunk_hz() / 220.0), 100.0 * c.semitones, 1e-3);
    }
}

// The preset's bend range turns the wheel's position into semitones, also for a
// wheel that stands still while the range changes.
TEST(MidiChannel, PitchBendReachesThePresetsBendRange) {
    const std::size_t bend_range = master_parameter_index(MasterRow::BendRange);
    const struct {
        double range_sync;
        int value;
        double semitones;        // at that range
        double default_semitones; // back at 2 semitones
    } cases[] = {{0.5, 16383, 12.0, 2.0}, {0.5, 0, -12.0, -2.0}, {1.0, 16383, 24.0, 2.0},
                 {1.0, 4096, -12.0, -1.0}, {0.0, 16383, 0.0, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range_sync << " bend " << c.value);
        EngineStream stream;
        stream.note_on(0, 69);
        stream.block(1024);
        PhaseProbe a4(stream, 69);
        stream.pitch_bend(0, c.value);
        stream.sync().bank.set_parameter_from_host(bend_range, c.range_sync);
        EXPECT_NEAR(cents(a4.next_chunk_hz() / 440.0), 100.0 * c.semitones, 1e-3);
        stream.sync().bank.set_parameter_from_host(bend_range, 1.0 / 12.0);
        EXPECT_NEAR(cents(a4.next_chunk_hz() / 440.0), 100.0 * c.default_semitones, 1e-3);
    }
}

TEST(MidiChannel, ResetAllControllersCentresTheBendAndLiftsThePedal) {
    EngineStream stream = held_and_sustained();
    stream.pitch_bend(0, 16383);
    stream.block(block);
    stream.controller(0, reset_all_controllers, 0);
    PhaseProbe a4(stream, 69);
    stream.note_on(0, 69);
    stream.block(16);
    EXPECT_NEAR(a4.next_chunk_hz(), 440.0, 1e-9);
    EXPECT_TRUE(stream.voice(60).key_pressed) << "held keys stay held";
    EXPECT_FALSE(stream.voice(64).key_pressed) << "the pedal is up";
    stream.note_off(0, 60);
    play(stream, 0.3);
    EXPECT_FALSE(stream.voice(60).active);
}

TEST(MidiChannel, OtherChannelsControllersAndBrokenBendsAreIgnored) {
    EngineStream stream;
    stream.sync().set_midi_channel(*MidiChannelSetting::channel(1));
    stream.note_on(0, 69);
    stream.block(1024);
    stream.send(0, 0xB1, sustain, 127);            // pedal on channel 2
    stream.send(0, 0xB1, all_sound_off, 0);        // all sound off on channel 2
    stream.send(0, 0xE1, 0x7F, 0x7F);              // bend on channel 2
    stream.send(0, 0xE0, 0x00, 0xC0);              // a data byte with its top bit set
    stream.controller(0, 1, 127);                  // modulation wheel
    stream.controller(0, 7, 0);                    // channel volume
    stream.send(0, 0xB0, all_notes_off | 0x80, 0); // no such controller
    stream.send(0, 0xC0, 5, 0);                    // program change
    stream.send(0, 0xD0, 100, 0);                  // channel pressure
    stream.block(128);                             // more than a period
    EXPECT_GT(peak(stream.left(), stream.frames() - 128, stream.frames()), 0.05f);
    EXPECT_TRUE(stream.voice(69).key_pressed);
    PhaseProbe a4(stream, 69);
    EXPECT_NEAR(a4.next_chunk_hz(), 440.0, 1e-9);
    stream.note_off(0, 69);
    play(stream, 0.3);
    EXPECT_FALSE(stream.voice(69).active) << "no pedal holds it";
}

// Status bytes of channel messages on channel 1-16.
std::uint8_t on_channel(std::uint8_t kind, int channel) { return static_cast<std::uint8_t>(kind | (channel - 1)); }

TEST(MidiChannel, NotesAreHeardOnTheListenedChannelOrOnEveryChannelInOmni) {
    const struct {
        std::optional<int> listened; // none: omni
        bool hears_1, hears_5, hears_16;
    } cases[] = {{std::nullopt, true, true, true}, {1, true, false, false}, {5, false, true, false},
                 {16, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "listening to " << (c.listened ? std::to_string(*c.listened) : "omni"));
        EngineStream stream;
        if (c.listened)
            stream.sync().set_midi_channel(*MidiChannelSetting::channel(*c.listened));
        stream.send(0, on_channel(0x90, 1), 60, 100);
        stream.send(0, on_channel(0x90, 5), 62, 100);
        stream.send(0, on_channel(0x90, 16), 64, 100);
        stream.block(block);
        EXPECT_EQ(stream.voice(60).active, c.hears_1);
        EXPECT_EQ(stream.voice(62).active, c.hears_5);
        EXPECT_EQ(stream.voice(64).active, c.hears_16);
        stream.send(0, on_channel(0x80, 1), 60, 0);
        stream.send(0, on_channel(0x80, 5), 62, 0);
        stream.send(0, on_channel(0x80, 16), 64, 0);
        stream.block(16);
        for (const std::uint8_t key : {60, 62, 64})
            EXPECT_FALSE(stream.voice(key).key_pressed) << "key " << int(key);
    }
}

TEST(MidiChannel, InOmniEveryChannelSharesOnePedalAndOneBend) {
    EngineStream stream;
    stream.send(0, on_channel(0xB0, 3), sustain, 127); // pedal down on channel 3
    stream.send(0, on_channel(0x90, 5), 69, 127);      // a note on channel 5
    stream.block(1024);
    stream.send(0, on_channel(0x80, 5), 69, 0);
    stream.send(0, on_channel(0xE0, 9), 0x7F, 0x7F); // bend up on channel 9
    play(stream, 0.5);
    EXPECT_TRUE(stream.voice(69).active) << "the pedal of channel 3 holds the note of channel 5";
    PhaseProbe a4(stream, 69);
    EXPECT_GT(a4.next_chunk_hz(), 440.0 * 1.05) << "channel 9's bend bends the note of channel 5";
    stream.send(0, on_channel(0xB0, 12), reset_all_controllers, 0);
    stream.block(16);
    EXPECT_NEAR(a4.next_chunk_hz(), 440.0, 1e-9);
    play(stream, 0.3);
    EXPECT_FALSE(stream.voice(69).active) << "the pedal went up with channel 12's reset";
}

// Their note-offs and pedal-ups may come on a channel no longer heard.
TEST(MidiChannel, ANewChannelLetsGoOfEveryKeyThePedalAndTheBend) {
    EngineStream stream;
    stream.send(0, on_channel(0xB0, 5), sustain, 127);
    stream.send(0, on_channel(0x90, 5), 69, 127);
    stream.send(0, on_channel(0x90, 5), 60, 127);
    stream.send(0, on_channel(0x80, 5), 60, 0); // sustained by the pedal
    stream.send(0, on_channel(0xE0, 5), 0x7F, 0x7F);
    stream.block(1024);
    ASSERT_TRUE(stream.voice(69).key_pressed);
    stream.sync().set_midi_channel(*MidiChannelSetting::channel(1));
    PhaseProbe a4(stream, 69);
    EXPECT_NEAR(a4.next_chunk_hz(), 440.0, 1e-9);
    EXPECT_FALSE(stream.voice(69).key_pressed);
    play(stream, 0.5);
    EXPECT_FALSE(stream.voice(69).active);
    EXPECT_FALSE(stream.voice(60).active);
    stream.send(0, on_channel(0x90, 1), 72, 127); // the pedal is up for the new channel too
    stream.block(16);
    stream.send(0, on_channel(0x80, 1), 72, 0);
    play(stream, 0.5);
    EXPECT_FALSE(stream.voice(72).active);
}

} // namespace
} // namespace quenmira::test
