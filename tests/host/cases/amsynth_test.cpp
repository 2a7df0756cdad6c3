// Our VST 2.4 declarations against a synthesizer we did not write: Debian's
// amsynth must load, describe itself and play through the same test host.
#include "host/test_host.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace quenmira::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* amsynth_path = "/usr/lib/vst/amsynth_vst.so";

// The root of the mean square, summed in double. No samples give 0 instead of a division by zero.
double rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (const float s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

} // namespace

TEST(Amsynth, LoadsDescribesItselfAndPlaysANote) {
    if (!fs::exists(amsynth_path))
        GTEST_SKIP() << "amsynth is not installed";
    // amsynth keeps its settings under the home directory.
    const fs::path home = fs::temp_directory_path() / ("amsynth-home-" + std::to_string(::getpid()));
    // The directory and HOME are set up before the library is loaded, so that it finds them from
    // the start. The process id keeps test programs running at the same time apart.
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);

    TestHost host;
    ASSERT_TRUE(host.load(amsynth_path)) << host.error();
    ASSERT_NE(host.effect(), nullptr);
    EXPECT_EQ(host.effect()->magic, vst2::kEffectMagic);
    EXPECT_EQ(host.effect()->uniqueID, 0x616D7379); // 'amsy'
    EXPECT_EQ(host.effect()->numOutputs, 2);
    EXPECT_NE(host.effect()->flags & vst2::effFlagsIsSynth, 0);
    EXPECT_EQ(host.text(vst2::effGetEffectName), "amsynth");
    EXPECT_GT(host.effect()->numParams, 0);
    EXPECT_FALSE(host.text(vst2::effGetParamName, 0, 32).empty());

    // The effect is opened, given its rate and block size and switched on before the first note
    // and the first block.
    host.dispatch(vst2::effOpen);
    host.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host.dispatch(vst2::effSetBlockSize, 0, 512);
    host.dispatch(vst2::effMainsChanged, 0, 1);
    host.send_midi({{0x90, 60, 100, 0}});
    std::vector<float> left;
    std::vector<float> right;
    // 20 blocks of 512 are 10240 frames, about 0.23 s, which gives the note time to rise.
    for (int block = 0; block < 20; ++block) {
        const StereoBlock out = host.process(512);
        left.insert(left.end(), out.left.begin(), out.left.end());
        right.insert(right.end(), out.right.begin(), out.right.end());
    }
    host.send_midi({{0x80, 60, 0, 0}});
    // Events belong to the block that follows, so one more is processed to deliver the note-off
    // before switching off.
    host.process(512);
    host.dispatch(vst2::effMainsChanged, 0, 0);
    // The library is unloaded before its home directory is removed. The samples checked below are
    // copies and stay valid.
    host.unload();
    fs::remove_all(home);

    EXPECT_GT(rms(left), 1e-3);
    EXPECT_GT(rms(right), 1e-3);
}
