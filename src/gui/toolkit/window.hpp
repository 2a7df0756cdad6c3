#pragma once
// The editor window: a child of the host's X11 window, with its own XCB
// connection on its own thread (the editor thread). Everything the
// application does (creation, update, view, drawing, destruction) happens on
// that thread: a frame every frame_interval sends the application's frame
// message, pointer, wheel and key events are routed to its elements, and the
// window is redrawn at the next frame whenever its picture changed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/toolkit/application.hpp"
#include "gui/toolkit/geometry.hpp"

namespace quenmira::toolkit {

struct WindowSettings {
    std::string title = "Quenmira";
    Size size{924.0f, 812.0f};  // logical units
    std::optional<float> scale; // unset: the system's (Xft.dpi / 96, else 1.0)
    std::chrono::milliseconds frame_interval{15};
};

// The editor thread's name, as debuggers and /proc/<pid>/task/*/comm show it.
inline constexpr const char* editor_thread_name = "quenmira-gui";

using ApplicationFactory = std::function<std::unique_ptr<ApplicationBase>()>;

class ChildWindow {
public:
    ~ChildWindow(); // close()
    ChildWindow(const ChildWindow&) = delete;
    ChildWindow& operator=(const ChildWindow&) = delete;

    // Stops the editor thread, which destroys the application and the window
    // before this returns. Safe to call again and after the parent went away.
    void close();

    // False once closed, or once the host destroyed the parent window or the
    // X connection failed (the thread has then ended on its own).
    bool is_running() const;

    std::uint32_t window_id() const;
    float scale_factor() const;
    std::uint64_t frame_count() const; // frames run so far, one per frame_interval

    struct Impl;

private:
    friend std::unique_ptr<ChildWindow> open_child_window(std::uint32_t, WindowSettings, ApplicationFactory);
    explicit ChildWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Opens the window inside parent (an X11 window id) on the display named by
// $DISPLAY and creates the application with factory on the editor thread.
// Returns null when no X server can be reached, the parent does not exist or
// the application could not be created.
std::unique_ptr<ChildWindow> open_child_window(std::uint32_t parent, WindowSettings settings,
                                               ApplicationFactory factory);

} // namespace quenmira::toolkit
