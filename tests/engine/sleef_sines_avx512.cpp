#include "sleef_sines.hpp"

#include <immintrin.h>
#include <sleef.h>

namespace quenmira::test {

void sines_eight_lanes(const double* in, double* out, std::size_t count) {
    for (std::size_t i = 0; i < count; i += 8) {
        _mm512_storeu_pd(&out[i], Sleef_cinz_sind8_u35avx512fnofma(_mm512_loadu_pd(&in[i])));
    }
}

} // namespace quenmira::test
