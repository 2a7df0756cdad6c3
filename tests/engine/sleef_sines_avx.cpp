// Built with -mavx, like the Avx generator.
#include "engine/register_avx.hpp"
#include "sleef_sines.hpp"

namespace quenmira::test {

void sines_four_lanes(const double* in, double* out, std::size_t count) { sines_with<AvxRegister>(in, out, count); }

} // namespace quenmira::test
