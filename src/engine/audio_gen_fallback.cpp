// The two-lane generator for any x86_64 processor: a register holds one stereo frame.
#include "engine/audio_gen.hpp"
#include "engine/operator_synthesis.hpp"
#include "engine/register_sse2.hpp"

namespace quenmira {

void Fallback::render_voice(const VoiceChunk& voice, StereoChunk& mix) const {
    synthesise_voice<Sse2Register>(voice, mix);
}

} // namespace quenmira
