#pragma once
// A top-level X11 window that plays the host's editor view in window tests, and
// small helpers those tests share.
#include "support/child_process.hpp"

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
// $DISPLAY pointing at it while the object lives (restored afterwards). A server
// that has not said it is ready (-displayfd) within `deadline` is killed, and
// problem() says so.
class PrivateXServer {
public:
    explicit PrivateXServer(std::string program = "Xvfb",
                            std::chrono::milliseconds deadline = std::chrono::milliseconds(20'000));
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool ready() const { return ready_; }
    // The program could not be started at all (Xvfb is not installed).
    bool missing() const { return missing_; }
    // Why the server is not ready; empty when it is.
    const std::string& problem() const { return problem_; }
    const std::string& display() const { return display_; }

private:
    enum class Start { ready, display_taken, failed };
    Start start(const std::string& program, std::chrono::milliseconds deadline);
    // Ends the server if it still runs (SIGKILL if SIGTERM has not ended it within a
    // few seconds), and reaps it.
    void stop();

    int pid_ = -1; // the Xvfb child, -1 once reaped
    std::string display_;
    std::string previous_display_;
    bool had_display_ = false;
    bool ready_ = false;
    bool missing_ = false;
    std::string problem_;
};

// Polls `condition` every 5 ms until it holds or `timeout` has passed.
template <class Condition>
bool wait_for(Condition condition, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Saves a screenshot of the window to path (ImageMagick's import).
bool save_screenshot(std::uint32_t window, const std::string& path);
// The directory the test run keeps its pictures in ($QUENMIRA_ARTIFACTS or /tmp).
std::string artifacts_directory();
// Number of threads of this process.
std::size_t thread_count();

} // namespace quenmira::test
