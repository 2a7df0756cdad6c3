#include "support/child_process.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdio>
#include <thread>

namespace quenmira::test {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for `child` until `end`, checking often at first and then every 20 ms.
std::optional<int> reap_before(pid_t child, Clock::time_point end) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        const pid_t reaped = waitpid(child, &status, WNOHANG);
        if (reaped == child)
            return status;
        if (reaped < 0)
            return std::nullopt; // not our child, or already reaped
        if (Clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void kill_and_reap(pid_t target, pid_t child) {
    kill(target, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Starts `sh -c command` as the leader of a process group of its own, so that
// everything it starts can be ended with it; its standard output goes to
// `output_descriptor` when that is not -1.
pid_t start_shell(const std::string& command, int output_descriptor, int unused_descriptor) {
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        if (output_descriptor >= 0) {
            dup2(output_descriptor, STDOUT_FILENO);
            close(output_descriptor);
            close(unused_descriptor);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child > 0)
        setpgid(child, child); // also here, so the group exists before any kill
    return child;
}

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Answers the command's exit code, or kills its group and answers 124 when it has
// not ended by `end`.
int finish_shell(pid_t child, Clock::time_point end, std::chrono::milliseconds timeout, const std::string& command) {
    if (const std::optional<int> status = reap_before(child, end))
        return exit_code_of(*status);
    kill_and_reap(-child, child);
    std::fprintf(stderr, "test: killed after %lld ms, still running: %s\n", static_cast<long long>(timeout.count()),
                 command.c_str());
    return 124;
}

} // namespace

std::optional<int> wait_for_exit(pid_t child, std::chrono::milliseconds timeout) {
    if (const std::optional<int> status = reap_before(child, Clock::now() + timeout))
        return status;
    // Only a child of ours that still runs is killed: a pid that is not ours (an
    // orphan, or one reaped before) may name any process by now.
    int status = 0;
    const pid_t state = waitpid(child, &status, WNOHANG);
    if (state == child)
        return status;
    if (state == 0)
        kill_and_reap(child, child);
    return std::nullopt;
}

int run_command(const std::string& command, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    const pid_t child = start_shell(command, -1, -1);
    if (child < 0)
        return 127;
    return finish_shell(child, end, timeout, command);
}

std::string command_output(const std::string& command, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    const pid_t child = start_shell(command, ends[1], ends[0]);
    close(ends[1]);
    std::string output;
    std::array<char, 4096> buffer{};
    while (child > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd readable{ends[0], POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break; // out of time: finish_shell ends it
        const ssize_t got = read(ends[0], buffer.data(), buffer.size());
        if (got <= 0)
            break;
        output.append(buffer.data(), static_cast<std::size_t>(got));
    }
    close(ends[0]);
    if (child > 0)
        finish_shell(child, end, timeout, command);
    return output;
}

} // namespace quenmira::test
