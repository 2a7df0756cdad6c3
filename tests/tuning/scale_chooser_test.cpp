// The file chooser runner, with small scripts standing in for zenity: what it
// passes, how a choice, a cancel and a failure come back, that polling never
// waits for the dialog, that an open dialog ends with its chooser, and the list
// offered when there is no dialog program.
#include "tuning/scale_chooser.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace quenmira;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, which holds the script, the arguments it was called with
// and whatever files the test adds. Choosers are locals of the test body, so they are gone before
// TearDown removes the folder.
class ScaleChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test programs running at the same time, the counter separates
        // tests within one process.
        folder_ = fs::temp_directory_path() / ("quenmira-chooser-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(++count_));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A stand-in dialog: records its arguments, one a line, then runs `body`.
    fs::path dialog(const std::string& body) {
        const fs::path script = folder_ / "dialog";
        // The temporary stream closes at the end of this statement. That has to come before the
        // start, since Linux refuses to execute a file still open for writing. A second call in
        // one test replaces the first script.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << (folder_ / "arguments").string() << "'\n"
                              << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    // A missing file gives an empty string, which dialog_pid below relies on while it waits.
    std::string file_text(const fs::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Polls until the dialog closes, for at most 10 s.
    ScaleChooser::State outcome(ScaleChooser& chooser) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (chooser.poll() == ScaleChooser::State::Running) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the dialog did not close within 10 s";
                // Still Running here, so the caller's own check on the state fails as well.
                return chooser.state();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return chooser.state();
    }

    fs::path folder_;
    static inline int count_ = 0;
};

} // namespace

TEST_F(ScaleChooserTest, AChoiceComesBackAsThePathPrinted) {
    // The single quotes keep the script's shell from expanding the name, so the chooser receives
    // the space, the $( ) and the semicolon literally.
    ScaleChooser chooser(dialog("echo '/music/my scales/b\xC3\xA9 $(x);.scl'"));
    ASSERT_EQ(chooser.start(folder_), ScaleChooser::State::Running);
    ASSERT_EQ(outcome(chooser), ScaleChooser::State::Chosen);
    EXPECT_EQ(chooser.chosen(), fs::path("/music/my scales/b\xC3\xA9 $(x);.scl")) << "taken as it is, never run";
    const std::string arguments = file_text(folder_ / "arguments");
    // The line end in each pattern pins the end of the argument, so a longer argument with the
    // same beginning does not match.
    EXPECT_NE(arguments.find("--file-selection\n"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("--file-filter=Scala scales (*.scl) | *.scl *.SCL\n"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("--filename=" + folder_.string() + "/\n"), std::string::npos) << arguments;
}

TEST_F(ScaleChooserTest, CancelAndFailureAreToldApart) {
    struct Case {
        std::string body;
        ScaleChooser::State state;
    };
    // Exit 0 with nothing printed counts as a cancel. A path printed before exit 5 is dropped, and
    // $$ makes the script kill itself, so that it ends by a signal without an exit code.
    for (const Case& c : {Case{"exit 1", ScaleChooser::State::Cancelled}, Case{"exit 0", ScaleChooser::State::Cancelled},
                          Case{"echo /a.scl; exit 5", ScaleChooser::State::Failed},
                          Case{"kill -9 $$", ScaleChooser::State::Failed}}) {
        ScaleChooser chooser(dialog(c.body));
        ASSERT_EQ(chooser.start(folder_), ScaleChooser::State::Running) << c.body;
        EXPECT_EQ(outcome(chooser), c.state) << c.body;
        EXPECT_TRUE(chooser.chosen().empty()) << c.body;
    }
}

TEST_F(ScaleChooserTest, PollingNeverWaitsForTheDialog) {
    const fs::path go = folder_ / "go";
    ScaleChooser chooser(dialog("while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done; echo /x.scl"));
    ASSERT_EQ(chooser.start(folder_), ScaleChooser::State::Running);
    // Should a poll wait, the dialog still closes: 5 s later the file appears.
    std::atomic<bool> released{false}, done{false};
    // From here to the join only EXPECT is used: an ASSERT would return early, and destroying a
    // thread that can still be joined ends the program.
    std::thread release([&] {
        const auto at = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done.load() && std::chrono::steady_clock::now() < at)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Set before the file is created, so a poll that waited until the dialog closed is sure to
        // find the flag raised.
        released = !done.load();
        std::ofstream{go};
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(chooser.poll(), ScaleChooser::State::Running);
    EXPECT_FALSE(released.load()) << "a poll waited for the dialog";
    // Stops the helper's wait, so the join below does not take the full 5 s.
    done = true;
    std::ofstream{go};
    EXPECT_EQ(outcome(chooser), ScaleChooser::State::Chosen);
    release.join();
}

TEST_F(ScaleChooserTest, AnOpenDialogEndsWhenCancelledOrWithItsChooser) {
    const fs::path pid_file = folder_ / "pid";
    // exec turns the shell into sleep under the same process id, so the id written to the file is
    // that of the process the chooser has to end.
    const std::string body = "echo $$ > '" + pid_file.string() + "'; exec sleep 60";
    // The shell creates the file before echo fills it, so this waits for text and not just for the
    // file. On a timeout atoi gives 0, which the callers must refuse: kill with pid 0 addresses
    // the test's own process group.
    auto dialog_pid = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (file_text(pid_file).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return static_cast<pid_t>(std::atoi(file_text(pid_file).c_str()));
    };
    {
        ScaleChooser chooser(dialog(body));
        ASSERT_EQ(chooser.start(folder_), ScaleChooser::State::Running);
        const pid_t pid = dialog_pid();
        ASSERT_GT(pid, 0) << "the dialog did not start within 10 s";
        chooser.cancel();
        EXPECT_EQ(chooser.state(), ScaleChooser::State::Cancelled);
        // Signal 0 only asks whether the process exists. One that has ended but was not reaped
        // still does, so a failing call shows both.
        EXPECT_NE(::kill(pid, 0), 0) << "the dialog is gone, and reaped";
    }
    // Otherwise dialog_pid would read the first dialog's id before the second has written its own.
    fs::remove(pid_file);
    // Declared outside the block so that it can be checked once the chooser's destructor has run.
    pid_t pid = 0;
    {
        ScaleChooser chooser(dialog(body));
        ASSERT_EQ(chooser.start(folder_), ScaleChooser::State::Running);
        pid = dialog_pid();
        ASSERT_GT(pid, 0) << "the dialog did not start within 10 s";
    }
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST_F(ScaleChooserTest, WithoutTheDialogProgramTheTuningsFolderIsListed) {
    ScaleChooser missing(folder_ / "no-zenity-here");
    EXPECT_EQ(missing.start(folder_), ScaleChooser::State::Unavailable);
    std::ofstream(folder_ / "b.scl") << "b\n1\n2/1\n";
    std::ofstream(folder_ / "A.SCL") << "a\n1\n2/1\n";
    std::ofstream(folder_ / "map.kbm") << "0\n";
    // A folder with a matching name must not be listed, nor the .kbm file. Comparing whole vectors
    // also fixes the order.
    fs::create_directories(folder_ / "folder.scl");
    EXPECT_EQ(scales_in(folder_), (std::vector<fs::path>{folder_ / "A.SCL", folder_ / "b.scl"}));
    EXPECT_TRUE(scales_in(folder_ / "absent").empty());

    const char* home = std::getenv("HOME");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::string saved = home != nullptr ? home : "";
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(user_tunings_folder(), fs::path("/home/someone/.local/share/quenmira/tunings"));
    ::setenv("HOME", saved.c_str(), 1);
}

TEST_F(ScaleChooserTest, TheDialogProgramIsFoundOnPathButNeverInTheCurrentFolder) {
    const fs::path program = dialog("exit 1");
    const char* path = std::getenv("PATH");
    const std::string saved = path != nullptr ? path : "";
    ::setenv("PATH", ("/nonexistent::" + folder_.string()).c_str(), 1);
    // PATH holds an empty entry before the script's folder, so the search has to pass over it and
    // go on.
    EXPECT_EQ(find_program("dialog"), program);
    EXPECT_TRUE(find_program("no-such-program").empty());
    // An empty entry would be the current folder, where anyone may put a "zenity".
    const fs::path was = fs::current_path();
    // The script "dialog" is now in the current folder, so a search that took the empty entries at
    // either end of PATH for that folder would find it.
    fs::current_path(folder_);
    ::setenv("PATH", ":/nonexistent:", 1);
    EXPECT_TRUE(find_program("dialog").empty());
    // The test must leave the folder before TearDown deletes it, or later tests would run in a
    // directory that no longer exists.
    fs::current_path(was);
    ::setenv("PATH", saved.c_str(), 1);
}
