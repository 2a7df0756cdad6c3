/*
 * Creates a plugin, then hands it a series of host sample rates, checking that the stored rate and
 * its reciprocal, the time per sample, change together or not at all.
 */
#include "plugin/quenmira.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using quenmira::Quenmira;

TEST(SampleRate, FollowsTheHostAndIgnoresRatesThatCannotBeRendered)
{
    auto plugin = Quenmira::create(nullptr, 1);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->sample_rate(), 44100.0);
    EXPECT_EQ(plugin->time_per_sample(), 1.0 / 44100.0);

    plugin->set_sample_rate(48000.0f);
    EXPECT_EQ(plugin->sample_rate(), 48000.0);
    EXPECT_EQ(plugin->time_per_sample(), 1.0 / 48000.0);

    // A rejected rate must leave both values at 48000, the last accepted one, not return them to
    // the initial 44100.
    for (const float invalid : {0.0f, -44100.0f, std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()}) {
        plugin->set_sample_rate(invalid);
        EXPECT_EQ(plugin->sample_rate(), 48000.0) << invalid;
        EXPECT_EQ(plugin->time_per_sample(), 1.0 / 48000.0) << invalid;
    }
    plugin->set_sample_rate(96000.0f);
    EXPECT_EQ(plugin->time_per_sample(), 1.0 / 96000.0);
}
