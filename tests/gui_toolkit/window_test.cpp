// The child window on a real X server (Xvfb in the test run): it opens inside
// a parent window made by the test, draws, takes real pointer input through
// xdotool, and ends its thread when closed or when the parent goes away.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>

#include "gui/toolkit/toolkit.hpp"
#include "host/x11_parent_window.hpp"

namespace tk = quenmira::toolkit;
using namespace std::chrono_literals;

namespace {

// Handed out by frame_message(), so that the test can count frames in update().
struct Tick {};
struct Pressed {};
using Msg = std::variant<Tick, Pressed>;

// Shared between the test and the application, which runs on the editor thread; the members are
// atomic for that reason. Each test declares its counters before the window, so they outlive the
// application that writes to them.
struct Counters {
    std::atomic<int> ticks{0};
    std::atomic<int> presses{0};
    std::atomic<int> alive{0};
    std::atomic<bool> created_on_caller_thread{false};
};

class WindowApp : public tk::Application<Msg> {
public:
    // alive goes up here and down in the destructor, so zero means that every application built so
    // far has been destroyed.
    explicit WindowApp(Counters& c) : counters_(c) { ++counters_.alive; }
    ~WindowApp() override { --counters_.alive; }

    void update(Msg m) override {
        if (std::holds_alternative<Tick>(m))
            ++counters_.ticks;
        if (std::holds_alternative<Pressed>(m))
            ++counters_.presses;
    }
    std::optional<Msg> frame_message() override { return Tick{}; }
    // The two parts fill the 924 x 812 window: the red band covers y 0 to 400 and the button 400
    // to 812. The click at 400,600 and the pixel probe at 100,100 depend on these numbers.
    tk::Element view() override {
        return tk::Column()
            .push(tk::Container(tk::Space(924, 400)).style({tk::Color{1.0f, 0.0f, 0.0f, 1.0f}}))
            .push(tk::Button<Msg>("PRESS").on_press(Pressed{}).width(924).height(412));
    }

private:
    Counters& counters_;
};

// Editor threads of this process, found by their name.
int editor_threads() {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // Linux keeps at most 15 characters of a thread name, so the editor's name has to fit into
        // that to match. If a thread ends during the walk and its file can't be read, the name
        // stays empty and is not counted.
        n += name == tk::editor_thread_name ? 1 : 0;
    }
    return n;
}

using quenmira::test::wait_for;
// A top-level window standing in for the host's editor view.
using HostWindow = quenmira::test::X11ParentWindow;

class ChildWindowTest : public ::testing::Test {
protected:
    // Xvfb resets itself whenever its last client leaves, refusing connections
    // for a moment; one connection held for the whole suite keeps it steady.
    static void SetUpTestSuite() {
        // Without a display there is nothing to connect to; SetUp() then skips each test.
        if (std::getenv("DISPLAY") == nullptr) {
            return;
        }
        // A reset left behind by an earlier test program may still be going on.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // xcb_connect() returns an object even when it fails, so success has to be read from
            // the error state, and a failed connection still has to be disconnected. With 100
            // attempts 20 ms apart, this goes on for about two seconds.
            keeper_ = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(keeper_) == 0) {
                return;
            }
            xcb_disconnect(keeper_);
            keeper_ = nullptr;
            std::this_thread::sleep_for(20ms);
        }
    }
    static void TearDownTestSuite() {
        if (keeper_ != nullptr) {
            xcb_disconnect(keeper_);
            keeper_ = nullptr;
        }
    }
    // Belongs to the whole suite. The scale test also uses it to set resources and to ask the
    // server for the window's size.
    static inline xcb_connection_t* keeper_ = nullptr;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X server (DISPLAY unset)";
        }
    }

    // At scale 1 one unit is one pixel, which the click and the pixel probe need. The factory
    // holds the counters by reference, so they must live at least as long as the window.
    std::unique_ptr<tk::ChildWindow> open(HostWindow& host, Counters& counters) {
        tk::WindowSettings settings;
        settings.scale = 1.0f;
        return tk::open_child_window(host.xid(), settings,
                                     [&counters] { return std::make_unique<WindowApp>(counters); });
    }
};

} // namespace

TEST_F(ChildWindowTest, RunsFramesTakesPointerInputAndEndsItsThreadOnClose) {
    HostWindow host{924, 812};
    Counters counters;
    auto window = open(host, counters);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->is_running());
    EXPECT_EQ(editor_threads(), 1);
    EXPECT_TRUE(wait_for([&] { return counters.ticks >= 10; })) << "frames did not arrive";
    EXPECT_TRUE(wait_for([&] { return window->frame_count() >= 2; }));

    // A real click over the button, through the X server.
    const std::string click =
        "xdotool mousemove --window " + std::to_string(host.xid()) + " 400 600 sleep 0.05 click 1";
    // The coordinates are relative to the host window, and the short sleep lets the pointer's move
    // arrive before the click. A failed command ends the test here instead of waiting for a press
    // that can't come.
    ASSERT_EQ(quenmira::test::run_command(click), 0);
    EXPECT_TRUE(wait_for([&] { return counters.presses == 1; })) << "the click did not reach the button";

    // The window shows the drawing: the red band at the top.
    const auto shot = tk::artifact_path("toolkit_window.png");
    const std::string grab = "import -window " + std::to_string(window->window_id()) + " " + shot.string();
    // The picture check is optional: if the grab fails, it is skipped. Once there is a picture,
    // reading its pixel has to work.
    if (quenmira::test::run_command(grab) == 0) {
        const std::string probe = "convert " + shot.string() + " -format '%[pixel:p{100,100}]' info:";
        const std::string pixel = quenmira::test::command_output(probe);
        ASSERT_FALSE(pixel.empty()) << probe;
        // Only the three numbers are searched for, so the way the colour is written around them
        // does not matter.
        EXPECT_NE(pixel.find("255,0,0"), std::string::npos) << pixel;
    }

    // The checks that follow don't wait, so close() may return only after the application is
    // destroyed and the editor thread has ended.
    window->close();
    EXPECT_FALSE(window->is_running());
    EXPECT_EQ(counters.alive, 0) << "the application outlived close()";
    EXPECT_EQ(editor_threads(), 0);
    window->close(); // again: nothing happens
}

TEST_F(ChildWindowTest, EndsOnItsOwnWhenTheHostDestroysTheParent) {
    HostWindow host{924, 812};
    Counters counters;
    auto window = open(host, counters);
    ASSERT_NE(window, nullptr);
    // Two ticks show that the frame loop is running, so the parent disappears under a working
    // window and not during its start.
    ASSERT_TRUE(wait_for([&] { return counters.ticks >= 2; }));
    host.destroy();
    EXPECT_TRUE(wait_for([&] { return !window->is_running(); })) << "the editor thread kept running";
    // Read without waiting: the application has to be destroyed before is_running() turns false.
    EXPECT_EQ(counters.alive, 0);
    window.reset();
    EXPECT_EQ(editor_threads(), 0);
}

TEST_F(ChildWindowTest, RefusesAParentThatDoesNotExist) {
    Counters counters;
    tk::WindowSettings settings;
    auto window =
        tk::open_child_window(0x7ffffff0u, settings, [&counters] { return std::make_unique<WindowApp>(counters); });
    EXPECT_EQ(window, nullptr);
    // Holds whether the factory was never called or its application has already been destroyed
    // again.
    EXPECT_EQ(counters.alive, 0);
}

namespace {

// Sets the root window's resource database for one test and restores it.
class RootResources {
public:
    // The old value is read before the new one is set; the other way round the destructor would
    // put back the test's own value. The connection must outlive this object, since the destructor
    // uses it again.
    RootResources(xcb_connection_t* c, const std::string& resources) : c_(c) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> old(
            xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, root_, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1u << 16), nullptr),
            &std::free);
        // If the property was not there, the type differs and saved_ stays empty, which makes the
        // destructor delete the property again. The value has no terminating zero, so its length
        // is passed along.
        if (old && old->type == XCB_ATOM_STRING) {
            saved_ = std::string(static_cast<const char*>(xcb_get_property_value(old.get())),
                                 static_cast<std::size_t>(xcb_get_property_value_length(old.get())));
        }
        set(resources.empty() ? std::nullopt : std::optional<std::string>(resources));
    }
    ~RootResources() { set(saved_); }

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                                static_cast<std::uint32_t>(value->size()), value->data());
        } else {
            xcb_delete_property(c_, root_, XCB_ATOM_RESOURCE_MANAGER);
        }
        // The change itself has no reply and may still sit in the output buffer. Asking for a
        // reply and waiting for it makes sure that the server has handled the change before the
        // window under test reads the property through another connection.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    xcb_connection_t* c_;
    xcb_window_t root_;
    std::optional<std::string> saved_;
};

} // namespace

TEST_F(ChildWindowTest, TakesTheSystemScaleFactorFromXftDpi) {
    ASSERT_NE(keeper_, nullptr);
    struct Case {
        const char* resources;
        float scale;
    };
    // The factor is the value divided by 96, so 192 gives 2 and 144 gives 1.5. A missing entry, a
    // longer name that merely ends in Xft.dpi and a value that is no number all give 1.
    const Case cases[] = {
        {"", 1.0f},
        {"Xft.dpi:\t192\n", 2.0f},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5f},
        {"MyXft.dpi:\t192\n", 1.0f},
        {"Xft.dpi:\tnonsense\n", 1.0f},
    };
    for (const Case& c : cases) {
        // Declared first in the loop body and so destroyed last: the old resources come back after
        // the window of this round is gone.
        RootResources resources(keeper_, c.resources);
        HostWindow host{924, 812};
        Counters counters;
        auto window =
            tk::open_child_window(host.xid(), {}, [&counters] { return std::make_unique<WindowApp>(counters); });
        ASSERT_NE(window, nullptr);
        EXPECT_FLOAT_EQ(window->scale_factor(), c.scale) << c.resources;
        // Asked through the suite's own connection, so this is the size that the server knows and
        // not what the window reports about itself.
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(keeper_, xcb_get_geometry(keeper_, window->window_id()), nullptr), &std::free);
        ASSERT_TRUE(geometry);
        // At 1.5, for example, the window has to be 1386 x 1218 pixels.
        EXPECT_EQ(geometry->width, std::lround(924 * c.scale)) << c.resources;
        EXPECT_EQ(geometry->height, std::lround(812 * c.scale)) << c.resources;
    }
}
