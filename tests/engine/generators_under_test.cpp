/*
 * Builds the shared generator records that parameterized tests take by pointer, and the helpers
 * that gate and name them.
 */
#include "generators_under_test.hpp"

#include "paired_avx_generator.hpp"

namespace quenmira::test {
namespace {

const PairedAvx paired_avx;

} // namespace

const GeneratorUnderTest avx512_generator{"Avx512", audio_gen(AudioGenKind::Avx512), AudioGenKind::Avx512, 2};
const GeneratorUnderTest paired_avx_generator{"PairedAvx", paired_avx, AudioGenKind::Avx, 2};
const GeneratorUnderTest avx_generator{"Avx", audio_gen(AudioGenKind::Avx), AudioGenKind::Avx, 2};
const GeneratorUnderTest fallback_generator{"Fallback", audio_gen(AudioGenKind::Fallback), AudioGenKind::Fallback, 1};

// Asks about needs rather than gen, since gen may already be the substitute.
bool runnable(const GeneratorUnderTest& generator) { return audio_gen_supported(generator.needs); }

// GoogleTest finds this by argument-dependent lookup and prints the name instead of an address.
void PrintTo(const GeneratorUnderTest* generator, std::ostream* out) { *out << generator->name; }

std::string generator_name(const ::testing::TestParamInfo<const GeneratorUnderTest*>& info) {
    return info.param->name;
}

} // namespace quenmira::test
