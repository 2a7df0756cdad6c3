// The LV2 editor's glue on a real X server, driven from inside: what the editor
// reports on its own thread reaches the host on the UI thread at idle, gestures
// as ui:touch around their writes, and a preset chosen in the editor as writes of
// the ports that now show other values, which run() then leaves as the bank has them.
#include "lv2_instance.hpp"

#include "host/editor_layout.hpp"
#include "host/x11_parent_window.hpp"
#include "lv2/parameter_ports.hpp"

#include <gtest/gtest.h>

#include <lv2/instance-access/instance-access.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

using namespace quenmira;
using namespace quenmira::test;

namespace {

// One line per host call, in the order made: "touch 5 on", "write 5 4".
struct RecordingHost {
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads; // the thread of each call
    void record(std::string call) {
        calls.push_back(std::move(call));
        threads.push_back(std::this_thread::get_id());
    }
    LV2UI_Touch touch{this, [](LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed) {
                          static_cast<RecordingHost*>(handle)->record("touch " + std::to_string(port) +
                                                                      (grabbed ? " on" : " off"));
                      }};
    static void write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                      const void* buffer) {
        float value = 0.0f;
        if (protocol == 0 && size == sizeof value)
            std::memcpy(&value, buffer, sizeof value);
        char text[64];
        std::snprintf(text, sizeof text, "write %u %g", port, static_cast<double>(value));
        static_cast<RecordingHost*>(controller)->record(text);
    }
};

class Lv2UiWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server (test.sh starts Xvfb)";
        parent_ = std::make_unique<X11ParentWindow>(924, 812);
        if (!parent_->available())
            GTEST_SKIP() << "cannot connect to the X server";
    }
    void TearDown() override {
        if (ui_ != nullptr)
            lv2::ui_descriptor.cleanup(ui_);
    }

    void open_ui(bool offer_touch) {
        const LV2_Feature parent{LV2_UI__parent, parent_->as_parent_pointer()};
        const LV2_Feature instance{LV2_INSTANCE_ACCESS_URI, instance_.handle()};
        const LV2_Feature touch{LV2_UI__touch, &host_.touch};
        const LV2_Feature* features[] = {&parent, &instance, offer_touch ? &touch : nullptr, nullptr};
        LV2UI_Widget widget = nullptr;
        ui_ = lv2::ui_descriptor.instantiate(&lv2::ui_descriptor, lv2::plugin_uri, "", &RecordingHost::write, &host_,
                                             &widget, features);
        ASSERT_NE(ui_, nullptr);
        // As hosts do, the UI first hears every port's value.
        for (std::size_t index = 0; index < lv2::control_port_count; ++index)
            lv2::ui_descriptor.port_event(ui_, lv2::control_port(index), sizeof(float), 0, &instance_.control(index));
    }
    int idle() {
        const auto* interface =
            static_cast<const LV2UI_Idle_Interface*>(lv2::ui_descriptor.extension_data(LV2_UI__idleInterface));
        return interface->idle(ui_);
    }
    // The editor's calls, made on a thread of their own as the editor makes them.
    template <class Calls>
    void from_editor_thread(Calls calls) {
        std::thread editor(calls);
        editor.join();
    }

    std::unique_ptr<X11ParentWindow> parent_;
    Lv2Instance instance_;
    RecordingHost host_;
    LV2UI_Handle ui_ = nullptr;
};

} // namespace

TEST_F(Lv2UiWindow, AGestureReachesTheHostAsTouchAroundItsWrites) {
    open_ui(true);
    lv2::Lv2HostServices& services = instance_.plugin().host_services();
    from_editor_thread([&] {
        services.begin_edit(5);
        services.automate(5, 0.5f);  // Op. 1 mod index 4
        services.automate(5, 0.75f); // 38.75
        services.end_edit(5);
    });
    EXPECT_TRUE(host_.calls.empty()) << "nothing reaches the host outside the UI thread's idle";
    EXPECT_EQ(idle(), 0);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"touch 5 on", "write 5 4", "write 5 38.75", "touch 5 off"}));
}

TEST_F(Lv2UiWindow, WithoutTouchTheWritesStillReachTheHost) {
    open_ui(false);
    lv2::Lv2HostServices& services = instance_.plugin().host_services();
    from_editor_thread([&] {
        services.begin_edit(65);
        services.automate(65, 0.75f);
        services.end_edit(65);
    });
    idle();
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"write 65 1"}));
}

// Preset 2 differs from preset 1 in one value, 0.35, which no float's double is:
// choosing it writes that one port, and run() keeps the bank's exact value.
TEST_F(Lv2UiWindow, APresetChosenInTheEditorWritesThePortsThatChange) {
    PresetBank& bank = instance_.sync().bank;
    bank.select_preset(1);
    bank.set_parameter_from_host(15, 0.35);
    bank.select_preset(0);
    instance_.run(64);
    open_ui(true);

    bank.select_preset(1); // as the editor's preset list does
    idle();
    ASSERT_EQ(host_.calls, (std::vector<std::string>{"write 15 0.7"}));
    instance_.control(15) = 0.7f; // the host takes the write
    instance_.run(64);
    EXPECT_EQ(bank.current_preset().parameters[15].value.get(), 0.35);

    instance_.control(15) = 0.5f; // and then a host change is a change
    instance_.run(64);
    EXPECT_EQ(bank.current_preset().parameters[15].value.get(), 0.25);
}

// The ports of the parameters after the first ones follow the outputs and the
// event input: the editor's preset writes them at their own index, and the host's
// port event of such a port is that parameter's.
TEST_F(Lv2UiWindow, APresetChosenInTheEditorWritesALaterParametersOwnPort) {
    const std::size_t release_range = *operator_parameter_index(3, OperatorRow::ReleaseRange); // 124, port 128
    const std::size_t lfo_4_delay = lfo_parameter_index(3, LfoRow::Delay);                    // 150, the last port
    PresetBank& bank = instance_.sync().bank;
    bank.select_preset(1);
    bank.set_parameter_from_host(release_range, 1.0);
    bank.set_parameter_from_host(lfo_4_delay, 0.25);
    bank.select_preset(0);
    instance_.run(64);
    open_ui(true);

    bank.select_preset(1);
    idle();
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"write 128 1", "write 154 2.5"})) << "2.5 s of delay";
    instance_.control(release_range) = 1.0f;
    instance_.control(lfo_4_delay) = 2.5f; // the host takes both writes
    instance_.run(64);
    EXPECT_EQ(bank.current_preset().parameters[release_range].value.get(), 1.0);
    EXPECT_EQ(bank.current_preset().parameters[lfo_4_delay].value.get(), 0.25);
    instance_.control(release_range) = 0.0f; // the host moves the port back to x1 and tells the UI
    lv2::ui_descriptor.port_event(ui_, lv2::control_port(release_range), sizeof(float), 0,
                                  &instance_.control(release_range));
    instance_.run(64);
    EXPECT_EQ(bank.current_preset().parameters[release_range].value.get(), 0.0);

    host_.calls.clear();
    bank.select_preset(0); // the host already shows x1 there; the delay goes back to 0 s
    idle();
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"write 154 0"}));
}

// The host cleans the UI up during a knob drag: the touch the drag holds is
// released inside cleanup, on the host's thread, and no call comes after it.
TEST_F(Lv2UiWindow, CleanupMidDragReleasesTheTouchOnTheHostsThread) {
    open_ui(true);
    const auto editor_window = [&] {
        const auto children = parent_->children();
        return children.empty() ? 0u : children.front();
    };
    // Operator 1's release handle, white once the first frame is on screen.
    ASSERT_TRUE(wait_for([&] {
        return editor_window() != 0 && (parent_->pixel(editor_window(), 636, 483) & 0xFF) > 200;
    })) << "the editor's first frame";
    const std::string at =
        "mousemove --window " + std::to_string(parent_->xid()) + " " + std::to_string(volume_knob_x) + " ";
    ASSERT_EQ(run_command("xdotool " + at + std::to_string(volume_knob_y) + " mousedown 1 sleep 0.05 " + at +
                          std::to_string(volume_knob_y - 10) + " sleep 0.05 " + at +
                          std::to_string(volume_knob_y - 20)),
              0);
    const auto has = [&](const char* call) {
        return std::find(host_.calls.begin(), host_.calls.end(), call) != host_.calls.end();
    };
    ASSERT_TRUE(wait_for(
        [&] {
            idle();
            return has("touch 0 on");
        },
        std::chrono::milliseconds(3000)))
        << "the drag reached the host";
    const std::size_t before_cleanup = host_.calls.size();
    lv2::ui_descriptor.cleanup(ui_);
    ui_ = nullptr;
    const std::vector<std::string> at_cleanup = host_.calls;
    run_command("xdotool mouseup 1");
    wait_ms(100);

    EXPECT_EQ(host_.calls, at_cleanup) << "nothing after cleanup";
    ASSERT_GT(at_cleanup.size(), before_cleanup) << "cleanup released nothing";
    EXPECT_EQ(at_cleanup.back(), "touch 0 off");
    for (std::size_t i = before_cleanup; i < at_cleanup.size(); ++i)
        EXPECT_EQ(host_.threads[i], std::this_thread::get_id()) << at_cleanup[i];
    const auto last_write = std::find_if(at_cleanup.rbegin(), at_cleanup.rend(),
                                         [](const std::string& call) { return call.rfind("write 0 ", 0) == 0; });
    ASSERT_NE(last_write, at_cleanup.rend());
    char expected[64];
    std::snprintf(expected, sizeof expected, "write 0 %g",
                  static_cast<double>(lv2::port_value_from_sync(
                      0, instance_.sync().bank.current_preset().parameters[0].value.get())));
    EXPECT_EQ(*last_write, expected) << "the host's port holds the value the bank has";
}

// A knob of the second view dragged with the pointer (a modulation slot's
// amount): the host hears ui:touch on its port around the writes, at idle.
TEST_F(Lv2UiWindow, ASecondViewDragTouchesItsPortAroundTheWrites) {
    open_ui(true);
    const auto editor_window = [&] {
        const auto children = parent_->children();
        return children.empty() ? 0u : children.front();
    };
    const auto grey_at = [&](int x, int y) { return parent_->pixel(editor_window(), x, y) & 0xFF; };
    ASSERT_TRUE(wait_for([&] { return editor_window() != 0 && grey_at(636, 483) > 200; })) << "the first frame";
    const std::string window = "mousemove --window " + std::to_string(parent_->xid()) + " ";
    const auto at = [&](int x, int y) { return window + std::to_string(x) + " " + std::to_string(y) + " "; };
    ASSERT_EQ(run_command("xdotool " + at(view_tab_x, view_tab_y) + "sleep 0.05 click 1"), 0);
    // The tuning spot's grey frame, where the first view shows white.
    ASSERT_TRUE(wait_for([&] { return grey_at(686, 353) > 195 && grey_at(686, 353) < 215; }))
        << "the second view";
    std::string moves;
    for (int dy = 5; dy <= 20; dy += 5)
        moves += at(slot_amount_x, slot_amount_y - dy) + "sleep 0.02 ";
    ASSERT_EQ(run_command("xdotool " + at(slot_amount_x, slot_amount_y) + "sleep 0.05 mousedown 1 sleep 0.05 " +
                          moves + "mouseup 1"),
              0);
    const std::size_t amount = slot_parameter_index(0, SlotRow::Amount);
    const std::string port = std::to_string(lv2::control_port(amount));
    const auto has = [&](const std::string& call) {
        return std::find(host_.calls.begin(), host_.calls.end(), call) != host_.calls.end();
    };
    ASSERT_TRUE(wait_for(
        [&] {
            idle();
            return has("touch " + port + " off");
        },
        std::chrono::milliseconds(3000)))
        << "the drag's end reached the host";
    ASSERT_GE(host_.calls.size(), 3u);
    EXPECT_EQ(host_.calls.front(), "touch " + port + " on");
    EXPECT_EQ(host_.calls.back(), "touch " + port + " off");
    for (std::size_t i = 1; i + 1 < host_.calls.size(); ++i)
        EXPECT_EQ(host_.calls[i].rfind("write " + port + " ", 0), 0u) << host_.calls[i];
    EXPECT_GT(instance_.sync().bank.current_preset().parameters[amount].value.get(), 0.5);
}
