// The touch and keyboard factors: exactly 1 wherever their settings are at their
// defaults (so older presets keep their sound bit for bit), the rules' figures
// elsewhere, and the limit on a level boost.
#include "engine/operator_scaling.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quenmira {
namespace {

constexpr VelocityCurve curves[] = {VelocityCurve::Linear, VelocityCurve::Steep, VelocityCurve::Gentle};

TEST(OperatorScaling, FactorsAreExactlyOneAtTheDefaults) {
    for (VelocityCurve curve : curves) {
        for (int byte = 1; byte <= 127; ++byte) {
            ASSERT_EQ(velocity_factor(byte / 127.0, 0.0, curve), 1.0) << byte;
        }
    }
    for (int break_key : {0, 60, 127}) {
        const KeyScaling unscaled{break_key, 0.0, 0.0, 0.0};
        for (int key = 0; key < 128; ++key) {
            ASSERT_EQ(key_level_factor(key, unscaled), 1.0) << key << " break " << break_key;
            ASSERT_EQ(stage_time_factor(key, unscaled), 1.0) << key << " break " << break_key;
        }
    }
}

TEST(OperatorScaling, VelocityFollowsSensitivityAndCurve) {
    struct Case {
        VelocityCurve curve;
        double velocity, sensitivity, factor;
    };
    const Case cases[] = {
        {VelocityCurve::Linear, 0.5, 1.0, 0.5},    {VelocityCurve::Steep, 0.5, 1.0, 0.25},
        {VelocityCurve::Gentle, 0.25, 1.0, 0.5},   {VelocityCurve::Linear, 0.5, 0.5, 0.75},
        {VelocityCurve::Steep, 0.5, 0.5, 0.625},   {VelocityCurve::Gentle, 0.25, 0.5, 0.75},
        {VelocityCurve::Linear, 1.0, 1.0, 1.0},    {VelocityCurve::Steep, 1.0, 0.3, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(velocity_factor(c.velocity, c.sensitivity, c.curve), c.factor)
            << "curve " << static_cast<int>(c.curve) << " velocity " << c.velocity << " sensitivity " << c.sensitivity;
    }
}

TEST(OperatorScaling, LevelScalingActsOnEachSideOfTheBreakKeyAndStopsAtPlus12Db) {
    const KeyScaling scaling{60, -3.0, -6.0, 0.0}; // dB per octave below and above C4
    const auto db = [&](int key) { return 20.0 * std::log10(key_level_factor(key, scaling)); };
    EXPECT_NEAR(db(84), -12.0, 1e-12); // two octaves up
    EXPECT_NEAR(db(66), -3.0, 1e-12);  // half an octave up
    EXPECT_NEAR(db(36), -6.0, 1e-12);  // two octaves down
    EXPECT_EQ(key_level_factor(60, scaling), 1.0);
    const KeyScaling boost{60, 24.0, 24.0, 0.0};
    EXPECT_NEAR(20.0 * std::log10(key_level_factor(66, boost)), 12.0, 1e-12); // exactly at the limit
    EXPECT_EQ(key_level_factor(67, boost), maximum_key_level_factor);
    EXPECT_EQ(key_level_factor(127, boost), maximum_key_level_factor);
    EXPECT_EQ(key_level_factor(0, boost), maximum_key_level_factor);
}

TEST(OperatorScaling, RateScalingHalvesTheStageTimesPerOctaveAboveTheBreakKeyAtFullShare) {
    for (int break_key : {0, 48, 60, 100}) {
        const KeyScaling full{break_key, 0.0, 0.0, 1.0};
        EXPECT_DOUBLE_EQ(stage_time_factor(break_key + 12, full), 0.5 * stage_time_factor(break_key, full));
        // C3 against C6, wherever the break key is: 2^3 at 100 %, 2^(3 r) in general.
        EXPECT_DOUBLE_EQ(stage_time_factor(48, full) / stage_time_factor(84, full), 8.0) << break_key;
        const KeyScaling share{break_key, 0.0, 0.0, 0.4};
        EXPECT_DOUBLE_EQ(stage_time_factor(48, share) / stage_time_factor(84, share), std::exp2(3.0 * 0.4));
    }
    EXPECT_DOUBLE_EQ(stage_time_factor(36, {60, 0.0, 0.0, 1.0}), 4.0); // two octaves below: four times as long
}

} // namespace
} // namespace quenmira
