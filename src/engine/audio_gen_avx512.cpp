// The eight-lane generator: a register holds four consecutive stereo frames. Built
// with -mavx512f, and includes nothing with external linkage of its own.
#include "engine/audio_gen.hpp"
#include "engine/operator_synthesis.hpp"
#include "engine/register_avx512.hpp"
#include "engine/stage_volumes.hpp"

namespace quenmira {

void Avx512::render_voice(const VoiceChunk& voice, StereoChunk& mix) const {
    synthesise_voice<Avx512Register>(voice, mix);
}

void Avx512::store_stage_volumes(const StageCourse& course, const double* table, const double* durations,
                                 std::size_t begin, std::size_t end, double* values) const {
    store_stage_volumes_with<Avx512Register>(course, table, durations, begin, end, values);
}

} // namespace quenmira
