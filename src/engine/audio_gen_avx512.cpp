// The eight-lane generator: a register holds four consecutive stereo frames. Built
// with -mavx512f, and includes nothing with external linkage of its own.
#include "engine/audio_gen.hpp"
#include "engine/operator_synthesis.hpp"
#include "engine/register_avx512.hpp"

namespace quenmira {

void Avx512::render_voice(const VoiceChunk& voice, StereoChunk& mix) const {
    synthesise_voice<Avx512Register>(voice, mix);
}

} // namespace quenmira
