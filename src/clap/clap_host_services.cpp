/*
 * Puts editor reports into a ring with one writer and one reader. Both counters only grow, and a
 * report's slot is its counter modulo the capacity.
 */
#include "clap/clap_host_services.hpp"


namespace quenmira::clap {

// The value itself is read from the bank when the report is passed on, so the
// host gets the exact value the editor stored.
void ClapHostServices::automate(int index, float) {
    queue({EditorReport::Kind::Value, static_cast<std::uint32_t>(index)});
}

void ClapHostServices::begin_edit(int index) {
    queue({EditorReport::Kind::GestureBegin, static_cast<std::uint32_t>(index)});
}

void ClapHostServices::end_edit(int index) { queue({EditorReport::Kind::GestureEnd, static_cast<std::uint32_t>(index)}); }

void ClapHostServices::update_display() {
    state_changed_.store(true, std::memory_order_release);
    if (request_callback_) {
        request_callback_();
    }
}

void ClapHostServices::queue(EditorReport report) {
    const std::size_t written = written_.load(std::memory_order_relaxed);
    // The difference is what still waits: 4100 written and 4 read leaves 4096, so this report is
    // dropped. The flush is requested even then, since that empties the ring.
    if (written - read_.load(std::memory_order_acquire) < report_capacity) {
        reports_[written % report_capacity] = report;
        // Stored after the slot is filled; a reader that sees the new count also sees the report.
        written_.store(written + 1, std::memory_order_release);
    }
    if (request_flush_) {
        request_flush_();
    }
}

bool ClapHostServices::peek(EditorReport& report) const {
    const std::size_t read = read_.load(std::memory_order_relaxed);
    if (read == written_.load(std::memory_order_acquire)) {
        return false;
    }
    report = reports_[read % report_capacity];
    return true;
}

void ClapHostServices::pop() { read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

} // namespace quenmira::clap
