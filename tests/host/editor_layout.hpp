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

// The header's tab to the second view, and there modulation slot 1: its source
// list and, once open, the list's MOD WHEEL (its fourth entry; the list opens
// above the box), its target list and, once open, LFO 1 AMOUNT (the fifth
// column's fourth entry), and its amount knob. tests/gui checks them against
// the editor's layout.
inline constexpr int view_tab_x = 652;
inline constexpr int view_tab_y = 49;
inline constexpr int slot_source_x = 112;
inline constexpr int slot_source_y = 580;
inline constexpr int mod_wheel_entry_x = 112;
inline constexpr int mod_wheel_entry_y = 363;
inline constexpr int slot_target_x = 293;
inline constexpr int slot_target_y = 580;
inline constexpr int lfo1_amount_entry_x = 711;
inline constexpr int lfo1_amount_entry_y = 677;
inline constexpr int slot_amount_x = 406;
inline constexpr int slot_amount_y = 580;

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
