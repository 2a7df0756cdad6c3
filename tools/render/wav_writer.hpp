#pragma once
// A WAV file written through libsndfile into a pending output: it appears under its
// name only when finish() succeeds.
#include "file_io.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

struct sf_private_tag;

namespace quenmira::render {

enum class SampleFormat { Float32, Int16, Int24 };

// "f32", "s16", "s24"
SampleFormat parse_sample_format(const std::string& text);
std::string sample_format_name(SampleFormat format);

class WavWriter {
public:
    WavWriter(const std::filesystem::path& path, int sample_rate, int channels, SampleFormat format);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void write(std::span<const float> interleaved, std::int64_t frames);
    void finish(); // completes the header and renames the file into place

private:
    PendingOutputFile file_;
    sf_private_tag* sound_ = nullptr;
};

} // namespace quenmira::render
