#pragma once
// A WAV file written through libsndfile into a pending output: it appears under its
// name only when finish() succeeds. Its bytes depend on the samples and the format
// alone (no time of writing), so one render made twice gives the same file.
#include "file_io.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

struct sf_private_tag;

namespace quenmira::render {

enum class SampleFormat { Float32, Int16, Int24 };

// "f32", "s16", "s24"
SampleFormat parse_sample_format(const std::string& text);
std::string sample_format_name(SampleFormat format);

// The bytes of audio data `frames` frames take; none when that does not fit in 64 bits.
std::optional<std::uint64_t> wav_data_bytes(std::int64_t frames, int channels, SampleFormat format);

// How the file records its sizes. Plain WAV holds them in 32 bits, so at most 4 GiB
// of data; RF64 holds them in 64. Rf64WhenLong is RF64 that libsndfile writes as a
// WAV file (in the extensible format) when it ends up short enough for one.
enum class WavContainer { Wav, Rf64WhenLong, Rf64 };

// Plain WAV when `max_data_bytes` fits its sizes with room for the header chunks,
// otherwise Rf64WhenLong.
WavContainer wav_container_for(std::uint64_t max_data_bytes);

class WavWriter {
public:
    WavWriter(const std::filesystem::path& path, int sample_rate, int channels, SampleFormat format,
              WavContainer container);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Throws RenderError when the output's file system has less room than that.
    void check_free_space(std::uint64_t data_bytes) const { file_.check_free_space(data_bytes); }
    void write(std::span<const float> interleaved, std::int64_t frames);
    void finish(); // completes the header and moves the file into place

private:
    PendingOutputFile file_;
    sf_private_tag* sound_ = nullptr;
};

} // namespace quenmira::render
