#pragma once
// The editor object handed to the host. open() starts the editor window as a
// child of the host's X11 window, on its own thread with a fresh
// EditorApplication; close() stops that thread and destroys the window before
// it returns, so the host may unload the library right afterwards. Reports
// still due then (the last automate and the end of a drag's gesture) reach the
// host from the thread calling close(), before it returns, never from the
// editor thread while close() waits for it.
// Called from the host's user-interface thread.
#include <cstdint>
#include <memory>
#include <optional>

#include "gui/toolkit/geometry.hpp"

namespace quenmira {

struct SyncState;
class EditorReports;

namespace toolkit {
class ChildWindow;
}

class Gui {
public:
    static constexpr std::int16_t width = 924;
    static constexpr std::int16_t height = 812;

    explicit Gui(std::shared_ptr<SyncState> state);
    ~Gui(); // closes an open window
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // parent: the host's X11 window id cast to a pointer. False, doing
    // nothing, while open; false too when no window could be made.
    bool open(void* parent);
    void close();
    // False once closed, and once the host destroyed the parent window (the
    // editor thread then ended on its own, and the next open() makes a new one).
    bool is_open() const;
    // The window runs on its own frame timer.
    void idle() {}

    // The scale factor a host asks for (0.5-4): the window opens at it instead
    // of the display's. False, changing nothing, for a factor out of range and
    // while open (the open window keeps its size).
    bool set_scale(double factor);

    // The window's size in pixels: 924 x 812 times the scale factor it has
    // when open, else the one it would take at open (the host's, else the
    // display's, 1.0 without one), rounded up.
    toolkit::PixelSize size_in_pixels() const;

    // The open window's X11 id (0 when closed).
    std::uint32_t window_id() const;

    // Frames the open window has drawn (0 when closed); for tests.
    std::uint64_t frame_count() const;

private:
    std::shared_ptr<SyncState> state_;
    // Held while close() stops the editor thread, then sent from the closing thread.
    std::shared_ptr<EditorReports> reports_;
    std::unique_ptr<toolkit::ChildWindow> window_;
    std::optional<float> host_scale_;
};

} // namespace quenmira
