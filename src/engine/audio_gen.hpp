#pragma once
// The operator generators: the same synthesis, four f64 lanes (two stereo frames per
// register) with AVX or two lanes (one frame) with SSE2. Which one runs is decided
// once from the processor's features.
#include "engine/voice_chunk.hpp"

namespace quenmira {

enum class AudioGenKind { Avx, Fallback };

class AudioGen {
public:
    // Synthesises operators 4 to 1 of one prepared voice and adds its output to `mix`.
    virtual void render_voice(const VoiceChunk& voice, StereoChunk& mix) const = 0;
    virtual AudioGenKind kind() const = 0;

protected:
    ~AudioGen() = default;
};

class Avx final : public AudioGen {
public:
    void render_voice(const VoiceChunk& voice, StereoChunk& mix) const override;
    AudioGenKind kind() const override;
};

class Fallback final : public AudioGen {
public:
    void render_voice(const VoiceChunk& voice, StereoChunk& mix) const override;
    AudioGenKind kind() const override;
};

// Detected once per process.
bool processor_has_avx();
AudioGenKind detected_audio_gen_kind();

// The shared generator of that kind; Avx must only be asked for when the processor has it.
const AudioGen& audio_gen(AudioGenKind kind);

} // namespace quenmira
