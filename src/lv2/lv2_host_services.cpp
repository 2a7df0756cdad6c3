/*
 * Editor calls leave here by two routes: atomics that run() reads without locking, and a
 * mutex-guarded queue that the UI empties. A changed value takes both, as an expected port value
 * for run() and as a report for the host.
 */
#include "lv2/lv2_host_services.hpp"

#include "lv2/parameter_ports.hpp"
#include "lv2/plugin_identity.hpp"

#include <limits>

namespace quenmira::lv2 {

namespace {

// NaN equals nothing, itself included, so an empty slot matches no port value.
constexpr float nothing_expected = std::numeric_limits<float>::quiet_NaN();

// Whether the editor passes the index of a parameter, which has a port.
bool valid_port(int index) { return index >= 0 && static_cast<std::size_t>(index) < parameter_count; }

} // namespace

Lv2HostServices::Lv2HostServices() {
    for (std::atomic<float>& expected : expected_) {
        expected.store(nothing_expected, std::memory_order_relaxed);
    }
}

void Lv2HostServices::automate(int index, float value) {
    if (!valid_port(index)) {
        return;
    }
    const auto parameter = static_cast<std::size_t>(index);
    const float port_value = port_value_from_sync(parameter, static_cast<double>(value));
    // Noted before the report is queued: otherwise the host's write could reach run() first and be
    // stored over the editor's exact value.
    expect_port_value(parameter, port_value);
    queue({EditorReport::Kind::Value, control_port(parameter), port_value});
}

void Lv2HostServices::begin_edit(int index) {
    if (valid_port(index)) {
        queue({EditorReport::Kind::GestureBegin, control_port(static_cast<std::size_t>(index))});
    }
}

void Lv2HostServices::end_edit(int index) {
    if (valid_port(index)) {
        queue({EditorReport::Kind::GestureEnd, control_port(static_cast<std::size_t>(index))});
    }
}

void Lv2HostServices::update_display() {
    // The release pairs with the acquire in take_state_changed(). The flag is raised even with no
    // UI connected, when queue() drops the report.
    state_changed_.store(true, std::memory_order_release);
    queue({EditorReport::Kind::PresetChanged});
}

void Lv2HostServices::expect_port_value(std::size_t index, float port_value) {
    if (index < expected_.size()) {
        expected_[index].store(port_value, std::memory_order_relaxed);
    }
}

// The exchange empties the slot on a mismatch too: with 0.5 expected, a port at 0.3 answers false,
// and a later 0.5 counts as a host write.
bool Lv2HostServices::take_expected_port_value(std::size_t index, float port_value) {
    return index < expected_.size() &&
           expected_[index].exchange(nothing_expected, std::memory_order_relaxed) == port_value;
}

void Lv2HostServices::connect_ui() {
    const std::lock_guard lock(mutex_);
    ++connected_uis_;
}

void Lv2HostServices::disconnect_ui() {
    const std::lock_guard lock(mutex_);
    // Reports left unread by the last UI are not passed on by the next one.
    if (--connected_uis_ == 0) {
        reports_.clear();
    }
}

void Lv2HostServices::take_reports(std::vector<EditorReport>& reports) {
    reports.clear();
    const std::lock_guard lock(mutex_);
    reports.swap(reports_);
}

void Lv2HostServices::queue(const EditorReport& report) {
    const std::lock_guard lock(mutex_);
    if (connected_uis_ == 0) {
        return;
    }
    // Only values are dropped at the limit; losing a GestureEnd would leave the host with an open
    // gesture.
    if (report.kind == EditorReport::Kind::Value && reports_.size() >= report_limit) {
        return;
    }
    reports_.push_back(report);
}

} // namespace quenmira::lv2
