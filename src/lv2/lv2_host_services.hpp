#pragma once
// The host services of an LV2 instance. The tempo comes from the time:Position
// events run() reads. What the editor reports (values, gestures, a new preset)
// is queued for the UI, which passes it to the host on the host's UI thread:
// the editor runs on a thread of its own, and LV2 lets a UI call the host only
// from the UI thread. The queue takes a mutex; tempo() takes none.
//
// The host owns the control ports, so a value the editor stores in the bank
// comes back to run() as a port change once the host has taken the UI's write.
// The port value expected back is noted here, so that run() leaves the exact
// value the editor stored instead of writing the port's float over it.
#include "host_services/host_services.hpp"
#include "host_services/host_tempo.hpp"
#include "parameters/parameter_catalogue.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quenmira::lv2 {

// One thing the editor told the host, for the UI's write and touch functions.
struct EditorReport {
    enum class Kind : std::uint8_t { Value, GestureBegin, GestureEnd, PresetChanged };
    Kind kind = Kind::Value;
    std::uint32_t port = 0;  // the LV2 port, not the parameter index
    float port_value = 0.0f; // Value: the new port value

    friend bool operator==(const EditorReport&, const EditorReport&) = default;
};

class Lv2HostServices final : public HostServices {
public:
    // Values beyond this many unread reports are dropped (a host that never
    // calls the UI's idle); gestures and preset changes are always kept.
    static constexpr std::size_t report_limit = 4096;

    Lv2HostServices();

    // Audio thread: the tempo of the last time:Position with a usable one.
    double tempo() override { return tempo_.get(); }
    // Tempos that are not finite or not above 0 are ignored.
    void set_tempo(double beats_per_minute) { tempo_.set(beats_per_minute); }

    // Editor thread.
    void automate(int index, float value) override;
    void begin_edit(int index) override;
    void end_edit(int index) override;
    // Also raises the flag that run() turns into a state:StateChanged notification:
    // a program chosen or a setting changed in the editor is part of the state.
    void update_display() override;

    // run(): whether the state changed since the last call.
    bool take_state_changed() { return state_changed_.exchange(false, std::memory_order_acquire); }

    // The bank already holds the sync value shown by this port value of parameter
    // `index`'s port (any thread).
    void expect_port_value(std::size_t index, float port_value);
    // run(): whether the new value of parameter `index`'s port is the one
    // expected; consumes the expectation.
    bool take_expected_port_value(std::size_t index, float port_value);

    // The UI: reports are queued only while a UI is connected.
    void connect_ui();
    void disconnect_ui();
    // Moves the queued reports into `reports` (cleared first), in the order made.
    void take_reports(std::vector<EditorReport>& reports);

private:
    void queue(const EditorReport& report);

    HostTempo tempo_;
    std::atomic<bool> state_changed_{false};
    std::array<std::atomic<float>, parameter_count> expected_;
    std::mutex mutex_;
    int connected_uis_ = 0;
    std::vector<EditorReport> reports_;
};

} // namespace quenmira::lv2
