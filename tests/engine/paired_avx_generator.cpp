#include "paired_avx_generator.hpp"

namespace quenmira::test {

// It stands for Avx512, whose width and silence test it has.
AudioGenKind PairedAvx::kind() const { return AudioGenKind::Avx512; }

unsigned long paired_avx_partial_add_count = 0;

} // namespace quenmira::test
