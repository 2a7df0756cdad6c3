/*
 * Lets the user pick a scale file by running a separate dialog program and reading the path it
 * prints through a pipe. Starting spawns the child and returns at once; the caller then polls
 * until the state is no longer Running, and each poll collects output and checks for the exit
 * without blocking. While a dialog runs, the object owns the child process and the pipe's read
 * end, and finishing, cancelling, restarting or destroying it releases both. Helper functions find
 * the program, the user's tunings folder and the scales in a folder.
 */
#include "tuning/scale_chooser.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>

extern char** environ;

namespace quenmira {

namespace {

constexpr int exit_chosen = 0;
constexpr int exit_cancelled = 1; // zenity's answer to Cancel and to closing the window

// The case of the extension is ignored, so "A.SCL" matches. A file named just ".scl" does not,
// because std::filesystem sees a leading dot as part of the name and finds no extension.
bool ends_with_scl(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".scl";
}

// An unset or empty HOME falls back to the user's entry in the password database. The result is
// empty when neither gives a folder.
std::filesystem::path home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return {};
}

} // namespace

// An empty argument means zenity is looked up in PATH once, here. If it is not found the path
// stays empty and start() answers Unavailable.
ScaleChooser::ScaleChooser(std::filesystem::path program)
    : program_(program.empty() ? find_program("zenity") : std::move(program)) {}

ScaleChooser::~ScaleChooser() { end_child(); }

ScaleChooser::State ScaleChooser::start(const std::filesystem::path& folder) {
    // A dialog still open from an earlier start is ended first, so at most one child and one pipe
    // exist per chooser.
    end_child();
    chosen_.clear();
    printed_.clear();
    std::error_code error;
    if (program_.empty() || !std::filesystem::is_regular_file(program_, error) ||
        ::access(program_.c_str(), X_OK) != 0)
        return state_ = State::Unavailable;

    int pipe_ends[2];
    // Close-on-exec keeps both ends out of other programs the host process may start. The copy
    // made for the child's standard output does not inherit the flag, so it stays open there.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        return state_ = State::Failed;
    // Every argument is a word of its own: nothing here passes through a shell.
    std::vector<std::string> arguments{program_.string(), "--file-selection", "--title=Load a Scala scale",
                                       "--file-filter=Scala scales (*.scl) | *.scl *.SCL", "--file-filter=All files | *"};
    // Appending an empty path adds a trailing separator, so "/a/b" becomes "/a/b/" and the dialog
    // opens inside the folder instead of selecting it.
    if (!folder.empty() && std::filesystem::is_directory(folder, error))
        arguments.push_back("--filename=" + (folder / "").string());
    // The pointers lead into the strings in `arguments`, which must not be changed or destroyed
    // before the spawn. The list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    // posix_spawn does not search PATH, so program_ has to be a path to the file. It returns the
    // error number itself, with 0 for success.
    const int spawned = ::posix_spawn(&child, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (spawned != 0) {
        ::close(pipe_ends[0]);
        return state_ = State::Failed;
    }
    ::fcntl(pipe_ends[0], F_SETFL, ::fcntl(pipe_ends[0], F_GETFL) | O_NONBLOCK);
    // From here the members own the process and the read end, which is now non-blocking so that
    // poll() does not wait for output.
    child_ = child;
    output_ = pipe_ends[0];
    return state_ = State::Running;
}

ScaleChooser::State ScaleChooser::poll() {
    if (state_ != State::Running)
        return state_;
    // Emptying the pipe before checking for the exit keeps a child from blocking forever on a full
    // pipe.
    read_output();
    int status = 0;
    // WNOHANG returns 0 while the child still runs, its id once it has been reaped, and −1 on an
    // error.
    const pid_t ended = ::waitpid(child_, &status, WNOHANG);
    if (ended == 0)
        return state_;
    // ECHILD: a host that ignores SIGCHLD has its children reaped for it, and
    // the exit status is lost; what the dialog printed still tells.
    finish(status, ended == child_);
    return state_;
}

void ScaleChooser::cancel() {
    if (state_ != State::Running)
        return;
    end_child();
    state_ = State::Cancelled;
}

// Reads until the pipe has nothing more to give. It relies on the non-blocking flag set in
// start(); without it, the call after the last data would wait for the dialog.
void ScaleChooser::read_output() {
    std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t count = ::read(output_, buffer.data(), buffer.size());
        if (count > 0) {
            printed_.append(buffer.data(), static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return; // nothing more for now (EAGAIN), or the end of the output
    }
}

void ScaleChooser::finish(int exit_status, bool status_known) {
    // The child may have printed between the last read and its exit, so the pipe is read once more
    // before it is closed.
    read_output();
    ::close(output_);
    output_ = -1;
    child_ = -1;
    // zenity prints the file and a line feed.
    while (!printed_.empty() && (printed_.back() == '\n' || printed_.back() == '\r'))
        printed_.pop_back();
    // A child ended by a signal has no exit code. It keeps −1 and so ends up as Failed.
    const bool exited = status_known && WIFEXITED(exit_status);
    const int code = exited ? WEXITSTATUS(exit_status) : -1;
    // Output counts as a choice only with exit code 0, or when the status is lost. Exit code 0
    // without output is treated as a cancel.
    if ((exited && code == exit_chosen && !printed_.empty()) || (!status_known && !printed_.empty())) {
        chosen_ = printed_;
        state_ = State::Chosen;
    } else if ((exited && (code == exit_cancelled || code == exit_chosen)) || !status_known) {
        state_ = State::Cancelled;
    } else {
        state_ = State::Failed;
    }
}

// Does nothing when no child or pipe is held, so it can be called in any state. It leaves state_
// alone; start() and cancel() set it afterwards.
void ScaleChooser::end_child() {
    if (child_ > 0) {
        ::kill(child_, SIGTERM);
        int status = 0;
        // Waits until the child is gone so that no zombie process remains. An interrupted wait is
        // repeated, while another error, such as a child already reaped, ends the loop.
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
    if (output_ >= 0) {
        ::close(output_);
        output_ = -1;
    }
}

std::filesystem::path user_tunings_folder() {
    const std::filesystem::path home = home_folder();
    return home.empty() ? home : home / ".local" / "share" / "quenmira" / "tunings";
}

std::vector<std::filesystem::path> scales_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> scales;
    std::error_code error;
    // A folder that is missing or cannot be opened sets the error and gives an empty list. An
    // error further on ends the listing with what was found so far.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // A separate error code, so that one entry whose type cannot be read is skipped without
        // ending the loop.
        std::error_code kind_error;
        if (entry->is_regular_file(kind_error) && ends_with_scl(entry->path()))
            scales.push_back(entry->path());
    }
    // Directory order is unspecified; sorting gives the same list each time.
    std::sort(scales.begin(), scales.end());
    return scales;
}

std::filesystem::path find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    // The fallback applies only when PATH is unset. A PATH that is set but empty searches nothing.
    std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // Each round cuts off one folder: "/a:/b" gives "/a" and leaves "/b", and the last one
        // leaves an empty rest that ends the loop.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty())
            continue; // an empty entry would mean the current folder: never searched
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        // The file type is checked too, because a folder can also pass the X_OK test.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace quenmira
