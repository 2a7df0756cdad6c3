#include "sleef_sines.hpp"

#include <immintrin.h>
#include <sleef.h>

namespace quenmira::test {

void sines_four_lanes(const double* in, double* out, std::size_t count) {
    for (std::size_t i = 0; i < count; i += 4) {
        _mm256_storeu_pd(&out[i], Sleef_cinz_sind4_u35avx(_mm256_loadu_pd(&in[i])));
    }
}

} // namespace quenmira::test
