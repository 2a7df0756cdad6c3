// Sync value -> typed value: the lookups over the step tables, the typed
// from_sync of every value type, and the inverse mappings.
#include "parameters/parameter_tables.hpp"
#include "parameters/parameter_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quenmira {
namespace {

// Both constants serve as inputs only. NaN is unequal even to itself, so as an expected value in
// EXPECT_EQ it could never match.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// This clamp sends NaN to the low end, which is the result the table lookups below also give for a
// NaN sync value.
TEST(Clamping, NegativesAndNanGoToZeroAndLargeValuesToOne) {
    EXPECT_EQ(clamp_sync(-0.5), 0.0);
    EXPECT_EQ(clamp_sync(nan), 0.0);
    EXPECT_EQ(clamp_sync(-inf), 0.0);
    EXPECT_EQ(clamp_sync(0.25), 0.25);
    EXPECT_EQ(clamp_sync(1.5), 1.0);
    EXPECT_EQ(clamp_sync(inf), 1.0);
}

// It differs from clamp_sync in the NaN case alone among the kinds of input tried here: NaN ends
// at 1.0 instead of 0.0. Swapping one function for the other would move a NaN to the opposite end
// of the range.
TEST(Clamping, LimitSendsNanToOne) {
    EXPECT_EQ(limit_sync(nan), 1.0);
    EXPECT_EQ(limit_sync(-0.1), 0.0);
    EXPECT_EQ(limit_sync(0.3), 0.3);
    EXPECT_EQ(limit_sync(1.2), 1.0);
}

// One input and the value it must give; the cases are filled in by position, so the order of the
// two fields matters.
struct SyncCase {
    double sync;
    double expected;
};

// The 28 ratios share the range 0 to 1 equally, so a sync value selects the whole part of sync x
// 28. For example 0.5 gives 14, and 11/27 gives 11.4, hence position 11 with ratio 1.0. At 1.0 the
// product is 28, one past the end, and the last position 27 is used.
TEST(SteppedLookup, OperatorRatioAtEdges) {
    const SyncCase cases[] = {
        {0.0, 0.0625}, {1.0 / 27.0, 0.125}, {0.5, 1.33},   {0.999, 64.0},  {1.0, 64.0},
        {1.5, 64.0},   {inf, 64.0},         {nan, 0.0625}, {-3.0, 0.0625}, {11.0 / 27.0, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OperatorFrequencyRatioValue::from_sync(c.sync).get(), c.expected) << "sync " << c.sync;
    }
    EXPECT_EQ(OperatorFrequencyRatioValue::from_sync(0.5).position(), 14u);
}

TEST(InterpolatedLookup, TablesAtEdgesAndMidpoints) {
    // The points of this table lie 1/13 apart. 0.5 x 13 is 6.5, half way past point 6, whose value
    // 1.0 is checked at 6/13 below, so 1.25 is a value between two points.
    EXPECT_EQ(OperatorFrequencyFreeValue::from_sync(0.5).get(), 1.25);
    EXPECT_EQ(OperatorFrequencyFreeValue::from_sync(1.0).get(), 256.0);
    EXPECT_EQ(OperatorFrequencyFreeValue::from_sync(0.0).get(), 0.001);
    EXPECT_EQ(OperatorFrequencyFreeValue::from_sync(6.0 / 13.0).get(), 1.0);
    EXPECT_EQ(OperatorFrequencyFineValue::from_sync(0.5).get(), 1.0);
    EXPECT_EQ(OperatorFrequencyFineValue::from_sync(0.0).get(), 0.8);
    EXPECT_EQ(OperatorFrequencyFineValue::from_sync(1.0).get(), 1.2);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, for values where the interpolation
    // may round. The ends of the tables are compared exactly.
    EXPECT_DOUBLE_EQ(OperatorModulationIndexValue::from_sync(0.5).get(), 4.0);
    EXPECT_DOUBLE_EQ(OperatorModulationIndexValue::from_sync(0.75).get(), 38.75);
    EXPECT_EQ(OperatorModulationIndexValue::from_sync(1.0).get(), 1000.0);
    EXPECT_EQ(MasterFrequencyValue::from_sync(0.0).get(), 20.0);
    EXPECT_EQ(MasterFrequencyValue::from_sync(1.0).get(), 20000.0);
    // The middle of the range is 439 Hz and not the default 440 Hz, which the catalogue test finds
    // at 6/11.
    EXPECT_DOUBLE_EQ(MasterFrequencyValue::from_sync(0.5).get(), 439.0);
    EXPECT_EQ(LfoFrequencyFreeValue::from_sync(0.5).get(), 1.0);
    EXPECT_EQ(LfoFrequencyFreeValue::from_sync(1.0).get(), 16.0);
}

// Out-of-range input must not extrapolate past the first or last table value, and NaN takes the
// first.
TEST(InterpolatedLookup, OutOfRangeAndNanClampToTheEnds) {
    EXPECT_EQ(MasterFrequencyValue::from_sync(nan).get(), 20.0);
    EXPECT_EQ(MasterFrequencyValue::from_sync(-1.0).get(), 20.0);
    EXPECT_EQ(MasterFrequencyValue::from_sync(7.0).get(), 20000.0);
    EXPECT_EQ(OperatorModulationIndexValue::from_sync(inf).get(), 1000.0);
    EXPECT_EQ(OperatorModulationIndexValue::from_sync(-inf).get(), 0.0);
    EXPECT_EQ(LfoAmountValue::from_sync(nan).get(), -2.0);
    EXPECT_EQ(LfoAmountValue::from_sync(3.0).get(), 2.0);
}

// The inverse is (amount + 2) / 4, so -1.0 goes back to 0.25. An amount above 2, such as 5.0,
// stops at 1.0.
TEST(LfoAmount, IsFourXMinusTwoAndExactlyTwoAtTheTop) {
    const SyncCase cases[] = {{0.0, -2.0}, {0.5, 0.0}, {0.75, 1.0}, {1.0, 2.0}, {0.25, -1.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(LfoAmountValue::from_sync(c.sync).get(), c.expected) << "sync " << c.sync;
    }
    EXPECT_EQ(LfoAmountValue(-1.0).to_sync(), 0.25);
    EXPECT_EQ(LfoAmountValue(2.0).to_sync(), 1.0);
    EXPECT_EQ(LfoAmountValue(5.0).to_sync(), 1.0);
    // The two directions treat NaN differently: from_sync gives the lowest amount, -2.0, while
    // to_sync gives the highest sync value, 1.0.
    EXPECT_EQ(LfoAmountValue(nan).to_sync(), 1.0);
}

TEST(ModulationIndexInverse, MatchesTheTableAndSaturates) {
    EXPECT_DOUBLE_EQ(modulation_index_to_sync(1.0), 1.0 / 3.0);
    EXPECT_EQ(modulation_index_to_sync(1000.0), 1.0);
    EXPECT_EQ(modulation_index_to_sync(0.0), 0.0);
    EXPECT_DOUBLE_EQ(modulation_index_to_sync(4.0), 0.5);
    // Anything above the last table value of 1000 has no position of its own and is held at 1.0.
    EXPECT_EQ(modulation_index_to_sync(1000.5), 1.0);
    EXPECT_EQ(modulation_index_to_sync(inf), 1.0);
    // The typed value and the free function must agree to the last bit, hence the exact
    // comparison.
    EXPECT_EQ(OperatorModulationIndexValue(4.0).to_sync(), modulation_index_to_sync(4.0));
}

// The 301 samples fall both on and between the table's points. The round trip works only while the
// index keeps rising with the sync value: a flat stretch covering two samples would give both the
// same index, and one could not be recovered.
TEST(ModulationIndexInverse, RoundTripsAcrossTheRange) {
    for (int i = 0; i <= 300; ++i) {
        const double sync = i / 300.0;
        const double index = modulation_index_from_sync(sync);
        EXPECT_NEAR(modulation_index_to_sync(index), sync, 1e-12) << "sync " << sync;
    }
}

// nextafter gives the neighbouring double, so the switch is pinned to exactly 0.5. Wave and BPM
// sync keep their lower choice at 0.5, whereas the mode has already moved to its upper one. BPM
// sync is on in the lower half, so true belongs to sync 0 and false to sync 1.
TEST(TwoWayRules, DifferAtExactlyOneHalf) {
    EXPECT_EQ(OperatorWaveTypeValue::from_sync(0.5).get(), WaveType::Sine);
    EXPECT_EQ(OperatorWaveTypeValue::from_sync(std::nextafter(0.5, 1.0)).get(), WaveType::Noise);
    EXPECT_TRUE(LfoBpmSyncValue::from_sync(0.5).get());
    EXPECT_FALSE(LfoBpmSyncValue::from_sync(std::nextafter(0.5, 1.0)).get());
    EXPECT_EQ(LfoModeValue::from_sync(0.5).get(), LfoMode::Once);
    EXPECT_EQ(LfoModeValue::from_sync(std::nextafter(0.5, 0.0)).get(), LfoMode::Forever);
}

// Every comparison with NaN is false. The results fit the conditions "noise above 0.5", "synced up
// to 0.5" and "once from 0.5", so NaN gives sine, not synced and forever. Rewriting one of them as
// its opposite would change its NaN result.
TEST(TwoWayRules, NanAndOutOfRange) {
    // A NaN wave plays as sine in the engine (noise only above 0.5); the display agrees.
    EXPECT_EQ(OperatorWaveTypeValue::from_sync(nan).get(), WaveType::Sine);
    EXPECT_EQ(OperatorWaveTypeValue::from_sync(-1.0).get(), WaveType::Sine);
    EXPECT_EQ(OperatorWaveTypeValue::from_sync(2.0).get(), WaveType::Noise);
    EXPECT_FALSE(LfoBpmSyncValue::from_sync(nan).get());
    EXPECT_TRUE(LfoBpmSyncValue::from_sync(-1.0).get());
    EXPECT_EQ(LfoModeValue::from_sync(nan).get(), LfoMode::Forever);
    EXPECT_EQ(LfoModeValue::from_sync(9.0).get(), LfoMode::Once);
}

// These types apply no limits: the volumes are twice the sync value, so 1.5 gives 3.0, and the
// others return it unchanged, even when negative.
TEST(UnclampedTypes, PassHostValuesThrough) {
    EXPECT_EQ(MasterVolumeValue::from_sync(1.5).get(), 3.0);
    EXPECT_EQ(OperatorVolumeValue::from_sync(1.5).get(), 3.0);
    EXPECT_EQ(OperatorPanningValue::from_sync(1.25).get(), 1.25);
    EXPECT_EQ(OperatorAdditiveValue::from_sync(2.0).get(), 2.0);
    EXPECT_EQ(OperatorFeedbackValue::from_sync(-0.5).get(), -0.5);
    EXPECT_EQ(OperatorAttackVolumeValue::from_sync(1.5).get(), 1.5);
    EXPECT_EQ(OperatorDecayVolumeValue::from_sync(0.25).get(), 0.25);
}

TEST(EnvelopeDurations, HaveAFloorButNoCeiling) {
    const SyncCase cases[] = {{0.0, 0.004}, {0.001, 0.004}, {0.0011, 0.0044}, {0.0625, 0.25}, {0.5, 2.0},
                              {1.0, 4.0},   {2.0, 8.0},     {nan, 0.004},     {-1.0, 0.004}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(OperatorAttackDurationValue::from_sync(c.sync).get(), c.expected) << "sync " << c.sync;
        EXPECT_DOUBLE_EQ(OperatorDecayDurationValue::from_sync(c.sync).get(), c.expected) << "sync " << c.sync;
        EXPECT_DOUBLE_EQ(OperatorReleaseDurationValue::from_sync(c.sync).get(), c.expected) << "sync " << c.sync;
    }
    EXPECT_EQ(OperatorReleaseDurationValue(0.25).to_sync(), 0.0625);
}

TEST(SteppedLookup, ModulationTargetsAndLfoTargets) {
    EXPECT_EQ(Operator3ModulationTargetValue::from_sync(0.0).get(), 0u);
    EXPECT_EQ(Operator3ModulationTargetValue::from_sync(0.4999).get(), 0u);
    EXPECT_EQ(Operator3ModulationTargetValue::from_sync(0.5).get(), 1u);
    EXPECT_EQ(Operator3ModulationTargetValue::from_sync(nan).get(), 0u);
    EXPECT_EQ(Operator4ModulationTargetValue::from_sync(0.5).get(), 1u);
    EXPECT_EQ(Operator4ModulationTargetValue::from_sync(1.0).get(), 2u);
    EXPECT_EQ(Operator4ModulationTargetValue::from_sync(inf).get(), 2u);

    // The template argument is the LFO counted from 0 and selects how much of the target list is
    // in use: 33, 37, 41 or 45 entries. For LFO 1, 0.99 x 37 is 36.6, hence position 36.
    EXPECT_EQ(LfoTargetValue<0>::from_sync(1.0).position(), 32u);
    EXPECT_EQ(LfoTargetValue<3>::from_sync(1.0).position(), 44u);
    EXPECT_EQ(LfoTargetValue<1>::from_sync(0.99).position(), 36u);
    EXPECT_EQ(LfoTargetValue<2>::from_sync(nan).position(), 0u);
    EXPECT_EQ(LfoTargetValue<3>::from_sync(1.0).get(), LfoTargetParameter::lfo_target(2, LfoParameter::Amount));
    EXPECT_EQ(LfoTargetValue<0>::from_sync(0.0).get(), LfoTargetParameter());
}

TEST(SteppedLookup, LfoShapesInKnobOrder) {
    const LfoShape expected[] = {LfoShape::Triangle, LfoShape::Saw, LfoShape::ReverseSaw, LfoShape::Square,
                                 LfoShape::ReverseSquare};
    for (std::size_t i = 0; i < 5; ++i) {
        // The inputs are the centres of the five equal shares (0.1, 0.3, 0.5, 0.7, 0.9), so
        // rounding at a share's edge cannot decide the result.
        EXPECT_EQ(LfoShapeValue::from_sync(0.2 * static_cast<double>(i) + 0.1).get(), expected[i]) << i;
    }
    EXPECT_EQ(LfoShapeValue::from_sync(nan).get(), LfoShape::Triangle);
    EXPECT_EQ(LfoShapeValue::from_sync(5.0).get(), LfoShape::ReverseSquare);
}

// For every stepped type, from_sync(to_sync(step i)) is step i again.
template <class Value, class Make>
void expect_steps_round_trip(std::size_t step_count, Make make_step) {
    // Step i of n is written as i/(n - 1) but read back as the whole part of sync x n. That works
    // because i x n/(n - 1) is i plus at most 1, and the last step is capped: step 11 of 28 gives
    // 11.4, so 11 again.
    for (std::size_t i = 0; i < step_count; ++i) {
        const Value step = make_step(i);
        EXPECT_EQ(Value::from_sync(step.to_sync()).get(), step.get()) << "step " << i;
    }
}

// The counts are written as numbers, so a table that changes length needs its count changed here
// too. Types with at_position pass that function directly. A constructor has no address to pass,
// so the other types wrap it in a lambda.
TEST(SteppedInverse, EveryStepOfEveryTypeRoundTrips) {
    expect_steps_round_trip<OperatorFrequencyRatioValue>(28, OperatorFrequencyRatioValue::at_position);
    expect_steps_round_trip<LfoFrequencyRatioValue>(9, LfoFrequencyRatioValue::at_position);
    expect_steps_round_trip<Operator3ModulationTargetValue>(
        2, [](std::size_t i) { return Operator3ModulationTargetValue(i); });
    expect_steps_round_trip<Operator4ModulationTargetValue>(
        3, [](std::size_t i) { return Operator4ModulationTargetValue(i); });
    expect_steps_round_trip<LfoShapeValue>(5, [](std::size_t i) { return LfoShapeValue(lfo_shape_steps[i]); });
    expect_steps_round_trip<LfoModeValue>(2, [](std::size_t i) { return LfoModeValue(lfo_mode_steps[i]); });
    expect_steps_round_trip<OperatorWaveTypeValue>(
        2, [](std::size_t i) { return OperatorWaveTypeValue(i == 0 ? WaveType::Sine : WaveType::Noise); });
    // Step 0 is true, because sync 0 means synced.
    expect_steps_round_trip<LfoBpmSyncValue>(2, [](std::size_t i) { return LfoBpmSyncValue(i == 0); });
    expect_steps_round_trip<LfoTargetValue<0>>(33, LfoTargetValue<0>::at_position);
    expect_steps_round_trip<LfoTargetValue<1>>(37, LfoTargetValue<1>::at_position);
    expect_steps_round_trip<LfoTargetValue<2>>(41, LfoTargetValue<2>::at_position);
    expect_steps_round_trip<LfoTargetValue<3>>(45, LfoTargetValue<3>::at_position);
}

// Step i of n sits at i/(n - 1), so the first step is at 0 and the last at 1: ratio 11 of 28 is
// 11/27, and ratio 4 of 9 is 4/8. The same target number can have different sync values, as 1 is
// the middle of operator 4's three choices but the last of operator 3's two.
TEST(SteppedInverse, SyncValuesAreTheEvenSharesOfTheRange) {
    EXPECT_EQ(OperatorFrequencyRatioValue::at_position(11).to_sync(), 0.4074074074074074);
    EXPECT_EQ(OperatorFrequencyRatioValue::at_position(27).to_sync(), 1.0);
    EXPECT_EQ(LfoFrequencyRatioValue::at_position(4).to_sync(), 0.5);
    EXPECT_EQ(Operator4ModulationTargetValue(1).to_sync(), 0.5);
    EXPECT_EQ(Operator3ModulationTargetValue(1).to_sync(), 1.0);
    EXPECT_EQ(LfoShapeValue(LfoShape::Saw).to_sync(), 0.25);
    EXPECT_EQ(LfoShapeValue(LfoShape::ReverseSquare).to_sync(), 1.0);
    EXPECT_EQ(LfoModeValue(LfoMode::Once).to_sync(), 1.0);
    EXPECT_EQ(LfoBpmSyncValue(false).to_sync(), 1.0);
    EXPECT_EQ(OperatorWaveTypeValue(WaveType::Noise).to_sync(), 1.0);
    EXPECT_EQ(LfoTargetValue<0>::at_position(32).to_sync(), 1.0);
}

// The audio side relies on these being usable at compile time too.
static_assert(OperatorFrequencyRatioValue::from_sync(0.5).get() == 1.33);
// A wrong value here, or a lookup that is no longer a constant expression, stops the build instead
// of failing a test.
static_assert(interpolated_lookup(operator_frequency_free_steps, 0.5) == 1.25);
// Without the cap on the last position, 1.0 x 28 would index one past the end of the table.
static_assert(stepped_position(1.0, 28) == 27);

} // namespace
} // namespace quenmira
