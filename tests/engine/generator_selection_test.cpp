// Which generator kind a process uses: from CPUID and XCR0, and from the
// QUENMIRA_GENERATOR variable, with the log line that says so.
#include "engine/audio_gen_selection.hpp"
#include "engine/processor_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quenmira {
namespace {

// Bit 28 says the processor has AVX, but bit 27 must be set too: it says the system has enabled
// XGETBV, without which XCR0 cannot be read. Both sit in ECX of leaf 1, while bit 16 below belongs
// to EBX of leaf 7.
constexpr std::uint32_t osxsave = 1u << 27;
constexpr std::uint32_t avx = 1u << 28;
constexpr std::uint32_t avx512f = 1u << 16;

TEST(ProcessorSupport, NeedsTheInstructionsAndTheOperatingSystemsSavedState) {
    struct Case {
        const char* what;
        CpuidReport report;
        bool avx, avx512f;
    };
    // Each report gives the highest CPUID leaf, leaf 1 ECX, leaf 7 EBX and XCR0. In XCR0, 0x06
    // covers the XMM and YMM state and 0xE0 the three AVX-512 parts. From 0xE7, 0xC7 drops opmask
    // (0x20), 0xA7 the upper ZMM0-15 halves (0x40) and 0x67 ZMM16-31 (0x80). A highest leaf of 0x6
    // makes the leaf 7 value meaningless, whatever bits it holds.
    const Case cases[] = {
        {"AVX-512F with opmask and ZMM state saved", {0xD, osxsave | avx, avx512f, 0xE7}, true, true},
        {"AVX-512F but no opmask state", {0xD, osxsave | avx, avx512f, 0xC7}, true, false},
        {"AVX-512F but no upper ZMM0-15 halves", {0xD, osxsave | avx, avx512f, 0xA7}, true, false},
        {"AVX-512F but no ZMM16-31", {0xD, osxsave | avx, avx512f, 0x67}, true, false},
        {"AVX-512 state saved but no AVX-512F", {0xD, osxsave | avx, 0, 0xE7}, true, false},
        {"AVX-512F bit but leaf 7 not offered", {0x6, osxsave | avx, avx512f, 0xE7}, true, false},
        {"AVX with its state saved", {0xD, osxsave | avx, 0, 0x07}, true, false},
        {"AVX but the YMM state not saved", {0xD, osxsave | avx, avx512f, 0x03}, false, false},
        {"AVX but XGETBV not enabled", {0xD, avx, avx512f, 0}, false, false},
        {"no AVX", {0xD, osxsave, 0, 0x07}, false, false},
        {"nothing", {0, 0, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        const ProcessorSupport support = support_from(c.report);
        EXPECT_EQ(support.avx, c.avx) << c.what;
        EXPECT_EQ(support.avx512f, c.avx512f) << c.what;
        // AVX-512F is asked first because the rows that expect it expect AVX as well.
        EXPECT_EQ(widest_supported(support), c.avx512f ? AudioGenKind::Avx512
                                             : c.avx   ? AudioGenKind::Avx
                                                       : AudioGenKind::Fallback)
            << c.what;
    }
}

TEST(ProcessorSupport, ThisProcessorAgreesWithTheCompilersOwnCheck) {
    __builtin_cpu_init();
    const ProcessorSupport support = processor_support();
    // The builtin returns some nonzero int for a supported feature, not necessarily 1, so it is
    // turned into a bool before comparing.
    EXPECT_EQ(support.avx, __builtin_cpu_supports("avx") != 0);
    EXPECT_EQ(support.avx512f, __builtin_cpu_supports("avx512f") != 0);
    EXPECT_EQ(audio_gen_supported(AudioGenKind::Fallback), true);
}

TEST(GeneratorSelection, TheVariableChoosesAmongTheSupportedKinds) {
    const ProcessorSupport all{true, true};
    const ProcessorSupport avx_only{true, false};
    const ProcessorSupport baseline{false, false};
    struct Case {
        const char* requested;
        ProcessorSupport support;
        AudioGenKind kind;
        const char* log_line;
    };
    // An unset or empty variable means detection, and so does a request that is unknown or beyond
    // the processor; the log line then gives the reason first. Letter case does not matter, as
    // AVX512 shows, but a space inside the name does. In the last two rows the newline becomes a
    // question mark, and a value of 40 characters is cut to its first 32 followed by three dots.
    const Case cases[] = {
        {nullptr, all, AudioGenKind::Avx512, "generator Avx512 (detected)"},
        {nullptr, avx_only, AudioGenKind::Avx, "generator Avx (detected)"},
        {nullptr, baseline, AudioGenKind::Fallback, "generator Fallback (detected)"},
        {"", avx_only, AudioGenKind::Avx, "generator Avx (detected)"},
        {"avx", all, AudioGenKind::Avx, "generator Avx (QUENMIRA_GENERATOR=avx)"},
        {"fallback", all, AudioGenKind::Fallback, "generator Fallback (QUENMIRA_GENERATOR=fallback)"},
        {"AVX512", all, AudioGenKind::Avx512, "generator Avx512 (QUENMIRA_GENERATOR=AVX512)"},
        {"avx512", avx_only, AudioGenKind::Avx,
         "QUENMIRA_GENERATOR=avx512 asks for Avx512, which this processor cannot run; generator Avx (detected)"},
        {"avx", baseline, AudioGenKind::Fallback,
         "QUENMIRA_GENERATOR=avx asks for Avx, which this processor cannot run; generator Fallback (detected)"},
        {"sse4", avx_only, AudioGenKind::Avx,
         "QUENMIRA_GENERATOR=sse4 is not one of avx512, avx, fallback; generator Avx (detected)"},
        {"avx 512", all, AudioGenKind::Avx512,
         "QUENMIRA_GENERATOR=avx 512 is not one of avx512, avx, fallback; generator Avx512 (detected)"},
        // What reaches the log from the environment is printable and short.
        {"avx\n12:00:00 [error] forged", avx_only, AudioGenKind::Avx,
         "QUENMIRA_GENERATOR=avx?12:00:00 [error] forged is not one of avx512, avx, fallback; generator Avx "
         "(detected)"},
        {"fallbackfallbackfallbackfallbackfallback", avx_only, AudioGenKind::Avx,
         "QUENMIRA_GENERATOR=fallbackfallbackfallbackfallback... is not one of avx512, avx, fallback; "
         "generator Avx (detected)"},
    };
    for (const Case& c : cases) {
        const AudioGenSelection selection = select_audio_gen(c.requested, c.support);
        // Building a std::string from a null pointer is undefined, so the unset case gets a label
        // of its own for failure messages.
        const std::string requested = c.requested ? c.requested : "(unset)";
        EXPECT_EQ(selection.kind, c.kind) << requested;
        EXPECT_EQ(selection.log_line, c.log_line) << requested;
    }
}

} // namespace
} // namespace quenmira
