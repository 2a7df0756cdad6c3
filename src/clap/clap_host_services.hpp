#pragma once
// The host services of a CLAP instance. The tempo comes from the transport that
// process() is given. What the editor reports (values, gestures) waits in a
// lock-free queue until process() or params.flush() passes it to the host as
// output events: CLAP lets nothing reach the host from the editor's thread but a
// request to flush, which is made after each report. A changed program or
// instance setting raises a flag the main thread turns into mark_dirty.
#include "host_services/host_services.hpp"
#include "host_services/host_tempo.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace quenmira::clap {

struct EditorReport {
    enum class Kind : std::uint8_t { Value, GestureBegin, GestureEnd };
    Kind kind = Kind::Value;
    std::uint32_t index = 0; // the parameter
};

class ClapHostServices final : public HostServices {
public:
    // Reports beyond this many unread are dropped (a host that never flushes).
    static constexpr std::size_t report_capacity = 4096;

    double tempo() override { return tempo_.get(); }
    // Tempos that are not finite or not above 0 are ignored.
    void set_tempo(double beats_per_minute) { tempo_.set(beats_per_minute); }

    // The editor's thread (or the host's, closing the editor): one producer.
    void automate(int index, float value) override;
    void begin_edit(int index) override;
    void end_edit(int index) override;
    void update_display() override;

    // Called after each report: asks the host to flush (any thread but audio).
    void set_flush_request(std::function<void()> request) { request_flush_ = std::move(request); }
    // Called when the state changed beside the parameters: asks for the main thread.
    void set_callback_request(std::function<void()> request) { request_callback_ = std::move(request); }

    // process() or flush(): one consumer. The oldest report, if any; pop() drops it.
    bool peek(EditorReport& report) const;
    void pop();
    // Main thread: whether the state changed since the last call.
    bool take_state_changed() { return state_changed_.exchange(false, std::memory_order_acquire); }

private:
    void queue(EditorReport report);

    HostTempo tempo_;
    std::array<EditorReport, report_capacity> reports_{};
    std::atomic<std::size_t> written_{0}; // reports queued since creation
    std::atomic<std::size_t> read_{0};    // reports taken since creation
    std::atomic<bool> state_changed_{false};
    std::function<void()> request_flush_;
    std::function<void()> request_callback_;
};

} // namespace quenmira::clap
