#include "engine/audio_gen.hpp"

#include "engine/processor_support.hpp"

namespace quenmira {

// Out of line here, so that the AVX and AVX-512 translation units emit nothing that
// baseline code could end up calling.
AudioGenKind Avx512::kind() const { return AudioGenKind::Avx512; }
AudioGenKind Avx::kind() const { return AudioGenKind::Avx; }
AudioGenKind Fallback::kind() const { return AudioGenKind::Fallback; }

const char* audio_gen_name(AudioGenKind kind) {
    switch (kind) {
    case AudioGenKind::Avx512: return "Avx512";
    case AudioGenKind::Avx: return "Avx";
    case AudioGenKind::Fallback: break;
    }
    return "Fallback";
}

bool audio_gen_supported(AudioGenKind kind) { return supports(processor_support(), kind); }

AudioGenKind detected_audio_gen_kind() { return widest_supported(processor_support()); }

namespace {
const Avx512 avx512_generator;
const Avx avx_generator;
const Fallback fallback_generator;
} // namespace

const AudioGen& audio_gen(AudioGenKind kind) {
    if (!audio_gen_supported(kind)) {
        kind = detected_audio_gen_kind();
    }
    switch (kind) {
    case AudioGenKind::Avx512: return avx512_generator;
    case AudioGenKind::Avx: return avx_generator;
    case AudioGenKind::Fallback: break;
    }
    return fallback_generator;
}

} // namespace quenmira
