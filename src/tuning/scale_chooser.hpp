#pragma once
// Choosing a Scala file for the editor's tuning control without ever blocking
// the editor thread: Debian's zenity file dialog runs as a child process, started
// with an argument vector (no shell) and polled; where zenity is not installed,
// the scales in the user's tunings folder are offered as a list instead.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quenmira {

class ScaleChooser {
public:
    enum class State {
        Idle,        // not started
        Running,     // the dialog is open
        Chosen,      // chosen(): the file picked
        Cancelled,   // closed without a choice
        Unavailable, // no dialog program: offer scales_in(user_tunings_folder())
        Failed,      // the dialog could not start or ended in error
    };

    // `program`: the dialog program; empty finds zenity on PATH.
    explicit ScaleChooser(std::filesystem::path program = {});
    ~ScaleChooser(); // ends a dialog still open
    ScaleChooser(const ScaleChooser&) = delete;
    ScaleChooser& operator=(const ScaleChooser&) = delete;

    // Opens the dialog on `folder` (when it exists), showing *.scl files. Running,
    // Unavailable or Failed. A dialog still open is ended first.
    State start(const std::filesystem::path& folder);
    // Never waits: Running until the dialog has closed, then its outcome.
    State poll();
    // Closes an open dialog: Cancelled.
    void cancel();

    State state() const { return state_; }
    const std::filesystem::path& chosen() const { return chosen_; }

private:
    void end_child();
    void read_output();
    void finish(int exit_status, bool status_known);

    std::filesystem::path program_;
    State state_ = State::Idle;
    pid_t child_ = -1;
    int output_ = -1; // the read end of the dialog's standard output
    std::string printed_;
    std::filesystem::path chosen_;
};

// ~/.local/share/quenmira/tunings (the home from HOME, else the user database);
// empty when there is no home.
std::filesystem::path user_tunings_folder();
// The .scl files (any letter case) directly in `folder`, sorted by name; none
// when it does not exist.
std::vector<std::filesystem::path> scales_in(const std::filesystem::path& folder);
// The first executable file `name` in the folders of PATH; empty when none.
std::filesystem::path find_program(const std::string& name);

} // namespace quenmira
