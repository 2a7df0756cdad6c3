// What the engine does with channel 1 beyond note-on and note-off.
#include "engine_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quenmira::test {
namespace {

constexpr std::int32_t block = 512;

float peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float loudest = 0.0f;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) loudest = std::max(loudest, std::abs(samples[i]));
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

} // namespace
} // namespace quenmira::test
