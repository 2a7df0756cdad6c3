/*
 * Runs each test against a plug-in loaded into a test host, with HOME pointing at a new temporary
 * directory. SetUp sets HOME before loading and sending effOpen, since the log is written below
 * it, and TearDown unloads before deleting the directory. The text helpers go through the
 * dispatcher of the shared host_, while render_left pulls audio from a host in blocks.
 */
#pragma once
// A loaded quenmira.so with a private home directory, for host-level tests.
#include "host/test_host.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quenmira::test {

class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test programs running at the same time, and the counter
        // separates tests within one process.
        home_ = std::filesystem::temp_directory_path() /
                ("quenmira-home-" + std::to_string(::getpid()) + "-" + std::to_string(++instance_));
        std::filesystem::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        // A fatal failure here skips the test body, but GoogleTest still calls TearDown, so
        // unload() also runs after a failed load.
        ASSERT_TRUE(host_.load(built_plugin_path())) << host_.error();
        ASSERT_NE(host_.effect(), nullptr);
        host_.dispatch(vst2::effOpen);
    }
    void TearDown() override {
        host_.unload();
        std::filesystem::remove_all(home_);
    }

    std::string display(vst2::int32 index) { return host_.text(vst2::effGetParamDisplay, index, 32); }
    std::string name(vst2::int32 index) { return host_.text(vst2::effGetParamName, index, 32); }
    vst2::intptr string_to_parameter(vst2::int32 index, const char* text) {
        return host_.dispatch(vst2::effString2Parameter, index, 0, const_cast<char*>(text));
    }
    // A parameter found by the name the host shows, as a host would.
    vst2::int32 index_of(const std::string& parameter) {
        for (vst2::int32 i = 0; i < host_.effect()->numParams; ++i)
            if (name(i) == parameter)
                return i;
        ADD_FAILURE() << "no parameter " << parameter;
        // set_text passes this -1 on, and the plug-in refuses it, so a wrong name reports two
        // failures.
        return -1;
    }
    void set_text(const std::string& parameter, const char* text) {
        EXPECT_EQ(string_to_parameter(index_of(parameter), text), 1) << parameter << " = " << text;
    }
    std::string program_name() { return host_.text(vst2::effGetProgramName, 0, 24); }
    std::string program_name(vst2::int32 index) { return host_.text(vst2::effGetProgramNameIndexed, index, 24); }
    std::string log_text() const;

    TestHost host_;
    std::filesystem::path home_;
    static inline int instance_ = 0;
};

// The left channel of the next `frames` frames, processed in blocks of `block`
// (the last one shorter where it does not divide).
inline std::vector<float> render_left(TestHost& host, int frames, int block) {
    std::vector<float> left;
    while (static_cast<int>(left.size()) < frames) {
        // For 1000 frames in blocks of 512 this asks for 512 and then 488. The block must be at
        // least 1 for the loop to advance.
        const StereoBlock out = host.process(std::min(block, frames - static_cast<int>(left.size())));
        left.insert(left.end(), out.left.begin(), out.left.end());
    }
    return left;
}

inline std::string LoadedPlugin::log_text() const {
    std::string text;
    // A log that cannot be opened gives an empty string, not a failure.
    if (FILE* file = std::fopen((home_ / "tmp" / "Quenmira.log").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

} // namespace quenmira::test
