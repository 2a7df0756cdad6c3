// Host text -> sync value: every parser's accepted and refused texts.
#include "parameters/parameter_text.hpp"
#include "parameters/parameter_values.hpp"
#include "parameters/sync_parameter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

namespace quenmira {
namespace {

// Checks how typed host text turns into sync values between 0 and 1, and which texts are refused.
// Most of the checks are table rows: a row names a value type, its from_text function, a text and
// the expected result, and one parameterized test body runs the rows of all the suites. Plain
// tests after the tables cover what rows can't show: display text read back through the same
// parsers, and the shared helpers for numbers with units, shown ranges, note names and
// lower-casing. Tests share no mutable state, so their order doesn't matter.
struct ParseCase {
    // Used only in failure messages and printed parameters; the parser under test is chosen by
    // parse alone.
    const char* type;
    ValueFromText parse;
    std::string text;
    // Empty means the parser must refuse the text. A clamped or defaulted result would then be a
    // failure, not a near miss.
    std::optional<double> expected;
    // Zero: exactly. Mappings through a table's inverse, or moved to show their
    // text again, are checked to this much.
    double tolerance = 0.0;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it the parameter would be printed as raw bytes, and a failing row would be
// hard to find.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.type << " \"" << c.text << "\""; }

// Expands to two initializers, the type's spelling and the address of its from_text, which fill
// type and parse in that order; moving those fields in ParseCase would break the rows. The
// argument is split at commas outside parentheses, so a template type with two arguments would not
// pass through as one T.
#define TYPE(T) #T, &T::from_text

// An empty fixture, needed only so that the INSTANTIATE suites below can all feed the same TEST_P
// body. A new value type needs new rows, not a new test.
class ValueParser : public ::testing::TestWithParam<ParseCase> {};

// Runs once per table row. Acceptance is compared first, then the value, either exactly or within
// the row's tolerance.
TEST_P(ValueParser, AcceptsOrRefuses) {
    const ParseCase& c = GetParam();
    const std::optional<double> parsed = c.parse(c.text);
    // This has to be an ASSERT: it leaves the test on a mismatch, so the dereferences below are
    // reached only when both optionals hold a value. When both are empty the row passes here and
    // neither branch runs.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.type << " \"" << c.text << "\"";
    if (parsed && c.tolerance == 0.0) {
        // Plain == on doubles, so a result one bit off fails. Negative zero equals zero, though,
        // so a row such as "-0" with 0.0 doesn't check the sign of the result.
        EXPECT_EQ(*parsed, *c.expected) << c.type << " \"" << c.text << "\"";
    } else if (parsed) {
        EXPECT_NEAR(*parsed, *c.expected, c.tolerance) << c.type << " \"" << c.text << "\"";
    }
}

// Gives the empty optional a readable name, so that a row ends in either a number or the word
// refused.
const std::optional<double> refused = std::nullopt;

// The sync value is half the typed number: "1.5" gives 0.75 and "1.2345" gives 0.61725. Numbers
// outside 0 to 2 are clamped rather than refused, so "-3" gives 0.0, "7" gives 1.0, and the
// infinities go to the two ends. "nan" gives 0.0. "1e999" is refused although "inf" is accepted: a
// literal too large for a double doesn't count as a typed infinity. Hexadecimal, a decimal comma
// and any unit are refused.
INSTANTIATE_TEST_SUITE_P(
    OperatorVolume, ValueParser,
    ::testing::Values(
        ParseCase{TYPE(OperatorVolumeValue), "1", 0.5}, ParseCase{TYPE(OperatorVolumeValue), "-3", 0.0},
        ParseCase{TYPE(OperatorVolumeValue), "7", 1.0}, ParseCase{TYPE(OperatorVolumeValue), "0.5", 0.25},
        ParseCase{TYPE(OperatorVolumeValue), "+1.5", 0.75}, ParseCase{TYPE(OperatorVolumeValue), "1e-1", 0.05},
        ParseCase{TYPE(OperatorVolumeValue), ".5", 0.25}, ParseCase{TYPE(OperatorVolumeValue), "inf", 1.0},
        ParseCase{TYPE(OperatorVolumeValue), "-Infinity", 0.0}, ParseCase{TYPE(OperatorVolumeValue), "nan", 0.0},
        ParseCase{TYPE(OperatorVolumeValue), "1E0", 0.5}, ParseCase{TYPE(OperatorVolumeValue), "2.", 1.0},
        ParseCase{TYPE(OperatorVolumeValue), "-0", 0.0}, ParseCase{TYPE(OperatorVolumeValue), "0.0000", 0.0},
        ParseCase{TYPE(OperatorVolumeValue), "1.2345", 0.61725}, ParseCase{TYPE(OperatorVolumeValue), "INF", 1.0},
        ParseCase{TYPE(OperatorVolumeValue), "one", refused}, ParseCase{TYPE(OperatorVolumeValue), "", refused},
        // Spaces around a number are dropped.
        ParseCase{TYPE(OperatorVolumeValue), " 1", 0.5}, ParseCase{TYPE(OperatorVolumeValue), "1 ", 0.5},
        ParseCase{TYPE(OperatorVolumeValue), "1 1", refused}, ParseCase{TYPE(OperatorVolumeValue), "1 dB", refused},
        ParseCase{TYPE(OperatorVolumeValue), "1.0.0", refused}, ParseCase{TYPE(OperatorVolumeValue), "+", refused},
        ParseCase{TYPE(OperatorVolumeValue), "++1", refused}, ParseCase{TYPE(OperatorVolumeValue), "+-1", refused},
        ParseCase{TYPE(OperatorVolumeValue), "0x1", refused}, ParseCase{TYPE(OperatorVolumeValue), "1,5", refused},
        ParseCase{TYPE(OperatorVolumeValue), "1e999", refused}));

// The sync value is the number of seconds divided by 4, held between 0.001 and 1.0. "2.5 s" gives
// 0.625, "250 ms" is 0.25 s and gives 0.0625, and "10" is clamped to 1.0. The floor means that "0"
// and negative times give 0.001, never 0.0; "0.004" lands on it without clamping. "nan" goes to
// the top here, unlike the operator volume, where it goes to 0.0. An unknown unit, a unit with no
// number, or a unit before the number is refused.
INSTANTIATE_TEST_SUITE_P(Durations, ValueParser,
                         ::testing::Values(ParseCase{TYPE(OperatorAttackDurationValue), "10", 1.0},
                                           ParseCase{TYPE(OperatorAttackDurationValue), "0", 0.001},
                                           ParseCase{TYPE(OperatorAttackDurationValue), "-2", 0.001},
                                           ParseCase{TYPE(OperatorDecayDurationValue), "2", 0.5},
                                           ParseCase{TYPE(OperatorDecayDurationValue), "0.25", 0.0625},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "nan", 1.0},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "-inf", 0.001},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "inf", 1.0},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "4.00", 1.0},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "0.00", 0.001},
                                           ParseCase{TYPE(OperatorAttackDurationValue), "1e0", 0.25},
                                           ParseCase{TYPE(OperatorDecayDurationValue), "+0.004", 0.001},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "2.5 s", 0.625},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "2.5s", 0.625},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), " 250 ms ", 0.0625},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "250 MS", 0.0625},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "9000 ms", 1.0},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "2.5 min", refused},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "s", refused},
                                           ParseCase{TYPE(OperatorReleaseDurationValue), "s 2", refused}));

// Typed ratios snap to the nearest of 28 steps, and step i has the sync value i / 27. "10" is
// nearer to 8 than to 16, so it gives step 24, and "5.99" falls back to 4 at step 23. Numbers
// beyond either end take the end step, and "nan" takes the last. The rows are compared exactly,
// which is why they multiply by (1.0 / 27.0): dividing by 27.0 directly can round differently in
// the last bit.
INSTANTIATE_TEST_SUITE_P(FrequencyRatio, ValueParser,
                         ::testing::Values(ParseCase{TYPE(OperatorFrequencyRatioValue), "1", 11.0 * (1.0 / 27.0)},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "0.3", 4.0 * (1.0 / 27.0)},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "100", 1.0},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "64", 1.0},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "0.01", 0.0},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "-5", 0.0},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "-inf", 0.0},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "inf", 1.0},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "nan", 1.0},
                                           // 6 lies halfway between 4 and 8: the tie goes to the larger.
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "6", 24.0 * (1.0 / 27.0)},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "5.99", 23.0 * (1.0 / 27.0)},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "0.09375",
                                                     1.0 * (1.0 / 27.0)},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "0.6896", 8.0 * (1.0 / 27.0)},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "64.0000", 1.0},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "1e1", 24.0 * (1.0 / 27.0)},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "x2", refused},
                                           ParseCase{TYPE(OperatorFrequencyRatioValue), "2x", refused}));

// Matching ignores case and looks for a known word inside the text, so "white NOISE" and " sinus "
// are accepted. "noisy sine" has to come out as sine. The row with non-ASCII bytes in place of the
// O must not match noise.
INSTANTIATE_TEST_SUITE_P(WaveType, ValueParser,
                         ::testing::Values(ParseCase{TYPE(OperatorWaveTypeValue), "Sine wave", 0.0},
                                           ParseCase{TYPE(OperatorWaveTypeValue), "Sine", 0.0},
                                           ParseCase{TYPE(OperatorWaveTypeValue), "Noise", 1.0},
                                           ParseCase{TYPE(OperatorWaveTypeValue), " sinus ", 0.0},
                                           ParseCase{TYPE(OperatorWaveTypeValue), "white NOISE", 1.0},
                                           ParseCase{TYPE(OperatorWaveTypeValue), "SIN", 0.0},
                                           ParseCase{TYPE(OperatorWaveTypeValue), "noisy sine", 0.0},
                                           ParseCase{TYPE(OperatorWaveTypeValue), "N\xC3\x96ISE", refused},
                                           ParseCase{TYPE(OperatorWaveTypeValue), "square", refused},
                                           ParseCase{TYPE(OperatorWaveTypeValue), "", refused}));

// Target n of a type with k targets gives (n - 1) / (k - 1): "2" is 1.0 for operator 3, which has
// two targets, but 0.5 for operator 4, which has three. Numbers outside the list are refused, not
// clamped, since a neighbouring target would be a different routing. "18446744073709551617" is 2
// to the 64th plus 1; arithmetic that wrapped at 64 bits would turn it into 1 and accept it. A
// plus sign and leading zeros are allowed, a decimal point is not.
INSTANTIATE_TEST_SUITE_P(ModulationTargets, ValueParser,
                         ::testing::Values(ParseCase{TYPE(Operator3ModulationTargetValue), "2", 1.0},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "+1", 0.0},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "01", 0.0},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "3", refused},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "0", refused},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "-1", refused},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), " 2", 1.0},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "2 ", 1.0},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "Operator 2", 1.0},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "operator  1", 0.0},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "Op. 2", 1.0},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "OP 1", 0.0},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "Operator 3", refused},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "Operator", refused},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "Operator -1", refused},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "++1", refused},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "+", refused},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "1.0", refused},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "18446744073709551617",
                                                     refused},
                                           ParseCase{TYPE(Operator3ModulationTargetValue), "", refused},
                                           ParseCase{TYPE(Operator4ModulationTargetValue), "1", 0.0},
                                           ParseCase{TYPE(Operator4ModulationTargetValue), "2", 0.5},
                                           ParseCase{TYPE(Operator4ModulationTargetValue), "3", 1.0},
                                           ParseCase{TYPE(Operator4ModulationTargetValue), "+03", 1.0},
                                           ParseCase{TYPE(Operator4ModulationTargetValue), "Operator 3", 1.0},
                                           ParseCase{TYPE(Operator4ModulationTargetValue), "4", refused},
                                           ParseCase{TYPE(Operator4ModulationTargetValue), "Operator 4", refused}));

// On is 0.0 and off is 1.0, the reverse of the usual reading of a switch, so a number such as "1"
// is refused rather than given either meaning. Spaces are dropped at the ends only: "on " is
// taken, "o n" is not.
INSTANTIATE_TEST_SUITE_P(
    BpmSync, ValueParser,
    ::testing::Values(ParseCase{TYPE(LfoBpmSyncValue), "on", 0.0}, ParseCase{TYPE(LfoBpmSyncValue), "ON", 0.0},
                      ParseCase{TYPE(LfoBpmSyncValue), "True", 0.0}, ParseCase{TYPE(LfoBpmSyncValue), "off", 1.0},
                      ParseCase{TYPE(LfoBpmSyncValue), "FALSE", 1.0}, ParseCase{TYPE(LfoBpmSyncValue), "On", 0.0},
                      ParseCase{TYPE(LfoBpmSyncValue), "Off", 1.0}, ParseCase{TYPE(LfoBpmSyncValue), "on ", 0.0},
                      ParseCase{TYPE(LfoBpmSyncValue), "o n", refused},
                      ParseCase{TYPE(LfoBpmSyncValue), "1", refused},
                      ParseCase{TYPE(LfoBpmSyncValue), "yes", refused}));

// "loop" is a second name for forever. The whole word has to match, so neither the longer "loops"
// nor the shortened "onc" is taken.
INSTANTIATE_TEST_SUITE_P(
    Mode, ValueParser,
    ::testing::Values(ParseCase{TYPE(LfoModeValue), "once", 1.0}, ParseCase{TYPE(LfoModeValue), "ONCE", 1.0},
                      ParseCase{TYPE(LfoModeValue), "Forever", 0.0}, ParseCase{TYPE(LfoModeValue), "FOREVER", 0.0},
                      ParseCase{TYPE(LfoModeValue), "LOOP", 0.0}, ParseCase{TYPE(LfoModeValue), " loop ", 0.0},
                      ParseCase{TYPE(LfoModeValue), "loops", refused},
                      ParseCase{TYPE(LfoModeValue), "onc", refused}));

// The five shapes sit a quarter apart in the order triangle, saw, reverse saw, square, reverse
// square, so reordering them would change the expected numbers. "rev" and "sqr" stand for the full
// words, also mixed as in "rev square". Two spaces between words count as one, but leaving the
// space out, as in "revsaw", is refused.
INSTANTIATE_TEST_SUITE_P(
    Shape, ValueParser,
    ::testing::Values(
        ParseCase{TYPE(LfoShapeValue), "triangle", 0.0}, ParseCase{TYPE(LfoShapeValue), "TRIANGLE", 0.0},
        ParseCase{TYPE(LfoShapeValue), "Saw", 0.25}, ParseCase{TYPE(LfoShapeValue), "reverse saw", 0.5},
        ParseCase{TYPE(LfoShapeValue), "SQUARE", 0.75}, ParseCase{TYPE(LfoShapeValue), "Reverse Square", 1.0},
        ParseCase{TYPE(LfoShapeValue), "REVERSE SAW", 0.5}, ParseCase{TYPE(LfoShapeValue), "sAw", 0.25},
        ParseCase{TYPE(LfoShapeValue), "REV SAW", 0.5}, ParseCase{TYPE(LfoShapeValue), "REV SQR", 1.0},
        ParseCase{TYPE(LfoShapeValue), "rev square", 1.0}, ParseCase{TYPE(LfoShapeValue), "Sqr", 0.75},
        ParseCase{TYPE(LfoShapeValue), "reverse  saw", 0.5}, ParseCase{TYPE(LfoShapeValue), "revsaw", refused},
        ParseCase{TYPE(LfoShapeValue), "sine", refused}));

// The sync value is 0.5 * 10^(dB / 20), so 0 dB is 0.5 and -6 dB is about 0.2506. Silence can be
// typed as minus infinity, but plus infinity and values past the top are refused. "6.025" would
// come to about 1.0005 and is brought back to 1.0. The literal with the UTF-8 minus sign is split
// in two because a hex escape takes in all hex digits that follow, so a 6 straight after \x92
// would become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    MasterVolume, ValueParser,
    ::testing::Values(
        ParseCase{TYPE(MasterVolumeValue), "0.00 dB", 0.5}, ParseCase{TYPE(MasterVolumeValue), "0", 0.5},
        // The display's "-0.00 dB", just below 0 dB, stays just below it.
        ParseCase{TYPE(MasterVolumeValue), "-0.00 dB", 0.49999999999999994},
        ParseCase{TYPE(MasterVolumeValue), "-6", 0.5 * std::pow(10.0, -6.0 / 20.0)},
        ParseCase{TYPE(MasterVolumeValue), "-6 dB", 0.5 * std::pow(10.0, -6.0 / 20.0)},
        ParseCase{TYPE(MasterVolumeValue), "-6dB", 0.5 * std::pow(10.0, -6.0 / 20.0)},
        ParseCase{TYPE(MasterVolumeValue), "  -6  DB ", 0.5 * std::pow(10.0, -6.0 / 20.0)},
        ParseCase{TYPE(MasterVolumeValue),
                  "\xE2\x88\x92"
                  "6 dB",
                  0.5 * std::pow(10.0, -6.0 / 20.0)},
        ParseCase{TYPE(MasterVolumeValue), "+3", 0.5 * std::pow(10.0, 3.0 / 20.0)},
        ParseCase{TYPE(MasterVolumeValue), "-inf dB", 0.0}, ParseCase{TYPE(MasterVolumeValue), "-inf", 0.0},
        ParseCase{TYPE(MasterVolumeValue), "-\xE2\x88\x9E", 0.0},
        ParseCase{TYPE(MasterVolumeValue), "-1000", 0.5e-50, 1e-60},
        // The top of the range as shown (6.02 dB) and up to half a hundredth past it.
        ParseCase{TYPE(MasterVolumeValue), "6.02 dB", 0.5 * std::pow(10.0, 6.02 / 20.0)},
        ParseCase{TYPE(MasterVolumeValue), "6.025", 1.0}, ParseCase{TYPE(MasterVolumeValue), "6.03", refused},
        ParseCase{TYPE(MasterVolumeValue), "+20 dB", refused}, ParseCase{TYPE(MasterVolumeValue), "inf", refused},
        ParseCase{TYPE(MasterVolumeValue), "nan", refused}, ParseCase{TYPE(MasterVolumeValue), "-6 Hz", refused},
        ParseCase{TYPE(MasterVolumeValue), "dB", refused}, ParseCase{TYPE(MasterVolumeValue), "loud", refused},
        ParseCase{TYPE(MasterVolumeValue), "", refused}));

INSTANTIATE_TEST_SUITE_P(MasterFrequency, ValueParser,
                         ::testing::Values(ParseCase{TYPE(MasterFrequencyValue), "440", 6.0 / 11.0, 1e-12},
                                           ParseCase{TYPE(MasterFrequencyValue), "440 Hz", 6.0 / 11.0, 1e-12},
                                           ParseCase{TYPE(MasterFrequencyValue), "440hz", 6.0 / 11.0, 1e-12},
                                           ParseCase{TYPE(MasterFrequencyValue), "439.00 Hz", 5.5 / 11.0, 1e-12},
                                           ParseCase{TYPE(MasterFrequencyValue), "0.88 kHz", 10.0 / 11.0, 1e-12},
                                           ParseCase{TYPE(MasterFrequencyValue), "20", 0.0, 1e-12},
                                           ParseCase{TYPE(MasterFrequencyValue), "20000.00", 1.0, 1e-12},
                                           ParseCase{TYPE(MasterFrequencyValue), "20 kHz", 1.0, 1e-12},
                                           ParseCase{TYPE(MasterFrequencyValue), "19.99", refused},
                                           ParseCase{TYPE(MasterFrequencyValue), "20001", refused},
                                           ParseCase{TYPE(MasterFrequencyValue), "440 dB", refused},
                                           ParseCase{TYPE(MasterFrequencyValue), "A4", refused}));

// The sync value is 0.5 + n / 100, with left counted as negative: "10R" gives 0.6 and "25L" gives
// 0.25. The side letter may stand before or after the number, in either case. A minus sign after
// which L follows is accepted because the display form has both, but "-10R" contradicts itself and
// is refused, and so is a sign after a leading letter, as in "L-10". Beyond 50 on either side the
// text is refused, and a letter without a number is too.
INSTANTIATE_TEST_SUITE_P(Panning, ValueParser,
                         ::testing::Values(ParseCase{TYPE(OperatorPanningValue), "C", 0.5, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "c", 0.5, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "centre", 0.5, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "0", 0.5, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "-25L", 0.25, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "25L", 0.25, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "L25", 0.25, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "l 25", 0.25, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "25 L", 0.25, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "-25", 0.25, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "10R", 0.6, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "R10", 0.6, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "+10R", 0.6, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "10", 0.6, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "50R", 1.0, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "-50L", 0.0, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "0L", 0.5, 1e-12},
                                           ParseCase{TYPE(OperatorPanningValue), "51R", refused},
                                           ParseCase{TYPE(OperatorPanningValue), "L51", refused},
                                           ParseCase{TYPE(OperatorPanningValue), "-10R", refused},
                                           ParseCase{TYPE(OperatorPanningValue), "L-10", refused},
                                           ParseCase{TYPE(OperatorPanningValue), "LR", refused},
                                           ParseCase{TYPE(OperatorPanningValue), "L", refused},
                                           ParseCase{TYPE(OperatorPanningValue), "nan", refused},
                                           ParseCase{TYPE(OperatorPanningValue), "", refused}));

// A share is typed in percent, with or without the sign, and divided by 100: "12.5 %" gives 0.125.
// "100.004" is less than half a hundredth over the top and so becomes 1.0, while "101" and "-1%"
// are refused rather than clamped.
INSTANTIATE_TEST_SUITE_P(Shares, ValueParser,
                         ::testing::Values(ParseCase{TYPE(OperatorAdditiveValue), "25", 0.25},
                                           ParseCase{TYPE(OperatorAdditiveValue), "25 %", 0.25},
                                           ParseCase{TYPE(OperatorAdditiveValue), "25%", 0.25},
                                           ParseCase{TYPE(OperatorAdditiveValue), "0.00%", 0.0},
                                           ParseCase{TYPE(OperatorAdditiveValue), "100.00%", 1.0},
                                           ParseCase{TYPE(OperatorAdditiveValue), "100.004", 1.0},
                                           ParseCase{TYPE(OperatorAdditiveValue), "101", refused},
                                           ParseCase{TYPE(OperatorAdditiveValue), "-1%", refused},
                                           ParseCase{TYPE(OperatorAdditiveValue), "25 dB", refused},
                                           ParseCase{TYPE(OperatorFeedbackValue), "50", 0.5},
                                           ParseCase{TYPE(OperatorFeedbackValue), "12.5 %", 0.125},
                                           ParseCase{TYPE(OperatorFeedbackValue), "half", refused}));

// These types map through tables with uneven spacing, so equal steps of text aren't equal steps of
// sync: a modulation index of 1 sits at 1/3 and 4 at 1/2, with 1000 at the end. Ranges need not
// start at zero. The free operator frequency starts at 0.0010, so "0" is refused there, while it
// is a valid modulation index. None of the rows with a unit is accepted, so "1 Hz" fails for the
// LFO frequency.
INSTANTIATE_TEST_SUITE_P(InterpolatedNumbers, ValueParser,
                         ::testing::Values(ParseCase{TYPE(OperatorModulationIndexValue), "1", 1.0 / 3.0, 1e-12},
                                           ParseCase{TYPE(OperatorModulationIndexValue), "4", 0.5, 1e-12},
                                           ParseCase{TYPE(OperatorModulationIndexValue), "0", 0.0, 1e-12},
                                           ParseCase{TYPE(OperatorModulationIndexValue), "1000.0000", 1.0, 1e-12},
                                           ParseCase{TYPE(OperatorModulationIndexValue), "1000.1", refused},
                                           ParseCase{TYPE(OperatorModulationIndexValue), "-0.1", refused},
                                           ParseCase{TYPE(OperatorFrequencyFreeValue), "1.25", 0.5, 1e-12},
                                           ParseCase{TYPE(OperatorFrequencyFreeValue), "0.0010", 0.0, 1e-12},
                                           ParseCase{TYPE(OperatorFrequencyFreeValue), "256", 1.0, 1e-12},
                                           ParseCase{TYPE(OperatorFrequencyFreeValue), "0", refused},
                                           ParseCase{TYPE(OperatorFrequencyFineValue), "1", 0.5, 1e-12},
                                           ParseCase{TYPE(OperatorFrequencyFineValue), "0.8", 0.0, 1e-12},
                                           ParseCase{TYPE(OperatorFrequencyFineValue), "1.3", refused},
                                           ParseCase{TYPE(LfoFrequencyFreeValue), "1", 0.5, 1e-12},
                                           ParseCase{TYPE(LfoFrequencyFreeValue), "16.0000", 1.0, 1e-12},
                                           ParseCase{TYPE(LfoFrequencyFreeValue), "0.05", refused},
                                           ParseCase{TYPE(LfoFrequencyFreeValue), "1 Hz", refused}));

INSTANTIATE_TEST_SUITE_P(Levels, ValueParser,
                         ::testing::Values(ParseCase{TYPE(OperatorAttackVolumeValue), "1", 1.0},
                                           ParseCase{TYPE(OperatorAttackVolumeValue), "0.25", 0.25},
                                           ParseCase{TYPE(OperatorAttackVolumeValue), "1.00004", 1.0},
                                           ParseCase{TYPE(OperatorAttackVolumeValue), "1.1", refused},
                                           ParseCase{TYPE(OperatorDecayVolumeValue), "0.0000", 0.0},
                                           ParseCase{TYPE(OperatorDecayVolumeValue), "-0.5", refused},
                                           ParseCase{TYPE(LfoAmountValue), "0", 0.5},
                                           ParseCase{TYPE(LfoAmountValue), "-0.0000", 0.49999999999999994},
                                           ParseCase{TYPE(LfoAmountValue), "1", 0.75},
                                           ParseCase{TYPE(LfoAmountValue), "-2.0000", 0.0},
                                           ParseCase{TYPE(LfoAmountValue), "2", 1.0},
                                           ParseCase{TYPE(LfoAmountValue), "2.5", refused},
                                           ParseCase{TYPE(LfoAmountValue), "inf", refused}));

INSTANTIATE_TEST_SUITE_P(LfoFrequencyRatio, ValueParser,
                         ::testing::Values(ParseCase{TYPE(LfoFrequencyRatioValue), "1", 0.5},
                                           ParseCase{TYPE(LfoFrequencyRatioValue), "1.0000", 0.5},
                                           ParseCase{TYPE(LfoFrequencyRatioValue), "0.0625", 0.0},
                                           ParseCase{TYPE(LfoFrequencyRatioValue), "16", 1.0},
                                           // Between the steps: the nearest, a tie going to the larger.
                                           ParseCase{TYPE(LfoFrequencyRatioValue), "3", 0.75},
                                           ParseCase{TYPE(LfoFrequencyRatioValue), "2.9", 0.625},
                                           ParseCase{TYPE(LfoFrequencyRatioValue), "17", refused},
                                           ParseCase{TYPE(LfoFrequencyRatioValue), "0.05", refused}));

// A target's sync value is its place in the list divided by the last place, so the divisor grows
// with the list: 32 for LfoTargetValue<0>, 44 for LfoTargetValue<3>. Adding a target changes the
// expected numbers of the rows after it. The rows pin down that "LFO 1 amount" is refused for <0>
// but is the last entry for <1>, and that <3> takes LFO 3 but not LFO 4. "Op.", "op" and
// "Operator" are interchangeable.
INSTANTIATE_TEST_SUITE_P(LfoTargets, ValueParser,
                         ::testing::Values(ParseCase{TYPE(LfoTargetValue<0>), "Master volume", 0.0},
                                           ParseCase{TYPE(LfoTargetValue<0>), "master VOLUME", 0.0},
                                           ParseCase{TYPE(LfoTargetValue<0>), "Master frequency", 1.0 / 32.0},
                                           ParseCase{TYPE(LfoTargetValue<0>), "Op. 4 freq fine", 1.0},
                                           ParseCase{TYPE(LfoTargetValue<0>), "op 4  freq fine ", 1.0},
                                           ParseCase{TYPE(LfoTargetValue<0>), "Op. 1 volume", 2.0 / 32.0},
                                           ParseCase{TYPE(LfoTargetValue<0>), "Operator 2 additive", 11.0 / 32.0},
                                           ParseCase{TYPE(LfoTargetValue<0>), "Op. 1 additive", refused},
                                           ParseCase{TYPE(LfoTargetValue<0>), "LFO 1 amount", refused},
                                           ParseCase{TYPE(LfoTargetValue<1>), "LFO 1 amount", 1.0},
                                           ParseCase{TYPE(LfoTargetValue<3>), "LFO 3 shape", 43.0 / 44.0},
                                           ParseCase{TYPE(LfoTargetValue<3>), "LFO 4 shape", refused},
                                           ParseCase{TYPE(LfoTargetValue<3>), "Op. 5 vol", refused},
                                           ParseCase{TYPE(LfoTargetValue<3>), "", refused}));

#undef TYPE

// Shows each step as text, parses it and compares table positions. Because from_text picks the
// nearest step, this fails if a shown text is rounded so far that it lies closer to a neighbour,
// or if two steps show the same text.
TEST(RatioParser, EveryDisplayTextGivesItsPositionBack) {
    for (std::size_t i = 0; i < operator_frequency_ratio_steps.size(); ++i) {
        const auto step = OperatorFrequencyRatioValue::at_position(i);
        const auto parsed = OperatorFrequencyRatioValue::from_text(step.format());
        // Guards the dereference on the next line. A refusal ends the whole test, so later
        // positions aren't tried.
        ASSERT_TRUE(parsed) << step.format();
        // Comparing positions rather than sync values keeps the check independent of rounding in i
        // / 27.
        EXPECT_EQ(OperatorFrequencyRatioValue::from_sync(*parsed).position(), i) << step.format();
    }
}

TEST(TextParsers, DisplayTextsOfParsingTypesRoundTrip) {
    for (double sync : {0.0, 1.0}) {
        // An optional compared with a plain double is unequal when empty, so a refused text fails
        // here without a separate check.
        EXPECT_EQ(OperatorWaveTypeValue::from_text(text_from_sync<OperatorWaveTypeValue>(sync)), sync);
        EXPECT_EQ(LfoBpmSyncValue::from_text(text_from_sync<LfoBpmSyncValue>(sync)), sync);
    }
    for (double sync : {0.0, 0.5, 1.0}) {
        // substr(9) drops as many characters as "Operator " has, so the parser gets the bare
        // target number. A display text shorter than nine characters would make substr throw.
        EXPECT_EQ(
            Operator4ModulationTargetValue::from_text(text_from_sync<Operator4ModulationTargetValue>(sync).substr(9)),
            sync);
    }
    // The value has to survive being shown and halved again exactly: 0.3 is shown as 0.6, and half
    // of that is 0.3. A value with more digits than the display has would not come back equal.
    EXPECT_EQ(OperatorVolumeValue::from_text(text_from_sync<OperatorVolumeValue>(0.3)), 0.3);
    // 0.0625 is 0.25 s, which the display can show in full, so the exact comparison holds.
    EXPECT_EQ(OperatorReleaseDurationValue::from_text(text_from_sync<OperatorReleaseDurationValue>(0.0625)), 0.0625);
}

// Checks the splitter on its own: the number is read as far as it goes, and the rest comes back
// trimmed and in lower case as the unit. Whether the unit makes sense is left to the caller.
TEST(NumberAndUnit, SplitsWhereTheNumberEnds) {
    struct Case {
        std::string text;
        std::optional<double> number;
        // Compared only when a number is expected, so its value in the refused rows has no effect.
        std::string unit;
    };
    // The e in "+2.5e1%" belongs to the number, giving 25, not to the unit. A number too large for
    // a double refuses the whole text, but a typed "-inf" is kept as a real infinity. The UTF-8
    // minus sign is again a separate literal, since the 3 after it would otherwise be read as part
    // of the hex escape.
    const Case cases[] = {
        {"-6 dB", -6.0, "db"},
        {"-6dB", -6.0, "db"},
        {" 440  Hz ", 440.0, "hz"},
        {"+2.5e1%", 25.0, "%"},
        {"7", 7.0, ""},
        {"-inf dB", -HUGE_VAL, "db"},
        {"\xE2\x88\x92"
         "3",
         -3.0, ""},
        {"dB", std::nullopt, ""},
        {"++1", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"1e999 dB", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_number_and_unit(c.text);
        // Stops the test before parsed or c.number could be dereferenced while empty.
        ASSERT_EQ(parsed.has_value(), c.number.has_value()) << c.text;
        if (parsed) {
            // Exact equality also works for the infinite row, since equal infinities compare
            // equal.
            EXPECT_EQ(parsed->number, *c.number) << c.text;
            EXPECT_EQ(parsed->unit, c.unit) << c.text;
        }
    }
}

// The arguments are the value, the two ends and the number of decimals shown. The margin is half a
// unit of the last decimal, 0.005 for two decimals and 0.5 for none. A value inside the margin is
// brought back to the end, one beyond it gives an empty result.
TEST(ShownRange, TakesHalfAUnitOfTheLastDecimalPastEachEnd) {
    EXPECT_EQ(within_shown_range(0.5, 0.0, 1.0, 2), 0.5);
    EXPECT_EQ(within_shown_range(1.004, 0.0, 1.0, 2), 1.0);
    // Exactly half a unit past the end still counts as inside.
    EXPECT_EQ(within_shown_range(-0.005, 0.0, 1.0, 2), 0.0);
    // EXPECT_FALSE tests for an empty optional, not for zero: a result holding 0.0 would count as
    // true and fail.
    EXPECT_FALSE(within_shown_range(1.006, 0.0, 1.0, 2));
    EXPECT_EQ(within_shown_range(-0.4, 0.0, 1.0, 0), 0.0);
    EXPECT_FALSE(within_shown_range(-0.6, 0.0, 1.0, 0));
    // NaN compares false with everything, so a range check written as "refuse if below or above"
    // would let it through. This holds the function to refusing it.
    EXPECT_FALSE(within_shown_range(std::nan(""), 0.0, 1.0, 2));
}

// The key number is 12 * (octave + 1) plus the semitone above C: C4 is 12 * 5 = 60, A4 is 60 + 9 =
// 69, and G9 is 120 + 7 = 127, the top key.
TEST(NoteNames, KeySixtyIsC4) {
    // Includes both ends of the key range and the change of octave between 11 and 12, where an
    // off-by-one in the octave would show. Black keys are named with sharps.
    const std::pair<int, const char*> names[] = {{60, "C4"},  {61, "C#4"}, {69, "A4"},  {0, "C-1"},
                                                 {11, "B-1"}, {12, "C0"},  {127, "G9"}, {70, "A#4"}};
    for (const auto& [key, name] : names) {
        EXPECT_EQ(note_name(key), name);
        EXPECT_EQ(parse_note_name(name), key) << name;
    }
    // The round trip covers all 128 keys, but it would also pass if both functions were wrong in
    // the same way; the fixed names above rule that out.
    for (int key = 0; key <= 127; ++key) {
        EXPECT_EQ(parse_note_name(note_name(key)), key) << note_name(key);
    }
    // Typing allows more than the display writes: flats, lower case, outer spaces and plain key
    // numbers. An accidental may cross an octave, so "Cb0" is 12 - 1 = 11, the key shown as B-1.
    // The range is checked on the final key: "Cb-1" would be -1 and "G#9" 128, and both are
    // refused. A name without an octave or with trailing characters is refused too.
    const std::pair<const char*, std::optional<int>> typed[] = {
        {"c4", 60},
        {"Db4", 61},
        {"db4", 61},
        {" A4 ", 69},
        {"c-1", 0},
        {"60", 60},
        {"127", 127},
        {"Cb0", 11},
        {"128", std::nullopt},
        {"G#9", std::nullopt},
        {"Cb-1", std::nullopt},
        {"H4", std::nullopt},
        {"C", std::nullopt},
        {"C10", std::nullopt},
        {"C#", std::nullopt},
        {"C4x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, key] : typed) {
        // Comparing the optionals directly covers both outcomes: refused rows need an empty
        // result, the others the exact key.
        EXPECT_EQ(parse_note_name(text), key) << text;
    }
}

// Bytes outside ASCII have to pass through unchanged. Lower-casing them one at a time by locale
// could damage multi-byte UTF-8 characters, and the parsers could then match or refuse the wrong
// text.
TEST(AsciiLower, LowersOnlyAsciiLetters) {
    EXPECT_EQ(ascii_lower("AbC-Z09 \xC3\x96\xE2\x84\xAA"), "abc-z09 \xC3\x96\xE2\x84\xAA");
}

} // namespace
} // namespace quenmira
