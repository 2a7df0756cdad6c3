// The two-lane generator for any x86_64 processor: a register holds one stereo frame.
#include "engine/audio_gen.hpp"
#include "engine/operator_synthesis.hpp"
#include "engine/register_sse2.hpp"
#include "engine/stage_volumes.hpp"

namespace quenmira {

void Fallback::render_voice(const VoiceChunk& voice, StereoChunk& mix) const {
    synthesise_voice<Sse2Register>(voice, mix);
}

void Fallback::store_stage_volumes(const StageCourse& course, const double* table, const double* durations,
                                   std::size_t begin, std::size_t end, double* values) const {
    store_stage_volumes_with<Sse2Register>(course, table, durations, begin, end, values);
}

} // namespace quenmira
