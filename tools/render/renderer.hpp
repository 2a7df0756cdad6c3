#pragma once
// The offline render loop: MIDI events placed on their frames, handed to the plug-in
// with their offsets inside each block, the transport reported through
// audioMasterGetTime, and the output measured and passed on block by block.
#include "loaded_plugin.hpp"
#include "midi_file.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace quenmira::render {

struct RenderSettings {
    int sample_rate = 44100;
    int block_size = 512;
    // Seconds rendered after the end of the piece; absent: until the output has stayed
    // below kSilenceLevel for kSilenceHoldSeconds, at most kMaxTailSeconds.
    std::optional<double> tail_seconds;
};

constexpr double kSilenceLevel = 1.0e-6; // -120 dBFS
constexpr double kSilenceHoldSeconds = 0.5;
constexpr double kMaxTailSeconds = 30.0;

struct RenderStats {
    std::int64_t frames = 0;
    int channels = 0;
    double seconds = 0.0;
    double peak = 0.0; // largest absolute sample
    double rms = 0.0;  // over all samples of all channels
    double wall_seconds = 0.0;
};

// The most frames render_midi writes for this piece: up to its end, plus the fixed
// tail or the automatic tail's upper bound. None when that lies beyond 63 bits.
std::optional<std::int64_t> max_output_frames(const MidiFile& midi, const RenderSettings& settings);

// Interleaved frames of the output, in order.
using FrameSink = std::function<void(std::span<const float> interleaved, std::int64_t frames)>;
// Fraction done (0 to 1) and speed as a multiple of real time.
using ProgressReport = std::function<void(double fraction, double speed)>;

// Writes the first two outputs (or the only one); the plug-in's reported latency
// (initialDelay) is rendered and dropped, so the output lines up with the MIDI file.
// Resumes the plug-in before the first block and suspends it after the last. Throws
// RenderError("interrupted") when `stop` becomes true (looked at once per block), and
// RenderError when max_output_frames has none.
RenderStats render_midi(LoadedPlugin& plugin, const MidiFile& midi, const RenderSettings& settings,
                        const FrameSink& sink, const ProgressReport& progress = {},
                        const std::atomic<bool>* stop = nullptr);

} // namespace quenmira::render
