/*
 * Gathers the CPUID and XCR0 words into a report and reduces it to two flags, from which a
 * generator kind is checked or chosen. Only read_cpuid queries the processor, so support_from can
 * decide on a made-up report too. The process-wide answer is worked out on first use and then
 * reused.
 */
#include "engine/processor_support.hpp"

#include <cpuid.h>

namespace quenmira {

namespace {

constexpr std::uint32_t osxsave_bit = 1u << 27;
constexpr std::uint32_t avx_bit = 1u << 28;
constexpr std::uint32_t avx512f_bit = 1u << 16;
// XCR0 state components: SSE (1) and AVX (2) registers; for AVX-512 also the
// opmask registers (5), the upper halves of ZMM0–15 (6) and ZMM16–31 (7).
constexpr std::uint64_t avx_state = 0x06;
constexpr std::uint64_t avx512_state = 0xE6;

} // namespace

ProcessorSupport support_from(const CpuidReport& report) {
    const bool os_saves_state = (report.leaf1_ecx & osxsave_bit) != 0;
    // Both state bits must be set: an XCR0 of 0x02 masks to 0x02, not 0x06, and is refused.
    const bool avx = os_saves_state && (report.leaf1_ecx & avx_bit) != 0 && (report.xcr0 & avx_state) == avx_state;
    const bool avx512f = avx && report.max_leaf >= 7 && (report.leaf7_ebx & avx512f_bit) != 0 &&
                         (report.xcr0 & avx512_state) == avx512_state;
    return {avx, avx512f};
}

CpuidReport read_cpuid() {
    CpuidReport report{};
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) {
        // The zeroed report leaves both flags false, which leads to Fallback.
        return report;
    }
    report.max_leaf = eax;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        report.leaf1_ecx = ecx;
    }
    if (report.max_leaf >= 7 && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        report.leaf7_ebx = ebx;
    }
    // XGETBV faults unless the operating system has set OSXSAVE.
    if (report.leaf1_ecx & osxsave_bit) {
        unsigned low = 0, high = 0;
        // ECX 0 selects XCR0, returned in EDX:EAX.
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        report.xcr0 = (static_cast<std::uint64_t>(high) << 32) | low;
    }
    return report;
}

ProcessorSupport processor_support() {
    static const ProcessorSupport support = support_from(read_cpuid());
    return support;
}

bool supports(ProcessorSupport support, AudioGenKind kind) {
    switch (kind) {
    case AudioGenKind::Avx512: return support.avx512f;
    case AudioGenKind::Avx: return support.avx;
    case AudioGenKind::Fallback: break;
    }
    return true;
}

AudioGenKind widest_supported(ProcessorSupport support) {
    // avx512f is set only along with avx, so the wider kind has to be tested first.
    if (support.avx512f) {
        return AudioGenKind::Avx512;
    }
    return support.avx ? AudioGenKind::Avx : AudioGenKind::Fallback;
}

} // namespace quenmira
