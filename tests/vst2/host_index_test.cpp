// A host's signed index as the instance reads it: sign-extended, then compared
// unsigned with the count, so no negative index is ever valid.
#include "vst2/host_index.hpp"

#include "instance/plugin_instance.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using quenmira::host_index;
using quenmira::PluginInstance;

TEST(HostParameterIndex, SignExtendsAndComparesUnsigned) {
    constexpr std::size_t count = PluginInstance::parameter_count();
    EXPECT_EQ(host_index(0), 0u);
    EXPECT_EQ(host_index(static_cast<std::int64_t>(count) - 1), count - 1);
    EXPECT_GE(host_index(static_cast<std::int64_t>(count)), count);
    for (const std::int64_t invalid : std::initializer_list<std::int64_t>{-1, INT32_MIN, INT32_MAX, INT64_MIN, -128})
        EXPECT_GE(host_index(invalid), PluginInstance::program_count()) << invalid;
    EXPECT_GE(host_index(-1), count);
    EXPECT_GE(host_index(INT32_MIN), count);
}
