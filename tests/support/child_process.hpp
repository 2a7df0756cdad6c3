#pragma once
// Programs a test starts, each waited for with a deadline: one that hangs is
// killed, and the test fails with a message instead of holding the run until
// CTest's timeout ends the whole test program.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace quenmira::test {

// Sanitizer builds run the code under test several times slower: deadlines for
// what that code does are this many times longer there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int sanitizer_slowdown = 5;
#else
inline constexpr int sanitizer_slowdown = 1;
#endif

// Long enough for any of the small programs the tests run (xdotool, xrdb,
// ImageMagick, nm, the lilv tools, python3).
inline constexpr std::chrono::milliseconds command_deadline{60'000};

// Waits until `child` ends, for `timeout` at most; answers its wait status, or
// nothing when it still ran, after killing it (SIGKILL) and reaping it. A pid that
// is not a child of this process is answered nothing at once and sent no signal.
std::optional<int> wait_for_exit(pid_t child, std::chrono::milliseconds timeout);

// Runs a shell command with the test's environment; answers its exit status
// (128 + the signal that ended it). One still running after `timeout` is killed
// with everything it started, a line on standard error says so, and the answer
// is 124, as timeout(1) answers.
int run_command(const std::string& command, std::chrono::milliseconds timeout = command_deadline);
// Runs a shell command as run_command does and answers what it wrote to its
// standard output.
std::string command_output(const std::string& command, std::chrono::milliseconds timeout = command_deadline);

} // namespace quenmira::test
