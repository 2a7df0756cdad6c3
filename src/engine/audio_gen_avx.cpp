// The four-lane generator: a register holds two consecutive stereo frames. Built
// with -mavx, and includes nothing with external linkage of its own.
#include "engine/audio_gen.hpp"
#include "engine/operator_synthesis.hpp"
#include "engine/register_avx.hpp"

namespace quenmira {

void Avx::render_voice(const VoiceChunk& voice, StereoChunk& mix) const { synthesise_voice<AvxRegister>(voice, mix); }

} // namespace quenmira
