// What the tests start ends by its deadline: a program that hangs, or an X server
// that never becomes ready, fails the test that waits for it instead of holding
// the run.
#include "host/x11_parent_window.hpp"
#include "support/child_process.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace quenmira::test;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path scratch_file(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / ("child-process-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder / name;
}

// Whether the process runs: one that ended and waits to be reaped (by an init
// that may never do it) counts as ended.
bool process_exists(const std::string& pid_text) {
    std::ifstream stat("/proc/" + pid_text + "/stat");
    std::string pid, name, state;
    return !pid_text.empty() && stat >> pid >> name >> state && state != "Z";
}

TEST(ChildProcess, CommandsAnswerTheirExitCodeOrAreKilledAtTheDeadline) {
    struct Case {
        const char* command;
        int expected;
    };
    const Case cases[] = {
        {"true", 0},
        {"exit 3", 3},
        {"kill -TERM $$", 128 + SIGTERM},
        {"sleep 30", 124},
    };
    for (const Case& c : cases) {
        const auto start = Clock::now();
        EXPECT_EQ(run_command(c.command, 500ms), c.expected) << c.command;
        EXPECT_LT(Clock::now() - start, 5s) << c.command;
    }
}

TEST(ChildProcess, WhatACommandStartedEndsWithIt) {
    const auto pid_file = scratch_file("background.pid");
    EXPECT_EQ(run_command("sleep 30 & echo $! > '" + pid_file.string() + "'; wait", 500ms), 124);
    std::string pid_text;
    std::ifstream(pid_file) >> pid_text;
    ASSERT_FALSE(pid_text.empty());
    EXPECT_TRUE(wait_for([&] { return !process_exists(pid_text); }, 2000ms)) << "the background sleep still runs";
    std::filesystem::remove_all(pid_file.parent_path());
}

TEST(ChildProcess, OutputIsReadUntilTheCommandEndsOrItsDeadline) {
    EXPECT_EQ(command_output("printf 'one\\ntwo\\n'"), "one\ntwo\n");
    const auto start = Clock::now();
    EXPECT_EQ(command_output("echo early; sleep 30", 500ms), "early\n") << "what came before the deadline";
    EXPECT_LT(Clock::now() - start, 5s);
}

// A pid that is not this process's child (an orphan, or a child reaped before)
// may belong to anyone: waiting for it answers at once and sends it nothing.
TEST(ChildProcess, WaitingForAProcessNotOursLeavesItAlone) {
    const std::string pid_text = command_output("sleep 30 >/dev/null 2>&1 & echo $!");
    const pid_t orphan = static_cast<pid_t>(std::atoi(pid_text.c_str()));
    ASSERT_GT(orphan, 0) << pid_text;
    const std::string pid_name = std::to_string(orphan);
    ASSERT_TRUE(process_exists(pid_name));
    const auto start = Clock::now();
    EXPECT_FALSE(wait_for_exit(orphan, 200ms).has_value());
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_FALSE(wait_for([&] { return !process_exists(pid_name); }, 500ms))
        << "a process that is not ours was killed";
    kill(orphan, SIGKILL);
}

// A server that starts but never says it is ready (one that stalled).
TEST(PrivateXServerDeadline, AServerThatNeverBecomesReadyFailsWithAMessage) {
    const auto fake = scratch_file("stalled-x-server");
    std::ofstream(fake) << "#!/bin/sh\necho $$ > '" << fake.string() << ".pid'\nexec sleep 30\n";
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const char* display_before = std::getenv("DISPLAY");
    const std::string before = display_before != nullptr ? display_before : "";

    const auto start = Clock::now();
    PrivateXServer server(fake.string(), 500ms);
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_FALSE(server.ready());
    EXPECT_FALSE(server.missing());
    EXPECT_NE(server.problem().find("did not say it was ready within 500 ms"), std::string::npos) << server.problem();
    const char* display_after = std::getenv("DISPLAY");
    EXPECT_EQ(display_after != nullptr ? display_after : "", before) << "DISPLAY is left alone";
    std::string pid_text;
    std::ifstream(fake.string() + ".pid") >> pid_text;
    EXPECT_FALSE(process_exists(pid_text)) << "the stalled server was killed";
    std::filesystem::remove_all(fake.parent_path());
}

TEST(PrivateXServerDeadline, AMissingServerProgramIsToldApart) {
    PrivateXServer server("quenmira-no-such-x-server", 2000ms);
    EXPECT_FALSE(server.ready());
    EXPECT_TRUE(server.missing()) << server.problem();
}

} // namespace
