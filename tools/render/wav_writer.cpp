#include "wav_writer.hpp"

#include "render_error.hpp"

#include <sndfile.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace quenmira::render {
namespace {

int bytes_per_sample(SampleFormat format) {
    switch (format) {
    case SampleFormat::Float32: return 4;
    case SampleFormat::Int16: return 2;
    case SampleFormat::Int24: return 3;
    }
    return 4;
}

int sndfile_format(SampleFormat format, WavContainer container) {
    const int major = container == WavContainer::Wav ? SF_FORMAT_WAV : SF_FORMAT_RF64;
    switch (format) {
    case SampleFormat::Float32: return major | SF_FORMAT_FLOAT;
    case SampleFormat::Int16: return major | SF_FORMAT_PCM_16;
    case SampleFormat::Int24: return major | SF_FORMAT_PCM_24;
    }
    return major | SF_FORMAT_FLOAT;
}

std::uint32_t little_endian_u32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// libsndfile stamps the PEAK chunk of a float WAV file with the time it was written,
// so no two renders of one piece would be the same bytes. The stamp is set to 0 (no
// time given); the peaks the chunk records stay. libsndfile puts the chunk among
// the header chunks before "data". False when the file cannot be read or written.
bool clear_peak_time_stamp(int descriptor) {
    constexpr off_t kFirstChunk = 12; // after "RIFF", the size and "WAVE"
    constexpr off_t kHeaderEnd = 64 * 1024;
    std::array<std::uint8_t, 8> header{};
    for (off_t at = kFirstChunk; at < kHeaderEnd;) {
        const ssize_t got = ::pread(descriptor, header.data(), header.size(), at);
        if (got < 0)
            return false;
        if (got < static_cast<ssize_t>(header.size()) || std::memcmp(header.data(), "data", 4) == 0)
            return true;
        const std::uint32_t size = little_endian_u32(header.data() + 4);
        if (std::memcmp(header.data(), "PEAK", 4) == 0) {
            // The chunk starts with the version and the time stamp, 32 bits each.
            constexpr std::array<std::uint8_t, 4> no_time{};
            return size >= 8 && ::pwrite(descriptor, no_time.data(), no_time.size(), at + 8 + 4) ==
                                    static_cast<ssize_t>(no_time.size());
        }
        at += 8 + static_cast<off_t>(size) + (size & 1); // chunks are padded to even sizes
    }
    return true;
}

} // namespace

SampleFormat parse_sample_format(const std::string& text) {
    if (text == "f32")
        return SampleFormat::Float32;
    if (text == "s16")
        return SampleFormat::Int16;
    if (text == "s24")
        return SampleFormat::Int24;
    throw RenderError("unknown sample format '" + text + "' (use f32, s16 or s24)");
}

std::string sample_format_name(SampleFormat format) {
    switch (format) {
    case SampleFormat::Float32: return "f32";
    case SampleFormat::Int16: return "s16";
    case SampleFormat::Int24: return "s24";
    }
    return "f32";
}

std::optional<std::uint64_t> wav_data_bytes(std::int64_t frames, int channels, SampleFormat format) {
    if (frames < 0 || channels < 0)
        return std::nullopt;
    std::uint64_t bytes = 0;
    const auto frame_bytes = static_cast<std::uint64_t>(channels * bytes_per_sample(format));
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(frames), frame_bytes, &bytes))
        return std::nullopt;
    return bytes;
}

WavContainer wav_container_for(std::uint64_t max_data_bytes) {
    // The RIFF size counts the data and every other chunk (format, PEAK, ...) in 32 bits.
    constexpr std::uint64_t kWavDataLimit = 0xFFFFFFFFull - 64 * 1024;
    return max_data_bytes <= kWavDataLimit ? WavContainer::Wav : WavContainer::Rf64WhenLong;
}

WavWriter::WavWriter(const std::filesystem::path& path, int sample_rate, int channels, SampleFormat format,
                     WavContainer container)
    : file_(path) {
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = sndfile_format(format, container);
    sound_ = sf_open_fd(file_.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (sound_ == nullptr)
        throw RenderError("cannot write " + file_.description() + ": " + sf_strerror(nullptr));
    // Before any data: a short file is then written as plain WAV.
    const bool downgrade = container == WavContainer::Rf64WhenLong;
    if (downgrade && sf_command(sound_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE) != SF_TRUE) {
        sf_close(sound_); // the destructor does not run for a constructor that throws
        throw RenderError("cannot write " + file_.description() + ": libsndfile cannot downgrade RF64 to WAV");
    }
    // Integer formats clip overs instead of wrapping them around.
    sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

WavWriter::~WavWriter() {
    if (sound_ != nullptr)
        sf_close(sound_);
}

void WavWriter::write(std::span<const float> interleaved, std::int64_t frames) {
    if (sf_writef_float(sound_, interleaved.data(), frames) != frames)
        throw RenderError("cannot write " + file_.description() + ": " + sf_strerror(sound_));
}

void WavWriter::finish() {
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    if (closed != 0)
        throw RenderError("cannot write " + file_.description() + ": " + sf_error_number(closed));
    if (!clear_peak_time_stamp(file_.descriptor()))
        throw RenderError("cannot write " + file_.description() + ": " + std::strerror(errno));
    file_.commit();
}

} // namespace quenmira::render
