// Display texts of the value types.
#include "parameters/parameter_text.hpp"
#include "parameters/parameter_values.hpp"
#include "parameters/sync_parameter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace quenmira {
namespace {

// Being declared inside quenmira's unnamed namespace, this hides the C library function of the
// same name for unqualified uses here.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One row of a text table. The value type is reduced to a label and a function pointer, so rows
// for unrelated types can share a single fixture.
struct TextCase {
    const char* type;
    // Points at the text_from_sync instantiation for the type, which picks the template at compile
    // time yet lets the test body call it like ordinary data.
    TextFromValue text;
    // Not confined to 0..1: some rows pass 2.0, 1e300, infinities or NaN to pin what out-of-range
    // input reads as.
    double sync;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. Without it, parameters would be printed as raw bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.type << " at " << c.sync; }

// Expands to two initialisers, the type's spelling and its function, which fill the first two
// members of TextCase in that order. Label and function therefore cannot drift apart. A type with
// a top-level comma in its template arguments would be split into two macro arguments.
#define TYPE(T) #T, &text_from_sync < T>

class ValueText : public ::testing::TestWithParam<TextCase> {};

// Compares whole strings, so the unit, the number of decimals and the sign are all part of the
// expectation.
TEST_P(ValueText, ReadsAsShown) {
    const TextCase& c = GetParam();
    EXPECT_EQ(c.text(c.sync), c.expected) << c.type << " at sync " << c.sync;
}

// The rows fit 20*log10(2*sync): 0.25 halves the amplitude, giving -6.02 dB, and 1.0 doubles it,
// giving 6.02 dB. Zero has no finite logarithm and reads as -inf, while an infinite input stays
// inf.
INSTANTIATE_TEST_SUITE_P(MasterVolume, ValueText,
                         ::testing::Values(TextCase{TYPE(MasterVolumeValue), 0.5, "0.00 dB"},
                                           TextCase{TYPE(MasterVolumeValue), 1.0, "6.02 dB"},
                                           TextCase{TYPE(MasterVolumeValue), 0.25, "-6.02 dB"},
                                           TextCase{TYPE(MasterVolumeValue), 0.0, "-inf dB"},
                                           TextCase{TYPE(MasterVolumeValue), inf, "inf dB"}));

// The upper rows lie on a straight segment from 880 at 10/11 to 20000 at 1. For 0.99, 0.99*11 =
// 10.89, and 880 + 0.89*19120 = 17896.80. The last row inverts that segment to land on 9999, just
// below where the unit disappears.
INSTANTIATE_TEST_SUITE_P(MasterFrequency, ValueText,
                         ::testing::Values(TextCase{TYPE(MasterFrequencyValue), 0.0, "20.00 Hz"},
                                           TextCase{TYPE(MasterFrequencyValue), 0.5, "439.00 Hz"},
                                           TextCase{TYPE(MasterFrequencyValue), 0.5454545454545455, "440.00 Hz"},
                                           TextCase{TYPE(MasterFrequencyValue), 0.99, "17896.80"},
                                           TextCase{TYPE(MasterFrequencyValue), 1.0, "20000.00"},
                                           TextCase{TYPE(MasterFrequencyValue),
                                                    (10.0 + (9999.0 - 880.0) / 19120.0) / 11.0, "9999.00 Hz"}));

// The unit depends on the value before rounding, not on the printed digits. The nearest double
// below 10000 prints as 10000.00 but keeps its Hz, whereas exactly 10000 loses it.
TEST(MasterFrequencyText, DropsTheUnitFrom10000Up) {
    EXPECT_EQ(MasterFrequencyValue(10000.0).format(), "10000.00");
    EXPECT_EQ(MasterFrequencyValue(std::nextafter(10000.0, 0.0)).format(), "10000.00 Hz");
    EXPECT_EQ(MasterFrequencyValue(9999.994).format(), "9999.99 Hz");
}

INSTANTIATE_TEST_SUITE_P(Operator, ValueText,
                         ::testing::Values(TextCase{TYPE(OperatorVolumeValue), 0.5, "1.0000"},
                                           TextCase{TYPE(OperatorVolumeValue), 0.0, "0.0000"},
                                           TextCase{TYPE(OperatorVolumeValue), 1.5, "3.0000"},
                                           TextCase{TYPE(OperatorVolumeValue), 0.123456, "0.2469"},
                                           TextCase{TYPE(OperatorWaveTypeValue), 0.0, "Sine"},
                                           TextCase{TYPE(OperatorWaveTypeValue), 0.5, "Sine"},
                                           TextCase{TYPE(OperatorWaveTypeValue), 0.75, "Noise"},
                                           TextCase{TYPE(OperatorAdditiveValue), 0.0, "0.00%"},
                                           TextCase{TYPE(OperatorAdditiveValue), 0.5, "50.00%"},
                                           TextCase{TYPE(OperatorAdditiveValue), 0.12345, "12.35%"},
                                           TextCase{TYPE(OperatorFeedbackValue), 1.0, "100.00%"},
                                           TextCase{TYPE(OperatorFeedbackValue), 0.0001, "0.01%"},
                                           TextCase{TYPE(Operator3ModulationTargetValue), 0.0, "Operator 1"},
                                           TextCase{TYPE(Operator3ModulationTargetValue), 1.0, "Operator 2"},
                                           TextCase{TYPE(Operator4ModulationTargetValue), 0.5, "Operator 2"},
                                           TextCase{TYPE(Operator4ModulationTargetValue), 1.0, "Operator 3"},
                                           TextCase{TYPE(OperatorModulationIndexValue), 1.0 / 3.0, "1.0000"},
                                           TextCase{TYPE(OperatorModulationIndexValue), 1.0, "1000.0000"},
                                           TextCase{TYPE(OperatorModulationIndexValue), 0.75, "38.7500"},
                                           TextCase{TYPE(OperatorFrequencyRatioValue), 11.0 / 27.0, "1.0000"},
                                           TextCase{TYPE(OperatorFrequencyRatioValue), 0.0, "0.0625"},
                                           TextCase{TYPE(OperatorFrequencyRatioValue), 10.0 / 27.0, "0.8333"},
                                           TextCase{TYPE(OperatorFrequencyRatioValue), 1.0, "64.0000"},
                                           TextCase{TYPE(OperatorFrequencyFreeValue), 0.0, "0.0010"},
                                           TextCase{TYPE(OperatorFrequencyFreeValue), 0.46153846153846156, "1.0000"},
                                           TextCase{TYPE(OperatorFrequencyFineValue), 0.5, "1.0000"},
                                           TextCase{TYPE(OperatorFrequencyFineValue), 1.0, "1.2000"},
                                           TextCase{TYPE(OperatorAttackVolumeValue), 1.0, "1.0000"},
                                           TextCase{TYPE(OperatorDecayVolumeValue), 0.33333, "0.3333"}));

// Finite rows fit four times the input, with 2.0 going past the range to 8.00. NaN must read as
// 0.00 and not leak into the text.
INSTANTIATE_TEST_SUITE_P(Durations, ValueText,
                         ::testing::Values(TextCase{TYPE(OperatorAttackDurationValue), 0.0, "0.00"},
                                           TextCase{TYPE(OperatorAttackDurationValue), 0.001, "0.00"},
                                           TextCase{TYPE(OperatorDecayDurationValue), 0.0625, "0.25"},
                                           TextCase{TYPE(OperatorReleaseDurationValue), 1.0, "4.00"},
                                           TextCase{TYPE(OperatorReleaseDurationValue), 0.0625, "0.25"},
                                           TextCase{TYPE(OperatorReleaseDurationValue), 2.0, "8.00"},
                                           TextCase{TYPE(OperatorReleaseDurationValue), nan, "0.00"}));

// The number is the offset from the centre times 100, so 0.75 gives 25R and 3.0 gives 250R. Left
// positions keep their minus sign beside the L, and half a step either way still reads C. Infinite
// and huge inputs saturate at the signed 64-bit limits and NaN reads as centre; a plain cast to an
// integer could not promise this, because C++ leaves such conversions undefined.
INSTANTIATE_TEST_SUITE_P(Panning, ValueText,
                         ::testing::Values(TextCase{TYPE(OperatorPanningValue), 0.5, "C"},
                                           TextCase{TYPE(OperatorPanningValue), 0.505, "C"},
                                           TextCase{TYPE(OperatorPanningValue), 0.495, "C"},
                                           TextCase{TYPE(OperatorPanningValue), 0.51, "1R"},
                                           TextCase{TYPE(OperatorPanningValue), 0.49, "-1L"},
                                           TextCase{TYPE(OperatorPanningValue), 0.75, "25R"},
                                           TextCase{TYPE(OperatorPanningValue), 0.25, "-25L"},
                                           TextCase{TYPE(OperatorPanningValue), 0.0, "-50L"},
                                           TextCase{TYPE(OperatorPanningValue), 1.0, "50R"},
                                           TextCase{TYPE(OperatorPanningValue), 3.0, "250R"},
                                           TextCase{TYPE(OperatorPanningValue), nan, "C"},
                                           TextCase{TYPE(OperatorPanningValue), inf, "9223372036854775807R"},
                                           TextCase{TYPE(OperatorPanningValue), -inf, "-9223372036854775808L"},
                                           TextCase{TYPE(OperatorPanningValue), 1e300, "9223372036854775807R"}));

// The last target depends on the template index: <0> ends at Op. 4 freq fine, <3> at LFO 3 amount.
// The midpoint also differs by type, as 0.5 is still On for tempo sync but already ONCE for the
// mode. Shapes sit a quarter apart, and amount follows 4*sync - 2, so 0.75 reads 1.0000.
INSTANTIATE_TEST_SUITE_P(
    Lfo, ValueText,
    ::testing::Values(TextCase{TYPE(LfoTargetValue<0>), 0.0, "Master volume"},
                      TextCase{TYPE(LfoTargetValue<0>), 1.0, "Op. 4 freq fine"},
                      TextCase{TYPE(LfoTargetValue<3>), 1.0, "LFO 3 amount"},
                      TextCase{TYPE(LfoTargetValue<1>), 0.99, "LFO 1 amount"},
                      TextCase{TYPE(LfoBpmSyncValue), 0.0, "On"}, TextCase{TYPE(LfoBpmSyncValue), 0.5, "On"},
                      TextCase{TYPE(LfoBpmSyncValue), 1.0, "Off"},
                      TextCase{TYPE(LfoFrequencyRatioValue), 0.5, "1.0000"},
                      TextCase{TYPE(LfoFrequencyRatioValue), 0.0, "0.0625"},
                      TextCase{TYPE(LfoFrequencyRatioValue), 1.0, "16.0000"},
                      TextCase{TYPE(LfoFrequencyFreeValue), 0.5, "1.0000"}, TextCase{TYPE(LfoModeValue), 0.0, "LOOP"},
                      TextCase{TYPE(LfoModeValue), 0.5, "ONCE"}, TextCase{TYPE(LfoShapeValue), 0.0, "TRIANGLE"},
                      TextCase{TYPE(LfoShapeValue), 0.25, "SAW"}, TextCase{TYPE(LfoShapeValue), 0.5, "REV SAW"},
                      TextCase{TYPE(LfoShapeValue), 0.75, "SQUARE"}, TextCase{TYPE(LfoShapeValue), 1.0, "REV SQR"},
                      TextCase{TYPE(LfoAmountValue), 0.5, "0.0000"}, TextCase{TYPE(LfoAmountValue), 0.0, "-2.0000"},
                      TextCase{TYPE(LfoAmountValue), 1.0, "2.0000"}, TextCase{TYPE(LfoAmountValue), 0.75, "1.0000"}));

#undef TYPE

TEST(NumberText, FixedPointCorrectlyRoundedFromTheExactDouble) {
    // As doubles, 2.675 and 1.0005 lie just below the decimal tie and 0.00005 just
    // above it; rounding the shortest decimal form instead would get them wrong.
    EXPECT_EQ(format_decimals(2.675, 2), "2.67");
    EXPECT_EQ(format_decimals(1.0005, 3), "1.000");
    EXPECT_EQ(format_decimals(0.00005, 4), "0.0001");
    EXPECT_EQ(format_decimals(-0.5, 2), "-0.50");
    // Large values are written out in full and never switch to an exponent; 1e21 is exactly
    // representable, so its digits are all zeros after the one.
    EXPECT_EQ(format_decimals(1e21, 2), "1000000000000000000000.00");
    // Too small for four decimals, so it reads as zero instead of in scientific notation.
    EXPECT_EQ(format_decimals(1e-9, 4), "0.0000");
    // Infinity gets no decimal point or padding, whatever precision is asked for.
    EXPECT_EQ(format_decimals(-inf, 2), "-inf");
    // The largest double has 309 integer digits; the point and four decimals add 5, so any buffer
    // behind this needs room for at least 314 characters.
    EXPECT_EQ(format_decimals(std::numeric_limits<double>::max(), 4).size(), 309u + 5u);
    // The minus sign adds one more, making 315 the longest result at this precision.
    EXPECT_EQ(format_decimals(std::numeric_limits<double>::lowest(), 4).size(), 310u + 5u);
}

TEST(NumberText, HugeHostValuesStillRead) {
    // Scaling this to a percentage can overflow, so only the trailing unit is checked, not the
    // digits before it.
    EXPECT_EQ(text_from_sync<OperatorAdditiveValue>(std::numeric_limits<double>::max()).back(), '%');
    // Doubling the largest double overflows to infinity, which must still give readable text.
    EXPECT_EQ(text_from_sync<OperatorVolumeValue>(std::numeric_limits<double>::max()), "inf");
}

} // namespace
} // namespace quenmira
