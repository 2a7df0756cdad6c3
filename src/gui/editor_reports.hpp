#pragma once
// The editor's reports (automate, gesture begin and end, display update) on
// their way to the host. While the editor runs they pass straight on, from the
// editor thread. From the moment the host starts closing the editor they are
// held instead: the host waits in its close call for the editor thread, and a
// host that hands callbacks over to that very thread would never answer one.
// Once the editor thread has stopped, the host's own thread sends what was
// held, in the order made, before its close call returns.
#include <mutex>
#include <vector>

#include "host_services/host_services.hpp"

namespace quenmira {

class EditorReports final : public HostServices {
public:
    explicit EditorReports(HostServices& host) : host_(host) {}

    double tempo() override { return host_.tempo(); }

    // Editor thread.
    void automate(int index, float value) override;
    void begin_edit(int index) override;
    void end_edit(int index) override;
    void update_display() override;

    // Host thread, before it stops the editor thread.
    void hold();
    // Host thread, once the editor thread has stopped: sends the held reports
    // and passes reports straight on again.
    void send_held();

private:
    struct Report {
        enum class Kind { Automate, BeginEdit, EndEdit, UpdateDisplay };
        Kind kind;
        int index = 0;
        float value = 0.0f;
    };

    void report(const Report& report);
    // Held: an automate replaces the one held for its parameter since that
    // parameter's last gesture mark, so the host hears the last value once.
    void keep(const Report& report);
    void send(const Report& report);

    HostServices& host_;
    std::mutex mutex_;
    bool held_ = false;
    std::vector<Report> reports_;
};

} // namespace quenmira
