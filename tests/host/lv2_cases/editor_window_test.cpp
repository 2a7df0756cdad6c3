// The editor as an LV2 UI, found through lilv and opened in a window the test
// host made, on a real X server; a knob dragged with real pointer events reaches
// the host's control port through the UI's write function, and the sound.
#include "host/editor_layout.hpp"
#include "host/lv2_cases/lv2_fixture.hpp"
#include "host/x11_parent_window.hpp"

#include "lv2/parameter_ports.hpp"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using namespace quenmira;
using namespace quenmira::test;

namespace {

class Lv2EditorWindow : public LoadedLv2Plugin {
protected:
    void SetUp() override {
        LoadedLv2Plugin::SetUp();
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server (test.sh starts Xvfb)";
        parent_ = std::make_unique<X11ParentWindow>(editor_width, editor_height);
        if (!parent_->available())
            GTEST_SKIP() << "cannot connect to the X server";
    }
    void TearDown() override {
        lv2_.close_ui();
        parent_.reset();
        LoadedLv2Plugin::TearDown();
    }

    // Idle calls on this thread, as the host's UI loop makes them.
    void idle_for(int ms) {
        for (int waited = 0; waited < ms; waited += 10) {
            lv2_.ui_idle();
            wait_ms(10);
        }
    }

    std::unique_ptr<X11ParentWindow> parent_;
};

} // namespace

TEST_F(Lv2EditorWindow, OpensInTheHostsWindowAtItsRealSize) {
    ASSERT_TRUE(lv2_.open_ui(parent_->xid())) << lv2_.error();
    ASSERT_TRUE(parent_->wait_for_children(1, 3000));
    EXPECT_EQ(parent_->children().front(), lv2_.ui_window()) << "the widget is the editor's child window";
    ASSERT_TRUE(lv2_.ui_size().has_value()) << "ui:resize is told the size";
    EXPECT_EQ(*lv2_.ui_size(), std::make_pair(editor_width, editor_height)) << "at the X server's scale of 1";
    EXPECT_EQ(lv2_.ui_idle(), 0);
    idle_for(300);
    EXPECT_TRUE(save_screenshot(parent_->xid(), artifacts_directory() + "/lv2_editor_window.png"));

    lv2_.close_ui();
    EXPECT_TRUE(parent_->children().empty()) << "cleanup destroys the window before it returns";
}

TEST_F(Lv2EditorWindow, AKnobDragReachesTheControlPortAndTheSound) {
    lv2_.send_midi(0, 0x90, 69, 127);
    const double quiet = rms_of_blocks([&] { return lv2_.run(512); }, 30);
    ASSERT_GT(quiet, 0.0);

    ASSERT_TRUE(lv2_.open_ui(parent_->xid())) << lv2_.error();
    ASSERT_TRUE(parent_->wait_for_children(1, 3000));
    idle_for(300);
    const std::string window = std::to_string(parent_->xid());
    const std::string at_knob = std::to_string(volume_knob_x) + " " + std::to_string(volume_knob_y);
    const std::string above = std::to_string(volume_knob_x) + " " + std::to_string(volume_knob_y - 60);
    ASSERT_EQ(run_command("xdotool mousemove --window " + window + " " + at_knob + " mousedown 1 sleep 0.05 " +
                          "mousemove --window " + window + " " + above + " sleep 0.05 mouseup 1"),
              0);
    // The editor thread may lag behind the pointer on a loaded machine: idle on
    // until the writes have come and then stopped coming.
    EXPECT_TRUE(wait_for([&] {
        lv2_.ui_idle();
        return !lv2_.ui_writes().empty();
    }));
    for (std::size_t count = 0; count != lv2_.ui_writes().size();) {
        count = lv2_.ui_writes().size();
        idle_for(200);
    }

    const std::vector<PortWrite> writes = lv2_.ui_writes();
    ASSERT_FALSE(writes.empty()) << "the host hears of the drag through the write function";
    for (const PortWrite& write : writes)
        EXPECT_EQ(write.port, 0u) << "only the master volume port";
    EXPECT_GT(writes.back().value, 0.0f) << "dragging up raises the master volume above 0 dB";
    EXPECT_EQ(lv2_.control(0), writes.back().value);
    // One gesture: the host's touch automation sees it grabbed and released.
    const std::vector<PortTouch> touches = lv2_.ui_touches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_TRUE(touches[0].port == 0 && touches[0].grabbed);
    EXPECT_TRUE(touches[1].port == 0 && !touches[1].grabbed);

    rms_of_blocks([&] { return lv2_.run(512); }, 4); // the glide to the new volume takes 512 samples
    const double loud = rms_of_blocks([&] { return lv2_.run(512); }, 30);
    EXPECT_GT(loud, quiet * 1.2) << "the new volume is heard";
    EXPECT_TRUE(save_screenshot(parent_->xid(), artifacts_directory() + "/lv2_editor_after_drag.png"));
}

TEST_F(Lv2EditorWindow, IdleSaysClosedOnceTheHostDestroysItsWindow) {
    ASSERT_TRUE(lv2_.open_ui(parent_->xid())) << lv2_.error();
    ASSERT_TRUE(parent_->wait_for_children(1, 3000));
    parent_->destroy();
    EXPECT_TRUE(wait_for([&] { return lv2_.ui_idle() == 1; }));
}
