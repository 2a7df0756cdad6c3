#pragma once
// What the editor window tests of both plug-in formats share: the editor's size and
// the points of its layout they point at (scale 1, first built-in preset), a plain
// wait, and the level of what a host renders.
#include <chrono>
#include <cmath>
#include <thread>

namespace quenmira::test {

inline constexpr int editor_width = 924;
inline constexpr int editor_height = 812;
// Centre of the master volume knob.
inline constexpr int volume_knob_x = 826;
inline constexpr int volume_knob_y = 601;

inline void wait_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// RMS of the left channel over `blocks` blocks, each what `next_block()` renders.
template <class NextBlock>
double rms_of_blocks(NextBlock next_block, int blocks) {
    double sum = 0.0;
    long count = 0;
    for (int b = 0; b < blocks; ++b) {
        for (const float s : next_block().left) {
            sum += static_cast<double>(s) * s;
            ++count;
        }
    }
    return std::sqrt(sum / static_cast<double>(count));
}

} // namespace quenmira::test
