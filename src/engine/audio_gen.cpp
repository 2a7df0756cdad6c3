#include "engine/audio_gen.hpp"

namespace quenmira {

// True only where the operating system also saves the AVX registers.
bool processor_has_avx() {
    static const bool has_avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return has_avx;
}

AudioGenKind detected_audio_gen_kind() {
    return processor_has_avx() ? AudioGenKind::Avx : AudioGenKind::Fallback;
}

// Out of line here, so that the AVX translation unit emits nothing that baseline
// code could end up calling.
AudioGenKind Avx::kind() const { return AudioGenKind::Avx; }
AudioGenKind Fallback::kind() const { return AudioGenKind::Fallback; }

namespace {
const Avx avx_generator;
const Fallback fallback_generator;
} // namespace

const AudioGen& audio_gen(AudioGenKind kind) {
    if (kind == AudioGenKind::Avx) {
        return avx_generator;
    }
    return fallback_generator;
}

} // namespace quenmira
