#include "wav_writer.hpp"

#include "render_error.hpp"

#include <sndfile.h>

namespace quenmira::render {

SampleFormat parse_sample_format(const std::string& text) {
    if (text == "f32") return SampleFormat::Float32;
    if (text == "s16") return SampleFormat::Int16;
    if (text == "s24") return SampleFormat::Int24;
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

WavWriter::WavWriter(const std::filesystem::path& path, int sample_rate, int channels, SampleFormat format)
    : file_(path) {
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (format == SampleFormat::Float32 ? SF_FORMAT_FLOAT
                                   : format == SampleFormat::Int16 ? SF_FORMAT_PCM_16
                                                                    : SF_FORMAT_PCM_24);
    sound_ = sf_open_fd(file_.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (sound_ == nullptr)
        throw RenderError("cannot write '" + path.string() + "': " + sf_strerror(nullptr));
    // Integer formats clip overs instead of wrapping them around.
    sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

WavWriter::~WavWriter() {
    if (sound_ != nullptr) sf_close(sound_);
}

void WavWriter::write(std::span<const float> interleaved, std::int64_t frames) {
    if (sf_writef_float(sound_, interleaved.data(), frames) != frames)
        throw RenderError("cannot write '" + file_.target().string() + "': " + sf_strerror(sound_));
}

void WavWriter::finish() {
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    if (closed != 0) throw RenderError("cannot write '" + file_.target().string() + "': " + sf_error_number(closed));
    file_.commit();
}

} // namespace quenmira::render
