#pragma once
// The built LV2 bundle instantiated through lilv, beside the built VST 2.4 plug-in,
// both in one private home directory: what one format renders or saves can be
// compared with the other.
#include "host/cases/plugin_fixture.hpp"
#include "host/lv2_test_host.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quenmira::test {

class LoadedLv2Plugin : public LoadedPlugin {
protected:
    void SetUp() override {
        LoadedPlugin::SetUp();
        ASSERT_NE(lv2_.plugin(), nullptr) << lv2_.error();
        ASSERT_TRUE(lv2_.instantiate()) << lv2_.error();
    }

    Lv2TestHost lv2_;
};

// Bit for bit: the same floats, NaNs and signed zeros included.
inline bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

inline bool audible(const std::vector<float>& samples) {
    for (const float s : samples)
        if (s != 0.0f)
            return true;
    return false;
}

} // namespace quenmira::test
