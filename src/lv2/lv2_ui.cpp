/*
 * Connects one open editor window to the host that embeds it. Traffic runs two ways: the host's
 * port values come in through port_event() and are only remembered, while the editor's reports
 * wait in the host services until idle() or the destructor passes them on through catch_up(). The
 * array of remembered port values joins both directions, as a preset change is written only to
 * ports whose remembered value differs. An instance comes from create(), which hands it out only
 * once its window is open.
 */
#include "lv2/lv2_ui.hpp"

#include "lv2/lv2_plugin.hpp"
#include "lv2/parameter_ports.hpp"
#include "lv2/plugin_identity.hpp"
#include "preset_bank/sync_state.hpp"

#include <lv2/core/lv2_util.h>
#include <lv2/instance-access/instance-access.h>

#include <cstring>
#include <limits>
#include <optional>

namespace quenmira::lv2 {

namespace {

// In LV2's UI interface, format 0 means the buffer is one plain float and no atom.
constexpr std::uint32_t float_protocol = 0;

} // namespace

std::unique_ptr<Lv2Ui> Lv2Ui::create(LV2UI_Write_Function write, LV2UI_Controller controller,
                                     const LV2_Feature* const* features) {
    void* parent = lv2_features_data(features, LV2_UI__parent);
    auto* plugin = static_cast<Lv2Plugin*>(lv2_features_data(features, LV2_INSTANCE_ACCESS_URI));
    if (parent == nullptr || plugin == nullptr || write == nullptr) {
        return nullptr;
    }
    // May be null: the host need not offer touch, and gesture reports are then dropped in
    // pass_reports().
    const auto* touch = static_cast<const LV2UI_Touch*>(lv2_features_data(features, LV2_UI__touch));
    std::unique_ptr<Lv2Ui> ui(new Lv2Ui(*plugin, write, controller, touch));
    // On failure the unique_ptr runs the destructor, so the constructor's connect_ui() is still
    // paired with disconnect_ui().
    if (!ui->gui_.open(parent)) {
        return nullptr;
    }
    if (const auto* resize = static_cast<const LV2UI_Resize*>(lv2_features_data(features, LV2_UI__resize))) {
        const toolkit::PixelSize size = ui->gui_.size_in_pixels();
        resize->ui_resize(resize->handle, size.width, size.height);
    }
    return ui;
}

Lv2Ui::Lv2Ui(Lv2Plugin& plugin, LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch)
    : sync_(plugin.shared_sync()),
      host_(plugin.host_services()),
      gui_(sync_),
      write_(write),
      controller_(controller),
      touch_(touch),
      shown_preset_(sync_->program()) {
    // NaN is unequal to every number, so a port the host has not reported yet counts as different
    // and is written at the next preset change.
    port_values_.fill(std::numeric_limits<float>::quiet_NaN());
    host_.connect_ui();
}

// cleanup: the editor thread ends, and what it still owed the host (a drag's
// last value, the release of its touch) is passed on here, on the host's
// thread, as nothing may reach the host from the UI after cleanup.
Lv2Ui::~Lv2Ui() {
    gui_.close();
    catch_up();
    host_.disconnect_ui();
}

LV2UI_Widget Lv2Ui::widget() const {
    // An X11 UI hands its window to the host as a number in the widget pointer; it is never
    // dereferenced here.
    return reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(gui_.window_id()));
}

void Lv2Ui::port_event(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
    // With 87 first parameters, port 91 gives parameter 91 - 4 = 87, while port 87, the left
    // output, gives none and is ignored.
    const std::optional<std::size_t> index = parameter_of_port(port);
    if (index && format == float_protocol && size == sizeof(float) && buffer != nullptr) {
        std::memcpy(&port_values_[*index], buffer, sizeof(float));
    }
}

int Lv2Ui::idle() {
    catch_up();
    // A nonzero answer tells the host that the UI has closed.
    return gui_.is_open() ? 0 : 1;
}

void Lv2Ui::catch_up() {
    pass_reports();
    // Catches a program change that came without a report. After a PresetChanged report the two
    // numbers agree already, so the ports are not compared twice.
    if (sync_->program() != shown_preset_) {
        show_current_preset();
    }
}

void Lv2Ui::pass_reports() {
    // Reports go out in the order they were taken, so a gesture's begin that precedes its values
    // here also reaches the host before them.
    host_.take_reports(reports_);
    for (const EditorReport& report : reports_) {
        switch (report.kind) {
        case EditorReport::Kind::Value:
            if (const std::optional<std::size_t> index = parameter_of_port(report.port)) {
                write_port(*index, report.port_value);
            }
            break;
        case EditorReport::Kind::GestureBegin:
        case EditorReport::Kind::GestureEnd:
            if (touch_ != nullptr) {
                touch_->touch(touch_->handle, report.port, report.kind == EditorReport::Kind::GestureBegin);
            }
            break;
        // Compares the ports even if the program number is the same as before.
        case EditorReport::Kind::PresetChanged: show_current_preset(); break;
        }
    }
}

void Lv2Ui::write_port(std::size_t index, float value) {
    // Remembered before the host is called, so the next comparison sees this value as shown and
    // does not write it again.
    port_values_[index] = value;
    write_(controller_, control_port(index), sizeof(float), float_protocol, &value);
}

// The host's ports follow a preset chosen in the editor: each port that shows
// another value is written, and run() knows the bank holds it already.
void Lv2Ui::show_current_preset() {
    // Noted before the values are read: if the program changes during the loop, the next
    // catch_up() sees the difference and runs again.
    shown_preset_ = sync_->program();
    for (std::size_t index = 0; index < port_values_.size(); ++index) {
        const float value = port_value_from_sync(index, sync_->get_parameter(index));
        if (value != port_values_[index]) {
            // Announced before the write, so the expectation is in place when the host delivers
            // the value to the port.
            host_.expect_port_value(index, value);
            write_port(index, value);
        }
    }
}

} // namespace quenmira::lv2
