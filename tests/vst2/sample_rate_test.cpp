/*
 * Feeds a row of sample rates to one plug-in instance and checks after each that the engine has
 * either taken the rate or kept the one before. The rate and its stored reciprocal are compared
 * together, so they cannot drift apart. Both limits, 1000 and 1536000 Hz, are accepted, and the
 * nearest float outside each is not.
 */
#include "vst2/quenmira.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using quenmira::Quenmira;

namespace {

// The integer 44100 read as a float's bits, as a faulty host sends it: 6.18e-41 Hz.
const float integer_read_as_float = std::bit_cast<float>(std::int32_t{44100});

} // namespace

TEST(SampleRate, FollowsTheHostWithinTheAcceptedRangeAndIgnoresTheRest) {
    auto plugin = Quenmira::create(nullptr, 1);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->engine().sample_rate(), 44100.0);
    EXPECT_EQ(plugin->engine().time_per_sample(), 1.0 / 44100.0);

    struct Case {
        float rate;
        bool accepted;
    };
    constexpr float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {48000.0f, true},
        {1000.0f, true},
        {std::nextafter(1000.0f, 0.0f), false},
        {1536000.0f, true},
        {std::nextafter(1536000.0f, inf), false},
        {integer_read_as_float, false},
        {std::numeric_limits<float>::denorm_min(), false},
        {0.0f, false},
        {-44100.0f, false},
        {inf, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        // The cases build on each other: a refused rate must leave the last accepted one, so the
        // float just below 1000 leaves 1000, not the initial 44100.
        const double before = plugin->engine().sample_rate();
        plugin->set_sample_rate(c.rate);
        const double expected = c.accepted ? static_cast<double>(c.rate) : before;
        EXPECT_EQ(plugin->engine().sample_rate(), expected) << c.rate;
        EXPECT_EQ(plugin->engine().time_per_sample(), 1.0 / expected) << c.rate;
    }
}
