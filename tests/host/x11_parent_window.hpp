#pragma once
// A top-level X11 window that plays the host's editor view in window tests.
#include <cstdint>
#include <string>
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
    // Waits up to timeout_ms until the window has `count` children.
    bool wait_for_children(std::size_t count, int timeout_ms) const;
    // Destroys the window (as a host closing its view does).
    void destroy();

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
};

// Runs a shell command with $DISPLAY set; returns its exit status.
int run_command(const std::string& command);
// Saves a screenshot of the window to path (ImageMagick's import).
bool save_screenshot(std::uint32_t window, const std::string& path);
// The directory the test run keeps its pictures in ($QUENMIRA_ARTIFACTS or /tmp).
std::string artifacts_directory();
// Number of threads of this process.
std::size_t thread_count();

} // namespace quenmira::test
