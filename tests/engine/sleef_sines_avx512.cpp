// Built with -mavx512f, like the Avx512 generator.
#include "engine/register_avx512.hpp"
#include "sleef_sines.hpp"

namespace quenmira::test {

void sines_eight_lanes(const double* in, double* out, std::size_t count) {
    sines_with<Avx512Register>(in, out, count);
}

} // namespace quenmira::test
