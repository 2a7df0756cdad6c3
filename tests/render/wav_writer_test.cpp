// The WAV writer: what a render's size comes to, when it needs RF64 because plain
// WAV's 32-bit sizes would wrap, real files written both ways, and files whose bytes
// hold no time of writing.
#include "render_test_support.hpp"
#include "wav_writer.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace quenmira::render {
namespace {

using namespace test_support;

constexpr std::int64_t kRate = 44100;

TEST(WavSize, DataBytesAndTheContainerTheyNeed) {
    struct Case {
        const char* what;
        std::int64_t frames;
        int channels;
        SampleFormat format;
        std::uint64_t bytes;
        WavContainer container;
    };
    const std::int64_t hour = 3600 * kRate;
    const Case cases[] = {
        // 3 h 30 min of f32 stereo: read back from a wrapped WAV header it was 7 min 06 s.
        {"3.5 h f32 stereo", hour * 7 / 2, 2, SampleFormat::Float32, 4'445'280'000, WavContainer::Rf64WhenLong},
        {"2 h f32 stereo", 2 * hour, 2, SampleFormat::Float32, 2'540'160'000, WavContainer::Wav},
        {"6 h s16 stereo", 6 * hour, 2, SampleFormat::Int16, 3'810'240'000, WavContainer::Wav},
        {"7 h s16 stereo", 7 * hour, 2, SampleFormat::Int16, 4'445'280'000, WavContainer::Rf64WhenLong},
        {"5 h s24 mono", 5 * hour, 1, SampleFormat::Int24, 2'381'400'000, WavContainer::Wav},
        {"just below 4 GiB", (0xFFFFFFFFll - 65536) / 8, 2, SampleFormat::Float32, 4'294'901'752, WavContainer::Wav},
        {"just above", (0xFFFFFFFFll - 65536) / 8 + 1, 2, SampleFormat::Float32, 4'294'901'760,
         WavContainer::Rf64WhenLong},
        {"nothing", 0, 2, SampleFormat::Float32, 0, WavContainer::Wav},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::uint64_t> bytes = wav_data_bytes(c.frames, c.channels, c.format);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, c.bytes);
        EXPECT_EQ(wav_container_for(*bytes), c.container);
    }
    EXPECT_FALSE(wav_data_bytes(std::numeric_limits<std::int64_t>::max(), 2, SampleFormat::Float32).has_value())
        << "a size beyond 64 bits is no size";
    EXPECT_FALSE(wav_data_bytes(-1, 2, SampleFormat::Float32).has_value());
}

std::vector<float> test_signal(std::int64_t frames) {
    std::vector<float> samples(static_cast<std::size_t>(2 * frames));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(i)));
    return samples;
}

// The path the renderer takes, block by block, with each container.
TEST(WavWriter, WritesRf64WhenAskedAndWavWhenARf64FileEndsUpShort) {
    TemporaryFolder folder;
    constexpr std::int64_t frames = 3 * kRate;
    const std::vector<float> samples = test_signal(frames);
    const struct {
        WavContainer container;
        int major_format;
    } cases[] = {{WavContainer::Rf64, SF_FORMAT_RF64},
                 {WavContainer::Rf64WhenLong, SF_FORMAT_WAVEX}, // a RIFF WAVE file with the extensible format
                 {WavContainer::Wav, SF_FORMAT_WAV}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.major_format);
        const auto path = folder / "out.wav";
        {
            WavWriter writer(path, static_cast<int>(kRate), 2, SampleFormat::Float32, c.container);
            for (std::int64_t start = 0; start < frames; start += 512) {
                const std::int64_t count = std::min<std::int64_t>(512, frames - start);
                writer.write(std::span<const float>(samples).subspan(static_cast<std::size_t>(2 * start),
                                                                     static_cast<std::size_t>(2 * count)),
                             count);
            }
            writer.finish();
        }
        const Wav wav = read_wav(path);
        EXPECT_EQ(wav.format, c.major_format | SF_FORMAT_FLOAT);
        EXPECT_EQ(wav.frames, frames);
        EXPECT_EQ(wav.samples, samples);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.wav"});
    }
}

std::uint32_t little_endian_u32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// The body of the first chunk with this id in a RIFF file, if there is one.
std::optional<Bytes> riff_chunk(const Bytes& file, const char* id) {
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::uint32_t size = little_endian_u32(file, at + 4);
        if (std::memcmp(&file[at], id, 4) == 0)
            return Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                         file.begin() +
                             static_cast<std::ptrdiff_t>(std::min<std::size_t>(file.size(), at + 8 + size)));
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// libsndfile writes float WAV files with a PEAK chunk that records the peak of each
// channel and the time of writing. The peaks stay; the time reads 0.
TEST(WavWriter, ThePeakChunkKeepsItsPeaksButNoTimeOfWriting) {
    TemporaryFolder folder;
    constexpr std::int64_t frames = 4410;
    std::vector<float> samples = test_signal(frames);
    samples[1001] = -0.75f; // the right channel's peak, at frame 500
    const auto path = folder / "out.wav";
    WavWriter writer(path, static_cast<int>(kRate), 2, SampleFormat::Float32, WavContainer::Wav);
    writer.write(samples, frames);
    writer.finish();

    const Bytes file = read_bytes(path);
    const std::optional<Bytes> peak = riff_chunk(file, "PEAK");
    ASSERT_TRUE(peak.has_value()) << "the chunk is kept for the programs that read it";
    ASSERT_EQ(peak->size(), 8u + 2 * 8);
    EXPECT_EQ(little_endian_u32(*peak, 0), 1u) << "version";
    EXPECT_EQ(little_endian_u32(*peak, 4), 0u) << "time stamp";
    const auto peak_value = [&](std::size_t channel) {
        const std::uint32_t bits = little_endian_u32(*peak, 8 + 8 * channel);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    float left_peak = 0.0f;
    for (std::size_t i = 0; i < samples.size(); i += 2)
        left_peak = std::max(left_peak, std::fabs(samples[i]));
    EXPECT_EQ(peak_value(0), left_peak);
    EXPECT_EQ(peak_value(1), 0.75f);
    EXPECT_EQ(little_endian_u32(*peak, 8 + 8 + 4), 500u) << "the frame of the right channel's peak";
    EXPECT_EQ(read_wav(path).samples, samples);
}

} // namespace
} // namespace quenmira::render
