// The editor's tuning control, with a small script standing in for zenity: a
// file chosen in the dialog is loaded and its description shown, a refused one
// shows why and leaves the tuning playing, a cancel changes nothing, 12-TET goes
// back, and without a dialog program the folder's scales are offered as a list.
#include "gui/tuning_control.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace quenmira;
namespace fs = std::filesystem;

namespace {

class TuningControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quenmira-tuning-control-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
        fs::create_directories(folder_ / "scales");
        write(folder_ / "scales" / "quarter.scl", "! quarter.scl\nQuarter tones\n2\n50.0\n2/1\n");
        write(folder_ / "scales" / "broken.scl", "Broken\n3\n100.0\n");
    }
    void TearDown() override { fs::remove_all(folder_); }

    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    // A stand-in dialog that prints `chosen` (nothing: cancelled, exit 1).
    fs::path dialog(const std::string& chosen) {
        const fs::path script = folder_ / "dialog";
        write(script, chosen.empty() ? "#!/bin/sh\nexit 1\n" : "#!/bin/sh\nprintf '%s\\n' '" + chosen + "'\n");
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    // Polls the control as the frame timer does until the dialog has closed, for at most 10 s.
    static bool poll_until_closed(TuningControl& control) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (control.dialog_open()) {
            if (control.poll())
                return true;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the dialog did not close within 10 s";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    TuningExchange tuning_;
    fs::path folder_;
    static inline int count_ = 0;
};

TEST_F(TuningControlTest, AFileChosenInTheDialogPlaysAndItsDescriptionShows) {
    TuningControl control(tuning_, dialog((folder_ / "scales" / "quarter.scl").string()), folder_ / "scales");
    EXPECT_EQ(control.shown(), tuning_.description()) << "what plays at the start";
    control.choose();
    EXPECT_TRUE(poll_until_closed(control)) << "no tuning arrived from the dialog within 10 s";
    EXPECT_EQ(control.shown(), "Quarter tones");
    EXPECT_FALSE(tuning_.current().is_equal_temperament());
    EXPECT_TRUE(control.reset()) << "12-TET changes the tuning back";
    EXPECT_TRUE(tuning_.current().is_equal_temperament());
    EXPECT_FALSE(control.reset()) << "and then there is nothing to change";
}

TEST_F(TuningControlTest, ARefusedFileShowsWhyAndTheTuningPlayingStays) {
    TuningControl control(tuning_, dialog((folder_ / "scales" / "broken.scl").string()), folder_ / "scales");
    control.choose();
    poll_until_closed(control);
    EXPECT_NE(control.shown().find("line"), std::string::npos) << control.shown();
    EXPECT_TRUE(tuning_.current().is_equal_temperament());
}

TEST_F(TuningControlTest, ACancelledDialogChangesNothing) {
    TuningControl control(tuning_, dialog(""), folder_ / "scales");
    const std::string before = control.shown();
    control.choose();
    EXPECT_FALSE(poll_until_closed(control));
    EXPECT_EQ(control.shown(), before);
    EXPECT_TRUE(tuning_.current().is_equal_temperament());
}

TEST_F(TuningControlTest, WithoutADialogTheFoldersScalesAreListed) {
    TuningControl control(tuning_, folder_ / "no-such-dialog", folder_ / "scales");
    EXPECT_FALSE(control.listing());
    control.choose();
    ASSERT_TRUE(control.listing());
    // Sorted by name: broken.scl, quarter.scl.
    EXPECT_FALSE(control.load_listed(0));
    EXPECT_TRUE(tuning_.current().is_equal_temperament());
    EXPECT_TRUE(control.load_listed(1));
    EXPECT_EQ(control.shown(), "Quarter tones");
    EXPECT_FALSE(control.load_listed(2)) << "past the list";
}

TEST_F(TuningControlTest, ATuningSetElsewhereShowsAtTheNextRefresh) {
    TuningControl control(tuning_, folder_ / "no-such-dialog", folder_ / "scales");
    std::string reason;
    ASSERT_TRUE(tuning_.load_files(folder_ / "scales" / "quarter.scl", {}, reason)) << reason;
    control.refresh();
    EXPECT_EQ(control.shown(), "Quarter tones");
}

} // namespace
