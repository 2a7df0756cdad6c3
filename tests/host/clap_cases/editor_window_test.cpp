// The editor embedded through clap.gui in a real X11 window of the test host,
// driven with real pointer events (xdotool): what it changes reaches the host as
// output events of flush and process, never as calls from the editor's thread.
#include "clap_fixture.hpp"

#include "host/editor_layout.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "host/x11_parent_window.hpp"
#include "support/child_process.hpp"

#include <cmath>
#include <regex>

namespace quenmira::test {
namespace {

class ClapEditorWindow : public ClapPluginTest {
protected:
    void SetUp() override {
        ClapPluginTest::SetUp();
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server (test.sh starts Xvfb)";
        parent_ = std::make_unique<X11ParentWindow>(editor_width, editor_height);
        if (!parent_->available())
            GTEST_SKIP() << "cannot connect to the X server";
        gui_ = host_.extension<clap_plugin_gui>(CLAP_EXT_GUI);
        ASSERT_NE(gui_, nullptr);
    }
    void TearDown() override {
        if (gui_ != nullptr)
            gui_->destroy(&host_.plugin());
        parent_.reset();
        ClapPluginTest::TearDown();
    }
    // The embedded call order of a host.
    bool open_editor(double scale = 1.0) {
        const clap_plugin* plugin = &host_.plugin();
        if (!gui_->is_api_supported(plugin, CLAP_WINDOW_API_X11, false) ||
            !gui_->create(plugin, CLAP_WINDOW_API_X11, false) || !gui_->set_scale(plugin, scale))
            return false;
        std::uint32_t width = 0, height = 0;
        if (gui_->can_resize(plugin) || !gui_->get_size(plugin, &width, &height))
            return false;
        clap_window window{CLAP_WINDOW_API_X11, {}};
        window.x11 = parent_->xid();
        return gui_->set_parent(plugin, &window) && gui_->show(plugin) && parent_->wait_for_children(1, 3000) &&
               wait_until_drawn(scale);
    }
    // Pointer events before the editor's first frame find no view to act on: waits
    // until operator 1's release handle (the lowest strip, first preset) is drawn white.
    bool wait_until_drawn(double scale) const {
        const int release_handle_x = static_cast<int>(636 * scale), release_handle_y = static_cast<int>(483 * scale);
        return wait_for(
            [&] {
                const std::vector<std::uint32_t> children = parent_->children();
                if (children.empty())
                    return false;
                const std::uint32_t p = parent_->pixel(children.front(), release_handle_x, release_handle_y);
                return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 200;
            },
            std::chrono::milliseconds(5000));
    }
    // B for a gesture's begin, V for a value, E for its end, of parameter `id`, in
    // the order the plug-in pushed them; flushed as a host does while stopped.
    std::string flush_marks(clap_id id) {
        ClapEventList none, out;
        params().flush(&host_.plugin(), none.input(), out.output());
        std::string marks;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const clap_event_header& event = out.at(i);
            if (event.type == CLAP_EVENT_PARAM_VALUE && out.as<clap_event_param_value>(i).param_id == id)
                marks += 'V';
            else if (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN && out.as<clap_event_param_gesture>(i).param_id == id)
                marks += 'B';
            else if (event.type == CLAP_EVENT_PARAM_GESTURE_END && out.as<clap_event_param_gesture>(i).param_id == id)
                marks += 'E';
        }
        return marks;
    }
    std::string at(int x, int y) const {
        return "mousemove --window " + std::to_string(parent_->xid()) + " " + std::to_string(x) + " " +
               std::to_string(y);
    }

    std::unique_ptr<X11ParentWindow> parent_;
    const clap_plugin_gui* gui_ = nullptr;
};

TEST_F(ClapEditorWindow, OpensInTheHostWindowAtItsSize) {
    const clap_plugin* plugin = &host_.plugin();
    EXPECT_FALSE(gui_->is_api_supported(plugin, CLAP_WINDOW_API_X11, true)) << "embedded only";
    EXPECT_FALSE(gui_->is_api_supported(plugin, "wayland", false));
    ASSERT_TRUE(open_editor());
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui_->get_size(plugin, &width, &height));
    const std::vector<std::uint32_t> children = parent_->children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(parent_->size_of(children[0]), std::make_pair(static_cast<int>(width), static_cast<int>(height)));
    wait_ms(300);
    EXPECT_TRUE(save_screenshot(parent_->xid(), artifacts_directory() + "/clap_editor_window.png"));
    EXPECT_TRUE(gui_->hide(plugin));
    EXPECT_TRUE(parent_->children().empty()) << "hidden, the editor's window and thread are gone";
    EXPECT_TRUE(gui_->show(plugin));
    EXPECT_TRUE(parent_->wait_for_children(1, 3000)) << "shown again";
    gui_->destroy(plugin);
    EXPECT_TRUE(parent_->children().empty());
}

// 1.25 keeps the scaled window on the test server's 1280 x 1024 screen, where
// every pixel of it is drawn.
TEST_F(ClapEditorWindow, OpensAtTheScaleTheHostAsks) {
    const clap_plugin* plugin = &host_.plugin();
    ASSERT_TRUE(gui_->create(plugin, CLAP_WINDOW_API_X11, false));
    for (const double refused : {0.0, 0.25, 4.5, -1.0, std::nan("")})
        EXPECT_FALSE(gui_->set_scale(plugin, refused)) << refused;
    ASSERT_TRUE(gui_->set_scale(plugin, 1.25));
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui_->get_size(plugin, &width, &height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1155u, 1015u));
    gui_->destroy(plugin);

    parent_ = std::make_unique<X11ParentWindow>(1155, 1015);
    ASSERT_TRUE(open_editor(1.25));
    const std::vector<std::uint32_t> children = parent_->children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(parent_->size_of(children[0]), std::make_pair(1155, 1015));
    EXPECT_FALSE(gui_->set_scale(plugin, 1.0)) << "an open window keeps its size";
    ASSERT_TRUE(gui_->get_size(plugin, &width, &height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1155u, 1015u));
    wait_ms(300);
    EXPECT_TRUE(save_screenshot(parent_->xid(), artifacts_directory() + "/clap_editor_window_125.png"));
}

TEST_F(ClapEditorWindow, AKnobDragReachesTheHostAsGestureAndValues) {
    ASSERT_TRUE(open_editor());
    std::string marks;
    // On a loaded machine the editor may take its first frame late and miss a drag
    // made before it: the drag is made again until the host hears of one.
    for (int attempt = 0; attempt < 3 && marks.find('E') == std::string::npos; ++attempt) {
        std::string moves;
        for (int dy = 10; dy <= 60; dy += 10)
            moves += at(volume_knob_x, volume_knob_y - dy) + " sleep 0.02 ";
        ASSERT_EQ(run_command("xdotool " + at(volume_knob_x, volume_knob_y) + " mousedown 1 sleep 0.05 " + moves +
                              "mouseup 1"),
                  0);
        wait_for([&] {
            marks += flush_marks(master_volume_index);
            return marks.find('E') != std::string::npos;
        }, std::chrono::milliseconds(3000));
    }
    EXPECT_TRUE(std::regex_match(marks, std::regex("(BV+E)+"))) << marks;
    EXPECT_GT(host_.flush_requests(), 0) << "each change asks the host to flush";
    EXPECT_GT(value(master_volume_index), 0.5) << "dragging up raises the master volume";
}

// A preset chosen in the editor's list is no parameter change: the host hears of it
// on its main thread, rescans the values and counts the project as changed.
TEST_F(ClapEditorWindow, AProgramChosenInTheEditorMarksTheProjectDirty) {
    constexpr int preset_list_x = 827, preset_list_y = 49;
    constexpr int third_preset_y = 62 + 2 * 24 + 12;
    ASSERT_TRUE(open_editor());
    ASSERT_EQ(run_command("xdotool " + at(preset_list_x, preset_list_y) + " sleep 0.05 click 1 sleep 0.2 " +
                          at(preset_list_x, third_preset_y) + " sleep 0.05 click 1"),
              0);
    ASSERT_TRUE(wait_for([&] { return host_.callback_requests() > 0; }, std::chrono::milliseconds(3000)))
        << "the editor asks for the main thread";
    EXPECT_EQ(host_.marked_dirty(), 0) << "nothing reaches the host from the editor's thread";
    host_.run_main_thread_callback();
    EXPECT_EQ(host_.marked_dirty(), 1);
    EXPECT_EQ(host_.value_rescans(), 1);
    const std::vector<char> state = host_.save_state();
    EXPECT_EQ(std::string(state.begin(), std::find(state.begin(), state.end(), '\n')),
              "QuenmiraClapState 1 program=2");
    host_.run_main_thread_callback();
    EXPECT_EQ(host_.marked_dirty(), 1) << "once per change";
}

} // namespace
} // namespace quenmira::test
