// MIDI messages act at their own frame: at the first chunk boundary of the stream at
// or after the frame the host asked for, whatever the block size.
#include "engine_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quenmira::test {
namespace {

constexpr std::int64_t chunk = 16;

TEST(MidiTiming, ANoteStartsWithinOneChunkOfItsFrameForEveryBlockSize) {
    for (const std::int32_t block : {1, 7, 16, 100, 512, 1024}) {
        for (const std::int32_t delta : {0, 1, 15, 16, 17, block - 1}) {
            SCOPED_TRACE(testing::Message() << "blocks of " << block << ", delta frames " << delta);
            EngineStream stream;
            stream.blocks_until(3 * static_cast<std::size_t>(block), block); // start off the chunk grid
            const std::int64_t block_start = stream.frames();
            // A delta beyond the block is clamped to its last frame.
            const std::int64_t target = block_start + std::min(delta, block - 1);
            stream.note_on(delta, 69);
            stream.blocks_until(static_cast<std::size_t>(target + 4 * chunk), block);

            const std::int64_t start = stream.note_start(69);
            EXPECT_GE(start, target);
            EXPECT_LE(start, target + chunk - 1);
            EXPECT_EQ(start % chunk, 0) << "notes start on a chunk boundary of the stream";
            // The attack starts from 0, and a register whose first frame is below the
            // silence threshold is skipped: the first sound follows the start closely.
            const std::int64_t heard = stream.first_sound();
            EXPECT_GT(heard, target);
            EXPECT_LE(heard, target + chunk + 1);
        }
    }
}

TEST(MidiTiming, AChordArrivingAtDifferentFramesStartsEachNoteAtItsOwn) {
    EngineStream stream;
    stream.block(1024);
    const std::pair<std::int32_t, std::uint8_t> notes[] = {{10, 60}, {300, 64}, {701, 67}, {1023, 72}};
    for (const auto& [delta, key] : notes)
        stream.note_on(delta, key);
    stream.block(1024);
    for (const auto& [delta, key] : notes) {
        EXPECT_GE(stream.note_start(key), 1024 + delta) << "key " << int(key);
        EXPECT_LT(stream.note_start(key), 1024 + delta + chunk) << "key " << int(key);
    }
}

TEST(MidiTiming, ANoteOnAndItsNoteOffInOneBlockGiveANoteOfThatLength) {
    EngineStream stream;
    stream.note_on(100, 60);
    stream.note_off(700, 60);
    stream.block(1024);
    const VoiceOperatorVolumeEnvelope& envelope = stream.voice(60).operators[0].volume_envelope;
    ASSERT_EQ(envelope.stage, VolumeEnvelopeStage::Release);
    const double held_frames = envelope.duration_at_state_change * stream.engine().sample_rate();
    EXPECT_NEAR(held_frames, 600.0, chunk - 1);
}

TEST(MidiTiming, FramesOutOfOrderOrOutOfRangeAreClampedNeitherDroppedNorReordered) {
    EngineStream stream;
    stream.block(512);
    stream.note_on(400, 60);
    stream.note_off(100, 60); // backwards: clamped to 400, still after its note-on
    stream.note_on(-20, 62);  // negative, and before the frame of the event ahead of it
    stream.note_on(5000, 64); // beyond the block: its last frame
    stream.block(512);
    stream.block(512);
    for (const std::uint8_t key : {60, 62, 64})
        EXPECT_TRUE(stream.voice(key).active) << "key " << int(key);
    EXPECT_FALSE(stream.voice(60).key_pressed) << "the note-off kept its place after the note-on";
    EXPECT_EQ(stream.note_start(60), 512 + 400);
    EXPECT_EQ(stream.note_start(62), stream.note_start(60));
    EXPECT_EQ(stream.note_start(64), 512 + 512);
}

TEST(MidiTiming, EventsOfManyShortBlocksWaitForTheirChunk) {
    // Blocks of 5 frames: a chunk is rendered every third or fourth block, and events
    // sent meanwhile act at the next chunk boundary after their own frame.
    EngineStream stream;
    stream.blocks_until(20, 5);
    stream.note_on(3, 60); // frame 23 → chunk 32
    stream.block(5);
    stream.note_on(4, 62); // frame 29 → chunk 32
    stream.block(5);
    stream.note_on(2, 64); // frame 32 → chunk 32
    stream.blocks_until(100, 5);
    EXPECT_EQ(stream.note_start(60), 32);
    EXPECT_EQ(stream.note_start(62), 32);
    EXPECT_EQ(stream.note_start(64), 32);
}

TEST(MidiTiming, AFullQueueLosesNothingItsOldestMessageActsEarly) {
    EngineStream stream;
    stream.block(1024);
    stream.note_on(900, 0);
    for (std::size_t i = 0; i < MidiQueue::capacity + 50; ++i) {
        stream.note_on(900, static_cast<std::uint8_t>(1 + i % 100));
    }
    stream.block(1024);
    EXPECT_EQ(stream.note_start(0), 1024) << "pushed out of the full queue, it acted at once";
    for (std::uint8_t key = 1; key <= 100; ++key) {
        ASSERT_TRUE(stream.voice(key).active) << "key " << int(key);
        EXPECT_EQ(stream.note_start(key), 1024 + 912) << "key " << int(key);
    }
}

} // namespace
} // namespace quenmira::test
