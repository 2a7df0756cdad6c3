// The editor object on a real X server (Xvfb in the test run): it opens
// inside a parent window made by the test, draws frames, turns a real pointer
// drag on a knob into automation and a bank value, and leaves no thread
// behind when closed. Skipped when DISPLAY is unset.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "editor_fixture.hpp"
#include "gui/gui.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/toolkit/simulator.hpp"

namespace quenmira::testing {
namespace {

using namespace std::chrono_literals;
namespace tk = toolkit;

int thread_count()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

template <class Condition>
bool wait_for(Condition condition, std::chrono::milliseconds timeout = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A top-level window standing in for the host's editor view.
class HostView {
public:
    HostView()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        id_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {screen->white_pixel};
        // Right-aligned on the screen, away from windows other tests open at (0, 0).
        const auto x = static_cast<std::int16_t>(std::max(0, screen->width_in_pixels - Gui::width));
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, screen->root, x, 0, Gui::width, Gui::height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(connection_, id_);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~HostView()
    {
        destroy();
        xcb_disconnect(connection_);
    }
    void destroy()
    {
        if (id_ != 0) {
            xcb_destroy_window(connection_, id_);
            xcb_flush(connection_);
            id_ = 0;
        }
    }
    HostView(const HostView&) = delete;
    HostView& operator=(const HostView&) = delete;

    bool ok() const { return id_ != 0; }
    std::uint32_t id() const { return id_; }
    void* handle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id_)); }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t id_ = 0;
};

class GuiWindow : public EditorTest {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X server (DISPLAY unset)";
        }
        ASSERT_TRUE(view.ok());
    }

    // Where a knob sits in the editor, from the same layout the window uses.
    tk::Point knob_centre(std::size_t parameter_index)
    {
        tk::Simulator<Message> sim(*app);
        return sim.bounds_of(knob_id(parameter_index)).value().center();
    }

    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

    HostView view;
};

TEST_F(GuiWindow, OpensDrawsTakesAKnobDragAndClosesWithoutAThreadLeft)
{
    const int threads_before = thread_count();
    const long holders = state.use_count();
    Gui gui(state);
    EXPECT_EQ(gui.rect().right - gui.rect().left, 924);
    EXPECT_EQ(gui.rect().bottom - gui.rect().top, 812);
    ASSERT_TRUE(gui.open(view.handle()));
    EXPECT_TRUE(gui.is_open());
    EXPECT_FALSE(gui.open(view.handle())) << "a second open without close";
    EXPECT_EQ(thread_count(), threads_before + 1);
    ASSERT_TRUE(wait_for([&] { return gui.frame_count() >= 3; })) << "no frames drawn";

    // A real drag, 20 units upward, on the master volume knob.
    const tk::Point knob = knob_centre(0);
    const double start = stored(0);
    const std::string window = " --window " + std::to_string(view.id()) + " ";
    const auto at = [&](float dy) {
        return std::to_string(static_cast<int>(knob.x)) + " " + std::to_string(static_cast<int>(knob.y + dy));
    };
    ASSERT_TRUE(run("xdotool mousemove" + window + at(0) + " sleep 0.05 mousedown 1 sleep 0.05 mousemove" + window +
                    at(-10) + " sleep 0.05 mousemove" + window + at(-20) + " sleep 0.05 mouseup 1"));
    const double expected = start + 20 * 0.00385;
    EXPECT_TRUE(wait_for([&] { return std::abs(stored(0) - expected) < 1e-5; }))
        << "stored " << stored(0) << ", expected " << expected;
    const auto automations = host.automations();
    ASSERT_FALSE(automations.empty());
    EXPECT_EQ(automations.back().index, 0);
    EXPECT_EQ(automations.back().value, static_cast<float>(stored(0)));
    // The audio side receives it at its next chunk.
    const ParameterChanges audio = audio_changes();
    ASSERT_TRUE(audio[0]);
    EXPECT_EQ(*audio[0], stored(0));

    // The same drag with Shift held moves the knob 50 times less.
    const double before_fine = stored(0);
    ASSERT_TRUE(run("xdotool sleep 0.4 mousemove" + window + at(0) + " keydown shift sleep 0.05 mousedown 1 sleep 0.05 "
                    "mousemove" + window + at(-10) + " sleep 0.05 mousemove" + window + at(-20) +
                    " sleep 0.05 mouseup 1 keyup shift"));
    const double expected_fine = before_fine + 20 * 0.00385 * 0.02;
    EXPECT_TRUE(wait_for([&] { return std::abs(stored(0) - expected_fine) < 1e-5; }))
        << "stored " << stored(0) << ", expected " << expected_fine;

    // A host change reaches the window's widgets within a few frames; look at it.
    state->set_parameter(3, 0.0f);
    const std::uint64_t frames = gui.frame_count();
    ASSERT_TRUE(wait_for([&] { return gui.frame_count() >= frames + 3; }));
    const auto shot = tk::artifact_path("gui_window.png");
    if (run("import -window " + std::to_string(view.id()) + " " + shot.string())) {
        EXPECT_GT(std::filesystem::file_size(shot), 10000u);
    }

    gui.close();
    EXPECT_FALSE(gui.is_open());
    EXPECT_EQ(thread_count(), threads_before);
    EXPECT_EQ(state.use_count(), holders + 1) << "the closed window's application still holds the state";

    // Closed, it opens again; the destructor closes it.
    {
        Gui again(state);
        ASSERT_TRUE(again.open(view.handle()));
        EXPECT_TRUE(wait_for([&] { return again.frame_count() >= 1; }));
    }
    EXPECT_EQ(thread_count(), threads_before);
}

TEST_F(GuiWindow, SurvivesTheHostDestroyingTheParentBeforeClose)
{
    const int threads_before = thread_count();
    const long holders = state.use_count();
    Gui gui(state);
    ASSERT_TRUE(gui.open(view.handle()));
    ASSERT_TRUE(wait_for([&] { return gui.frame_count() >= 2; }));
    view.destroy();
    // The editor thread ends on its own: no more frames.
    EXPECT_TRUE(wait_for([&] {
        const std::uint64_t frames = gui.frame_count();
        std::this_thread::sleep_for(100ms);
        return gui.frame_count() == frames;
    }));
    EXPECT_TRUE(gui.is_open()); // until the host says so
    gui.close();
    EXPECT_EQ(state.use_count(), holders + 1);
    EXPECT_FALSE(gui.is_open());
    EXPECT_EQ(thread_count(), threads_before);
}

TEST_F(GuiWindow, RefusesAParentThatIsNotThere)
{
    Gui gui(state);
    EXPECT_FALSE(gui.open(nullptr));
    EXPECT_FALSE(gui.open(reinterpret_cast<void*>(std::uintptr_t{0x7ffffff0})));
    EXPECT_FALSE(gui.is_open());
    gui.close();
}

} // namespace
} // namespace quenmira::testing
