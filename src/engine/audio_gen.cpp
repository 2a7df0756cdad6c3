#include "engine/audio_gen.hpp"

namespace quenmira {

bool processor_has_avx() {
    static const bool has_avx = __builtin_cpu_supports("avx");
    return has_avx;
}

AudioGenKind detected_audio_gen_kind() {
    return processor_has_avx() ? AudioGenKind::Avx : AudioGenKind::Fallback;
}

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
