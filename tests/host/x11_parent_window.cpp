/*
 * Gives tests an X11 window to put an editor in, and can start an X server of their own to show it
 * on. The window side keeps one connection, reads back children, sizes and pixels, and sends
 * made-up mouse events. The server side forks the program, waits for it to report ready and then
 * points DISPLAY at it. A private server must therefore be ready before a window is made, and must
 * outlive it. The remaining helpers save a screenshot, choose the directory for artifacts and
 * count the process's threads.
 */
#include "host/x11_parent_window.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace quenmira::test {

// Without DISPLAY or a working connection the object is left with a null connection_.
X11ParentWindow::X11ParentWindow(int width, int height) {
    if (std::getenv("DISPLAY") == nullptr)
        return;
    int screen_number = 0;
    connection_ = xcb_connect(nullptr, &screen_number);
    // xcb_connect never returns null; failure shows only here, and even a failed connection must
    // be disconnected to free it.
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps to the screen DISPLAY names: ":0.1" gives number 1 and so one step past the first.
    for (int i = 0; i < screen_number; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    window_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {screen->white_pixel};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(connection_, window_);
    // A round trip, so the server has made the window before the editor looks for it.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

X11ParentWindow::~X11ParentWindow() {
    destroy();
    if (connection_ != nullptr)
        xcb_disconnect(connection_);
}

// window_ becomes 0, so a second call, such as the destructor's, does nothing. The flush is needed
// because xcb holds requests back in a buffer.
void X11ParentWindow::destroy() {
    if (connection_ == nullptr || window_ == 0)
        return;
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
    window_ = 0;
}

// Lists direct children only. The result is empty both when there is no window and when the query
// fails, for instance because the window is gone.
std::vector<std::uint32_t> X11ParentWindow::children() const {
    std::vector<std::uint32_t> result;
    if (!available())
        return result;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window_), nullptr);
    if (reply == nullptr)
        return result;
    const xcb_window_t* list = xcb_query_tree_children(reply);
    // The list points into the reply, so it is copied before the reply is freed.
    result.assign(list, list + xcb_query_tree_children_length(reply));
    std::free(reply);
    return result;
}

// Needs a live connection. {0, 0} means the server gave no geometry, as for a window that no
// longer exists.
std::pair<int, int> X11ParentWindow::size_of(std::uint32_t window) const {
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (reply == nullptr)
        return {0, 0};
    const std::pair<int, int> size{reply->width, reply->height};
    std::free(reply);
    return size;
}

// Reads a 1 by 1 image. The server refuses an unmapped window or a point outside it, and the
// result is then 0, the same value as black.
std::uint32_t X11ParentWindow::pixel(std::uint32_t window, int x, int y) const {
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1, ~0u),
                            nullptr);
    if (reply == nullptr)
        return 0;
    std::uint32_t value = 0;
    if (xcb_get_image_data_length(reply) >= 4)
        std::memcpy(&value, xcb_get_image_data(reply), 4);
    std::free(reply);
    // Drops the top byte, which is not colour: 0xFF336699 becomes 0x336699.
    return value & 0xFFFFFFu;
}

void X11ParentWindow::unmap() {
    xcb_unmap_window(connection_, window_);
    xcb_flush(connection_);
}

// Unlike unmap(), this waits for a reply, so the server has handled the map request by the time it
// returns.
void X11ParentWindow::map() {
    xcb_map_window(connection_, window_);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

namespace {

// xcb_send_event reads 32 bytes whatever the type, so the event is copied into a zeroed buffer of
// that size. Event must not be larger than that.
template <class Event>
void send_event(xcb_connection_t* connection, std::uint32_t window, std::uint32_t mask, const Event& event) {
    char raw[32] = {};
    std::memcpy(raw, &event, sizeof(Event));
    xcb_send_event(connection, 0, window, mask, raw);
    xcb_flush(connection);
}

} // namespace

void X11ParentWindow::send_left_button(std::uint32_t window, bool press, int x, int y, std::uint32_t time_ms) {
    xcb_button_press_event_t e{};
    e.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
    e.detail = 1;
    e.event = window;
    e.event_x = static_cast<std::int16_t>(x);
    e.event_y = static_cast<std::int16_t>(y);
    e.time = time_ms;
    // X reports the buttons held just before the event: none for a press, button 1 for its
    // release.
    e.state = press ? 0 : XCB_BUTTON_MASK_1;
    send_event(connection_, window, press ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE, e);
}

void X11ParentWindow::send_drag_motion(std::uint32_t window, int x, int y, std::uint32_t time_ms) {
    xcb_motion_notify_event_t e{};
    e.response_type = XCB_MOTION_NOTIFY;
    e.event = window;
    e.event_x = static_cast<std::int16_t>(x);
    e.event_y = static_cast<std::int16_t>(y);
    e.time = time_ms;
    // The held button makes the receiver see a drag and not a plain move.
    e.state = XCB_BUTTON_MASK_1;
    send_event(connection_, window, XCB_EVENT_MASK_POINTER_MOTION, e);
}

// The count must match exactly, so 0 waits for the last child to go.
bool X11ParentWindow::wait_for_children(std::size_t count, int timeout_ms) const {
    return wait_for([&] { return children().size() == count; }, std::chrono::milliseconds(timeout_ms));
}

// DISPLAY changes only once a server is ready. Otherwise problem_ says why, and the environment
// stays as it was.
PrivateXServer::PrivateXServer(std::string program, std::chrono::milliseconds deadline) {
    if (const char* current = std::getenv("DISPLAY")) {
        had_display_ = true;
        // Copied, because the setenv below may invalidate the pointer getenv returned.
        previous_display_ = current;
    }
    // Display numbers above those test.sh and the developers' own servers use. A
    // server started at the same time on the same number wins the lock and ours
    // ends: then the display is someone else's, try the next.
    for (int n = 150; n < 400; ++n) {
        const std::string number = std::to_string(n);
        // For 150 this looks for /tmp/.X150-lock and /tmp/.X11-unix/X150. A leftover file merely
        // costs that number.
        if (std::filesystem::exists("/tmp/.X" + number + "-lock") ||
            std::filesystem::exists("/tmp/.X11-unix/X" + number))
            continue;
        display_ = ":" + number;
        const Start result = start(program, deadline);
        if (result == Start::ready) {
            setenv("DISPLAY", display_.c_str(), 1);
            ready_ = true;
            return;
        }
        // A missing program or a stalled server would fail the same way on the next number, so
        // only display_taken goes on.
        if (result == Start::failed)
            return;
    }
    problem_ = "no free display number for " + program;
}

// Returns ready with the server running as pid_, display_taken when it ended by itself, or failed
// with problem_ set.
PrivateXServer::Start PrivateXServer::start(const std::string& program, std::chrono::milliseconds deadline) {
    // The server writes its display number to this pipe once it takes connections.
    int ready_pipe[2];
    if (pipe(ready_pipe) != 0) {
        problem_ = "cannot make a pipe";
        return Start::failed;
    }
    // Only the read end closes on exec; the server must inherit the write end, whose number it
    // gets as -displayfd.
    fcntl(ready_pipe[0], F_SETFD, FD_CLOEXEC);
    const std::string ready_descriptor = std::to_string(ready_pipe[1]);
    pid_ = fork();
    if (pid_ == 0) {
        // -noreset: settings made with xrdb outlive the client that made them.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execlp(program.c_str(), program.c_str(), display_.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", "-displayfd", ready_descriptor.c_str(), static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stdio buffers copied from the parent. The parent
        // recognises 127 below as a program that could not be run.
        _exit(127);
    }
    // While the parent held this end open, a server that died would give no end of file, and the
    // loop below would wait out the deadline.
    close(ready_pipe[1]);
    if (pid_ < 0) {
        close(ready_pipe[0]);
        problem_ = "cannot start " + program;
        return Start::failed;
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string said;
    char c = 0;
    while (said.find('\n') == std::string::npos) {
        // Worked out afresh on each pass, so the deadline covers the whole wait: with 5000 ms and
        // 1200 gone, the next poll gets 3800. The answer "150" and its newline take four passes.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd readable{ready_pipe[0], POLLIN, 0};
        const int answer = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (answer < 0 && errno == EINTR)
            continue;
        // Ends the loop on timeout, on a poll error, or at end of file, where poll reports the
        // pipe but read returns 0.
        if (answer <= 0 || read(ready_pipe[0], &c, 1) != 1)
            break;
        said += c;
    }
    close(ready_pipe[0]);
    if (said.find('\n') != std::string::npos)
        return Start::ready;
    if (const std::optional<int> status = wait_for_exit(pid_, std::chrono::milliseconds(1000))) {
        // Ended without becoming ready.
        pid_ = -1;
        if (WIFEXITED(*status) && WEXITSTATUS(*status) == 127) {
            missing_ = true;
            problem_ = program + " is not installed";
            return Start::failed;
        }
        return Start::display_taken;
    }
    pid_ = -1; // killed and reaped by wait_for_exit
    problem_ = program + " " + display_ + " did not say it was ready within " + std::to_string(deadline.count()) +
               " ms (stalled server), killed";
    return Start::failed;
}

void PrivateXServer::stop() {
    // kill() with 0 or -1 would signal a whole group of processes, so a pid that is not a real
    // child must stop here.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    if (!wait_for_exit(pid_, std::chrono::milliseconds(5000)))
        std::fprintf(stderr, "test: the private X server %s did not end on SIGTERM, killed\n", display_.c_str());
    pid_ = -1;
}

// The server goes first, then DISPLAY returns to its earlier value, or is removed if it was not
// set before.
PrivateXServer::~PrivateXServer() {
    stop();
    if (had_display_)
        setenv("DISPLAY", previous_display_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// True when the import command exits with 0. The path is wrapped in single quotes, so it must not
// contain one.
bool save_screenshot(std::uint32_t window, const std::string& path) {
    return run_command("import -window " + std::to_string(window) + " '" + path + "' >/dev/null 2>&1") == 0;
}

std::string artifacts_directory() {
    const char* configured = std::getenv("QUENMIRA_ARTIFACTS");
    const std::string directory = configured != nullptr ? configured : "/tmp";
    // Does nothing when the directory exists, and throws when it cannot be made.
    std::filesystem::create_directories(directory);
    return directory;
}

// Linux keeps one entry here per thread, the caller's included, so a single-threaded process gives
// 1.
std::size_t thread_count() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace quenmira::test
