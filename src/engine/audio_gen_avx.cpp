// The four-lane generator: a register holds two consecutive stereo frames. Built
// with -mavx, and includes nothing with external linkage of its own.
#include "engine/audio_gen.hpp"
#include "engine/operator_synthesis.hpp"
#include "engine/register_avx.hpp"
#include "engine/stage_volumes.hpp"

namespace quenmira {

void Avx::render_voice(const VoiceChunk& voice, StereoChunk& mix) const { synthesise_voice<AvxRegister>(voice, mix); }

void Avx::store_stage_volumes(const StageCourse& course, const double* table, const double* durations,
                              std::size_t begin, std::size_t end, double* values) const {
    store_stage_volumes_with<AvxRegister>(course, table, durations, begin, end, values);
}

} // namespace quenmira
