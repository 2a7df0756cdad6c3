// The editor object on a real X server (Xvfb in the test run): it opens
// inside a parent window made by the test, draws frames, turns a real pointer
// drag on a knob into automation and a bank value, and leaves no thread
// behind when closed. Skipped when DISPLAY is unset.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "editor_fixture.hpp"
#include "host/x11_parent_window.hpp"
#include "gui/gui.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/toolkit/simulator.hpp"

namespace quenmira::testing {
namespace {

using namespace std::chrono_literals;
namespace tk = toolkit;

using test::thread_count;
using test::wait_for;

// A joined thread can stay listed in /proc for a moment after it ended.
std::size_t settled_thread_count(std::size_t expected) {
    wait_for([&] { return thread_count() == expected; }, 1000ms);
    return thread_count();
}

class GuiWindow : public EditorTest {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X server (DISPLAY unset)";
        }
        ASSERT_TRUE(view.available());
    }

    // Where a knob sits in the editor, from the same layout the window uses.
    tk::Point knob_centre(std::size_t parameter_index) {
        tk::Simulator<Message> sim(*app);
        return centre_of(sim, knob_id(parameter_index));
    }

    static bool run(const std::string& command) { return test::run_command(command) == 0; }

    test::X11ParentWindow view{Gui::width, Gui::height};
};

TEST_F(GuiWindow, OpensDrawsTakesAKnobDragAndClosesWithoutAThreadLeft) {
    const std::size_t threads_before = thread_count();
    const long holders = state.use_count();
    Gui gui(state);
    EXPECT_EQ(gui.size_in_pixels().width, 924);
    EXPECT_EQ(gui.size_in_pixels().height, 812);
    ASSERT_TRUE(gui.open(view.as_parent_pointer()));
    EXPECT_TRUE(gui.is_open());
    EXPECT_FALSE(gui.open(view.as_parent_pointer())) << "a second open without close";
    EXPECT_EQ(thread_count(), threads_before + 1);
    ASSERT_TRUE(wait_for([&] { return gui.frame_count() >= 3; })) << "no frames drawn";

    // A real drag, 20 units upward, on the master volume knob.
    const tk::Point knob = knob_centre(0);
    const double start = stored(0);
    const std::string window = " --window " + std::to_string(view.xid()) + " ";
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
    ASSERT_TRUE(run("xdotool sleep 0.4 mousemove" + window + at(0) +
                    " keydown shift sleep 0.05 mousedown 1 sleep 0.05 "
                    "mousemove" +
                    window + at(-10) + " sleep 0.05 mousemove" + window + at(-20) +
                    " sleep 0.05 mouseup 1 keyup shift"));
    const double expected_fine = before_fine + 20 * 0.00385 * 0.02;
    EXPECT_TRUE(wait_for([&] { return std::abs(stored(0) - expected_fine) < 1e-5; }))
        << "stored " << stored(0) << ", expected " << expected_fine;

    // A host change reaches the window's widgets within a few frames; look at it.
    state->set_parameter(3, 0.0f);
    const std::uint64_t frames = gui.frame_count();
    ASSERT_TRUE(wait_for([&] { return gui.frame_count() >= frames + 3; }));
    const auto shot = tk::artifact_path("gui_window.png");
    if (run("import -window " + std::to_string(view.xid()) + " " + shot.string())) {
        EXPECT_GT(std::filesystem::file_size(shot), 10000u);
    }

    gui.close();
    EXPECT_FALSE(gui.is_open());
    EXPECT_EQ(settled_thread_count(threads_before), threads_before);
    EXPECT_EQ(state.use_count(), holders + 1) << "the closed window's application still holds the state";

    // Closed, it opens again; the destructor closes it.
    {
        Gui again(state);
        ASSERT_TRUE(again.open(view.as_parent_pointer()));
        EXPECT_TRUE(wait_for([&] { return again.frame_count() >= 1; }));
    }
    EXPECT_EQ(settled_thread_count(threads_before), threads_before);
}

TEST_F(GuiWindow, SurvivesTheHostDestroyingTheParentBeforeClose) {
    const std::size_t threads_before = thread_count();
    const long holders = state.use_count();
    Gui gui(state);
    ASSERT_TRUE(gui.open(view.as_parent_pointer()));
    ASSERT_TRUE(wait_for([&] { return gui.frame_count() >= 2; }));
    view.destroy();
    // The editor thread ends on its own: no more frames.
    EXPECT_TRUE(wait_for([&] {
        const std::uint64_t frames = gui.frame_count();
        std::this_thread::sleep_for(100ms);
        return gui.frame_count() == frames;
    }));
    EXPECT_TRUE(wait_for([&] { return !gui.is_open(); })) << "a window whose parent is gone counts as closed";
    gui.close();
    EXPECT_EQ(state.use_count(), holders + 1);
    EXPECT_FALSE(gui.is_open());
    EXPECT_EQ(settled_thread_count(threads_before), threads_before);
}

TEST_F(GuiWindow, RefusesAParentThatIsNotThere) {
    Gui gui(state);
    EXPECT_FALSE(gui.open(nullptr));
    EXPECT_FALSE(gui.open(reinterpret_cast<void*>(std::uintptr_t{0x7ffffff0})));
    EXPECT_FALSE(gui.is_open());
    gui.close();
}

} // namespace
} // namespace quenmira::testing
