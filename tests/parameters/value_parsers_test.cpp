// Host text -> sync value: every parser's accepted and refused texts.
#include "parameters/parameter_text.hpp"
#include "parameters/parameter_values.hpp"
#include "parameters/sync_parameter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace quenmira {
namespace {

struct ParseCase {
    const char* type;
    ValueFromText parse;
    std::string text;
    std::optional<double> expected;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.type << " \"" << c.text << "\""; }

#define TYPE(T) #T, &T::from_text

class ValueParser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ValueParser, AcceptsOrRefuses) {
    const ParseCase& c = GetParam();
    const std::optional<double> parsed = c.parse(c.text);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.type << " \"" << c.text << "\"";
    if (parsed) {
        EXPECT_EQ(*parsed, *c.expected) << c.type << " \"" << c.text << "\"";
    }
}

const std::optional<double> refused = std::nullopt;

INSTANTIATE_TEST_SUITE_P(OperatorVolume, ValueParser, ::testing::Values(
    ParseCase{TYPE(OperatorVolumeValue), "1", 0.5},
    ParseCase{TYPE(OperatorVolumeValue), "-3", 0.0},
    ParseCase{TYPE(OperatorVolumeValue), "7", 1.0},
    ParseCase{TYPE(OperatorVolumeValue), "0.5", 0.25},
    ParseCase{TYPE(OperatorVolumeValue), "+1.5", 0.75},
    ParseCase{TYPE(OperatorVolumeValue), "1e-1", 0.05},
    ParseCase{TYPE(OperatorVolumeValue), ".5", 0.25},
    ParseCase{TYPE(OperatorVolumeValue), "inf", 1.0},
    ParseCase{TYPE(OperatorVolumeValue), "-Infinity", 0.0},
    ParseCase{TYPE(OperatorVolumeValue), "nan", 0.0},
    ParseCase{TYPE(OperatorVolumeValue), "1E0", 0.5},
    ParseCase{TYPE(OperatorVolumeValue), "2.", 1.0},
    ParseCase{TYPE(OperatorVolumeValue), "-0", 0.0},
    ParseCase{TYPE(OperatorVolumeValue), "0.0000", 0.0},
    ParseCase{TYPE(OperatorVolumeValue), "1.2345", 0.61725},
    ParseCase{TYPE(OperatorVolumeValue), "INF", 1.0},
    ParseCase{TYPE(OperatorVolumeValue), "one", refused},
    ParseCase{TYPE(OperatorVolumeValue), "", refused},
    ParseCase{TYPE(OperatorVolumeValue), " 1", refused},
    ParseCase{TYPE(OperatorVolumeValue), "1 ", refused},
    ParseCase{TYPE(OperatorVolumeValue), "1.0.0", refused},
    ParseCase{TYPE(OperatorVolumeValue), "+", refused},
    ParseCase{TYPE(OperatorVolumeValue), "++1", refused},
    ParseCase{TYPE(OperatorVolumeValue), "+-1", refused},
    ParseCase{TYPE(OperatorVolumeValue), "0x1", refused},
    ParseCase{TYPE(OperatorVolumeValue), "1,5", refused},
    ParseCase{TYPE(OperatorVolumeValue), "1e999", refused}));

INSTANTIATE_TEST_SUITE_P(Durations, ValueParser, ::testing::Values(
    ParseCase{TYPE(OperatorAttackDurationValue), "10", 1.0},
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
    ParseCase{TYPE(OperatorReleaseDurationValue), "2.5 s", refused},
    ParseCase{TYPE(OperatorReleaseDurationValue), "s", refused}));

INSTANTIATE_TEST_SUITE_P(FrequencyRatio, ValueParser, ::testing::Values(
    ParseCase{TYPE(OperatorFrequencyRatioValue), "1", 11.0 * (1.0 / 27.0)},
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
    ParseCase{TYPE(OperatorFrequencyRatioValue), "0.09375", 1.0 * (1.0 / 27.0)},
    ParseCase{TYPE(OperatorFrequencyRatioValue), "0.6896", 8.0 * (1.0 / 27.0)},
    ParseCase{TYPE(OperatorFrequencyRatioValue), "64.0000", 1.0},
    ParseCase{TYPE(OperatorFrequencyRatioValue), "1e1", 24.0 * (1.0 / 27.0)},
    ParseCase{TYPE(OperatorFrequencyRatioValue), "x2", refused},
    ParseCase{TYPE(OperatorFrequencyRatioValue), "2x", refused}));

INSTANTIATE_TEST_SUITE_P(WaveType, ValueParser, ::testing::Values(
    ParseCase{TYPE(OperatorWaveTypeValue), "Sine wave", 0.0},
    ParseCase{TYPE(OperatorWaveTypeValue), "Sine", 0.0},
    ParseCase{TYPE(OperatorWaveTypeValue), "Noise", 1.0},
    ParseCase{TYPE(OperatorWaveTypeValue), " sinus ", 0.0},
    ParseCase{TYPE(OperatorWaveTypeValue), "white NOISE", 1.0},
    ParseCase{TYPE(OperatorWaveTypeValue), "SIN", 0.0},
    ParseCase{TYPE(OperatorWaveTypeValue), "noisy sine", 0.0},
    ParseCase{TYPE(OperatorWaveTypeValue), "N\xC3\x96ISE", refused},
    ParseCase{TYPE(OperatorWaveTypeValue), "square", refused},
    ParseCase{TYPE(OperatorWaveTypeValue), "", refused}));

INSTANTIATE_TEST_SUITE_P(ModulationTargets, ValueParser, ::testing::Values(
    ParseCase{TYPE(Operator3ModulationTargetValue), "2", 1.0},
    ParseCase{TYPE(Operator3ModulationTargetValue), "+1", 0.0},
    ParseCase{TYPE(Operator3ModulationTargetValue), "01", 0.0},
    ParseCase{TYPE(Operator3ModulationTargetValue), "3", refused},
    ParseCase{TYPE(Operator3ModulationTargetValue), "0", refused},
    ParseCase{TYPE(Operator3ModulationTargetValue), "-1", refused},
    ParseCase{TYPE(Operator3ModulationTargetValue), " 2", refused},
    ParseCase{TYPE(Operator3ModulationTargetValue), "2 ", refused},
    ParseCase{TYPE(Operator3ModulationTargetValue), "++1", refused},
    ParseCase{TYPE(Operator3ModulationTargetValue), "+", refused},
    ParseCase{TYPE(Operator3ModulationTargetValue), "1.0", refused},
    ParseCase{TYPE(Operator3ModulationTargetValue), "Operator 1", refused},
    ParseCase{TYPE(Operator3ModulationTargetValue), "18446744073709551617", refused},
    ParseCase{TYPE(Operator3ModulationTargetValue), "", refused},
    ParseCase{TYPE(Operator4ModulationTargetValue), "1", 0.0},
    ParseCase{TYPE(Operator4ModulationTargetValue), "2", 0.5},
    ParseCase{TYPE(Operator4ModulationTargetValue), "3", 1.0},
    ParseCase{TYPE(Operator4ModulationTargetValue), "+03", 1.0},
    ParseCase{TYPE(Operator4ModulationTargetValue), "4", refused}));

INSTANTIATE_TEST_SUITE_P(BpmSync, ValueParser, ::testing::Values(
    ParseCase{TYPE(LfoBpmSyncValue), "on", 0.0},
    ParseCase{TYPE(LfoBpmSyncValue), "ON", 0.0},
    ParseCase{TYPE(LfoBpmSyncValue), "True", 0.0},
    ParseCase{TYPE(LfoBpmSyncValue), "off", 1.0},
    ParseCase{TYPE(LfoBpmSyncValue), "FALSE", 1.0},
    ParseCase{TYPE(LfoBpmSyncValue), "On", 0.0},
    ParseCase{TYPE(LfoBpmSyncValue), "Off", 1.0},
    ParseCase{TYPE(LfoBpmSyncValue), "on ", refused},
    ParseCase{TYPE(LfoBpmSyncValue), "1", refused},
    ParseCase{TYPE(LfoBpmSyncValue), "yes", refused}));

INSTANTIATE_TEST_SUITE_P(Mode, ValueParser, ::testing::Values(
    ParseCase{TYPE(LfoModeValue), "once", 1.0},
    ParseCase{TYPE(LfoModeValue), "ONCE", 1.0},
    ParseCase{TYPE(LfoModeValue), "Forever", 0.0},
    ParseCase{TYPE(LfoModeValue), "FOREVER", 0.0},
    ParseCase{TYPE(LfoModeValue), "LOOP", refused},
    ParseCase{TYPE(LfoModeValue), "onc", refused}));

INSTANTIATE_TEST_SUITE_P(Shape, ValueParser, ::testing::Values(
    ParseCase{TYPE(LfoShapeValue), "triangle", 0.0},
    ParseCase{TYPE(LfoShapeValue), "TRIANGLE", 0.0},
    ParseCase{TYPE(LfoShapeValue), "Saw", 0.25},
    ParseCase{TYPE(LfoShapeValue), "reverse saw", 0.5},
    ParseCase{TYPE(LfoShapeValue), "SQUARE", 0.75},
    ParseCase{TYPE(LfoShapeValue), "Reverse Square", 1.0},
    ParseCase{TYPE(LfoShapeValue), "REVERSE SAW", 0.5},
    ParseCase{TYPE(LfoShapeValue), "sAw", 0.25},
    ParseCase{TYPE(LfoShapeValue), "REV SAW", refused},
    ParseCase{TYPE(LfoShapeValue), "REV SQR", refused},
    ParseCase{TYPE(LfoShapeValue), "reverse  saw", refused}));

// The types without a parser refuse everything, even their own display text.
INSTANTIATE_TEST_SUITE_P(NoParser, ValueParser, ::testing::Values(
    ParseCase{TYPE(MasterVolumeValue), "0.00 dB", refused},
    ParseCase{TYPE(MasterVolumeValue), "0", refused},
    ParseCase{TYPE(MasterFrequencyValue), "440", refused},
    ParseCase{TYPE(OperatorPanningValue), "C", refused},
    ParseCase{TYPE(OperatorAdditiveValue), "0.5", refused},
    ParseCase{TYPE(OperatorModulationIndexValue), "1", refused},
    ParseCase{TYPE(OperatorFeedbackValue), "0", refused},
    ParseCase{TYPE(OperatorFrequencyFreeValue), "1", refused},
    ParseCase{TYPE(OperatorFrequencyFineValue), "1", refused},
    ParseCase{TYPE(OperatorAttackVolumeValue), "1", refused},
    ParseCase{TYPE(OperatorDecayVolumeValue), "1", refused},
    ParseCase{TYPE(LfoTargetValue<0>), "Master volume", refused},
    ParseCase{TYPE(LfoFrequencyRatioValue), "1", refused},
    ParseCase{TYPE(LfoFrequencyFreeValue), "1", refused},
    ParseCase{TYPE(LfoAmountValue), "0", refused}));

#undef TYPE

TEST(RatioParser, EveryDisplayTextGivesItsPositionBack) {
    for (std::size_t i = 0; i < operator_frequency_ratio_steps.size(); ++i) {
        const auto step = OperatorFrequencyRatioValue::at_position(i);
        const auto parsed = OperatorFrequencyRatioValue::from_text(step.format());
        ASSERT_TRUE(parsed) << step.format();
        EXPECT_EQ(OperatorFrequencyRatioValue::from_sync(*parsed).position(), i) << step.format();
    }
}

TEST(TextParsers, DisplayTextsOfParsingTypesRoundTrip) {
    for (double sync : {0.0, 1.0}) {
        EXPECT_EQ(OperatorWaveTypeValue::from_text(text_from_sync<OperatorWaveTypeValue>(sync)), sync);
        EXPECT_EQ(LfoBpmSyncValue::from_text(text_from_sync<LfoBpmSyncValue>(sync)), sync);
    }
    for (double sync : {0.0, 0.5, 1.0}) {
        EXPECT_EQ(Operator4ModulationTargetValue::from_text(
                      text_from_sync<Operator4ModulationTargetValue>(sync).substr(9)),
                  sync);
    }
    EXPECT_EQ(OperatorVolumeValue::from_text(text_from_sync<OperatorVolumeValue>(0.3)), 0.3);
    EXPECT_EQ(OperatorReleaseDurationValue::from_text(text_from_sync<OperatorReleaseDurationValue>(0.0625)),
              0.0625);
}

TEST(AsciiLower, LowersOnlyAsciiLetters) {
    EXPECT_EQ(ascii_lower("AbC-Z09 \xC3\x96\xE2\x84\xAA"), "abc-z09 \xC3\x96\xE2\x84\xAA");
}

} // namespace
} // namespace quenmira
