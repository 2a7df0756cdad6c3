#pragma once
// A test-only generator of eight lanes, four stereo frames per register, built from
// two four-lane AVX halves: the synthesis template at the width of Avx512, run on
// any processor with AVX. It must give the bits of Avx in every case.
#include "engine/audio_gen.hpp"

namespace quenmira::test {

class PairedAvx final : public AudioGen {
public:
    // Needs AVX: audio_gen_supported(AudioGenKind::Avx).
    void render_voice(const VoiceChunk& voice, StereoChunk& mix) const override;
    void store_stage_volumes(const StageCourse& course, const double* table, const double* durations,
                             std::size_t begin, std::size_t end, double* values) const override;
    AudioGenKind kind() const override;
};

// How often a register of four frames was added with one of its two pairs masked
// out, since the program started.
extern unsigned long paired_avx_partial_add_count;

} // namespace quenmira::test
