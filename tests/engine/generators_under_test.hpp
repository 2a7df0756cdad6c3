#pragma once
// The generators the engine tests run: each kind of the engine, and the test-only
// PairedAvx, the synthesis template at eight lanes on any processor with AVX. Each
// test takes the ones it needs.
#include "engine/audio_gen.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quenmira::test {

// A generator as the tests run it: what the processor must support, and how many
// frames its silence test decides for at once.
struct GeneratorUnderTest {
    const char* name;
    const AudioGen& gen;
    AudioGenKind needs;
    int frames_per_silence_test;
};

// On a processor without AVX-512, avx512_generator.gen is the Avx generator (what
// audio_gen() falls back to); runnable() says so.
extern const GeneratorUnderTest avx512_generator;
extern const GeneratorUnderTest paired_avx_generator;
extern const GeneratorUnderTest avx_generator;
extern const GeneratorUnderTest fallback_generator;

// Whether the test can run it; a kind this processor lacks must be skipped, not
// replaced by the kind audio_gen() falls back to.
bool runnable(const GeneratorUnderTest& generator);

void PrintTo(const GeneratorUnderTest* generator, std::ostream* out);
std::string generator_name(const ::testing::TestParamInfo<const GeneratorUnderTest*>& info);

} // namespace quenmira::test
