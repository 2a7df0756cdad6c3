#pragma once
// A one-line progress bar on stderr, redrawn at most ten times a second, shown only
// when stderr is a terminal.
#include <chrono>

namespace quenmira::render {

class ProgressBar {
public:
    explicit ProgressBar(bool enabled);
    ~ProgressBar() { clear(); }

    void update(double fraction, double speed);
    void clear(); // removes the bar, if one was drawn

private:
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_draw_{};
};

bool stderr_is_terminal();

} // namespace quenmira::render
