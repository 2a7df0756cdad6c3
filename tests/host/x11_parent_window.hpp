#pragma once
// A top-level X11 window that plays the host's editor view in window tests, and
// small helpers those tests share.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace quenmira::test {

class X11ParentWindow {
public:
    // Connects to $DISPLAY; available() is false when there is no X server.
    X11ParentWindow(int width, int height);
    ~X11ParentWindow();
    X11ParentWindow(const X11ParentWindow&) = delete;
    X11ParentWindow& operator=(const X11ParentWindow&) = delete;

    bool available() const { return connection_ != nullptr && window_ != 0; }
    std::uint32_t xid() const { return window_; }
    void* as_parent_pointer() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_)); }

    std::vector<std::uint32_t> children() const;
    // The size of a window, or (0, 0) when it does not exist.
    std::pair<int, int> size_of(std::uint32_t window) const;
    // The colour of one pixel of a window as 0xRRGGBB.
    std::uint32_t pixel(std::uint32_t window, int x, int y) const;
    // Hides and shows the window again, as a host switching views does.
    void unmap();
    void map();
    // Left-button events sent straight to a window (a child of this one), as
    // the server delivers them during a drag, without moving the pointer;
    // time_ms is the event's server time.
    void send_left_button(std::uint32_t window, bool press, int x, int y, std::uint32_t time_ms);
    void send_drag_motion(std::uint32_t window, int x, int y, std::uint32_t time_ms);
    // Waits up to timeout_ms until the window has `count` children.
    bool wait_for_children(std::size_t count, int timeout_ms) const;
    // Destroys the window (as a host closing its view does).
    void destroy();

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
};

// An Xvfb of its own, for a test or benchmark that changes the server's
// settings or must not share it: started on a free display number, with
// $DISPLAY pointing at it while the object lives (restored afterwards).
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

private:
    // Whether the server has not ended; one that has is reaped, and pid_ is -1 from
    // then on, so that it is never signalled or waited for again.
    bool still_running();
    // Ends the server if it still runs, and reaps it.
    void stop();

    int pid_ = -1; // the Xvfb child, -1 once reaped
    std::string display_;
    std::string previous_display_;
    bool had_display_ = false;
    bool ready_ = false;
};

// Polls `condition` every 5 ms until it holds or `timeout` has passed.
template <class Condition>
bool wait_for(Condition condition, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs a shell command with $DISPLAY set; returns its exit status.
int run_command(const std::string& command);
// Runs a shell command and returns what it wrote to its standard output.
std::string command_output(const std::string& command);
// Saves a screenshot of the window to path (ImageMagick's import).
bool save_screenshot(std::uint32_t window, const std::string& path);
// The directory the test run keeps its pictures in ($QUENMIRA_ARTIFACTS or /tmp).
std::string artifacts_directory();
// Number of threads of this process.
std::size_t thread_count();

} // namespace quenmira::test
