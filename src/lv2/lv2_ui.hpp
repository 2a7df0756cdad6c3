#pragma once
// The LV2 editor: the shared editor opened inside the host's window (ui:parent),
// on the instance's own bank (instance-access). What the editor reports reaches
// the host on the UI thread, in idle() and, for what is still due when the UI
// goes (an open gesture's touch), in cleanup: value changes through the write function
// on the control ports, gestures through ui:touch when the host offers it, and a
// preset chosen in the editor as writes of every port that now shows another value.
#include "gui/gui.hpp"
#include "lv2/lv2_host_services.hpp"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quenmira {
struct SyncState;
}

namespace quenmira::lv2 {

class Lv2Plugin;

class Lv2Ui {
public:
    // Null when the host gives no parent window or no instance, or the window
    // cannot open.
    static std::unique_ptr<Lv2Ui> create(LV2UI_Write_Function write, LV2UI_Controller controller,
                                         const LV2_Feature* const* features);
    ~Lv2Ui();
    Lv2Ui(const Lv2Ui&) = delete;
    Lv2Ui& operator=(const Lv2Ui&) = delete;

    // The editor's X11 window.
    LV2UI_Widget widget() const;
    // The host tells the UI a control port's value (float protocol only).
    void port_event(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    // ui:idleInterface: passes the editor's reports on; 1 once the window is gone.
    int idle();

private:
    Lv2Ui(Lv2Plugin& plugin, LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch);

    // Passes the editor's reports on and shows a preset chosen in the editor.
    void catch_up();
    void pass_reports();
    // Writes the control port of parameter `index`.
    void write_port(std::size_t index, float value);
    void show_current_preset();

    std::shared_ptr<SyncState> sync_;
    Lv2HostServices& host_;
    Gui gui_;
    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    const LV2UI_Touch* touch_;
    std::array<float, parameter_count> port_values_; // by parameter, as the host last showed them; NaN unknown
    std::vector<EditorReport> reports_;
    std::size_t shown_preset_;
};

} // namespace quenmira::lv2
