#pragma once
// The operator generators: the same synthesis over eight f64 lanes (four stereo
// frames per register) with AVX-512, four lanes (two frames) with AVX, or two lanes
// (one frame) with SSE2. Which one runs is decided once per process.
#include "engine/voice_chunk.hpp"

#include <cstddef>

namespace quenmira {

// engine/stage_course.hpp, kept to the generators' units and the envelopes.
struct StageCourse;

enum class AudioGenKind { Avx512, Avx, Fallback };

class AudioGen {
public:
    // Synthesises operators 4 to 1 of one prepared voice and adds its output to `mix`.
    virtual void render_voice(const VoiceChunk& voice, StereoChunk& mix) const = 0;
    // The volumes of frames begin … end − 1 along an envelope stage, stage_volume_at
    // of each, taken with this kind's registers; `table` holds the curve points.
    virtual void store_stage_volumes(const StageCourse& course, const double* table, const double* durations,
                                     std::size_t begin, std::size_t end, double* values) const = 0;
    virtual AudioGenKind kind() const = 0;

protected:
    ~AudioGen() = default;
};

class Avx512 final : public AudioGen {
public:
    void render_voice(const VoiceChunk& voice, StereoChunk& mix) const override;
    void store_stage_volumes(const StageCourse& course, const double* table, const double* durations,
                             std::size_t begin, std::size_t end, double* values) const override;
    AudioGenKind kind() const override;
};

class Avx final : public AudioGen {
public:
    void render_voice(const VoiceChunk& voice, StereoChunk& mix) const override;
    void store_stage_volumes(const StageCourse& course, const double* table, const double* durations,
                             std::size_t begin, std::size_t end, double* values) const override;
    AudioGenKind kind() const override;
};

class Fallback final : public AudioGen {
public:
    void render_voice(const VoiceChunk& voice, StereoChunk& mix) const override;
    void store_stage_volumes(const StageCourse& course, const double* table, const double* durations,
                             std::size_t begin, std::size_t end, double* values) const override;
    AudioGenKind kind() const override;
};

// "Avx512", "Avx" or "Fallback".
const char* audio_gen_name(AudioGenKind kind);

// Whether this processor and its operating system can run the kind; detected once.
bool audio_gen_supported(AudioGenKind kind);
// The widest kind that is supported.
AudioGenKind detected_audio_gen_kind();

// The shared generator of that kind, or of the detected kind when this processor
// cannot run the one asked for.
const AudioGen& audio_gen(AudioGenKind kind);

} // namespace quenmira
