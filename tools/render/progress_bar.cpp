/*
 * Redraws one terminal line in place with a carriage return and the erase-to-end-of-line sequence,
 * with drawn_ recording whether there is a line to remove.
 */
#include "progress_bar.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace quenmira::render {

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

ProgressBar::ProgressBar(bool enabled) : enabled_(enabled) {}

void ProgressBar::clear() {
    if (!drawn_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

void ProgressBar::update(double fraction, double speed) {
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw and a finished fraction bypass the limit, so the bar appears at once and can
    // reach 100%.
    if (drawn_ && fraction < 1.0 && now - last_draw_ < std::chrono::milliseconds(100))
        return;
    last_draw_ = now;
    drawn_ = true;

    constexpr int width = 30;
    // Clamped so that neither string length goes negative; 0.5 gives 15 of each character.
    const int filled = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * width);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(width - filled), '.');
    std::fprintf(stderr, "\r[%s] %3d%%  %.1fx real time\033[K", bar.c_str(), static_cast<int>(fraction * 100.0),
                 speed);
    std::fflush(stderr);
}

} // namespace quenmira::render
