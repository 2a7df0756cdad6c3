#pragma once
// Which generator kinds the processor and its operating system can run. An
// instruction set is usable only when the processor has it (CPUID) and the
// operating system saves its registers on a context switch (XCR0, read by XGETBV).
#include "engine/audio_gen.hpp"

#include <cstdint>

namespace quenmira {

// The CPUID and XCR0 words the decision reads.
struct CpuidReport {
    std::uint32_t max_leaf;  // CPUID leaf 0, EAX
    std::uint32_t leaf1_ecx; // CPUID leaf 1, ECX: OSXSAVE (bit 27), AVX (bit 28)
    std::uint32_t leaf7_ebx; // CPUID leaf 7 sub-leaf 0, EBX: AVX512F (bit 16)
    std::uint64_t xcr0;      // XCR0; 0 when the operating system has not enabled XGETBV
};

struct ProcessorSupport {
    bool avx;
    bool avx512f;
};

ProcessorSupport support_from(const CpuidReport& report);
// This processor's report.
CpuidReport read_cpuid();
// support_from(read_cpuid()), taken once per process.
ProcessorSupport processor_support();

bool supports(ProcessorSupport support, AudioGenKind kind);
AudioGenKind widest_supported(ProcessorSupport support);

} // namespace quenmira
