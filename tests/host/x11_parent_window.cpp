#include "host/x11_parent_window.hpp"

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <filesystem>

namespace quenmira::test {

X11ParentWindow::X11ParentWindow(int width, int height)
{
    if (std::getenv("DISPLAY") == nullptr)
        return;
    int screen_number = 0;
    connection_ = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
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

X11ParentWindow::~X11ParentWindow()
{
    destroy();
    if (connection_ != nullptr)
        xcb_disconnect(connection_);
}

void X11ParentWindow::destroy()
{
    if (connection_ == nullptr || window_ == 0)
        return;
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
    window_ = 0;
}

std::vector<std::uint32_t> X11ParentWindow::children() const
{
    std::vector<std::uint32_t> result;
    if (!available())
        return result;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window_), nullptr);
    if (reply == nullptr)
        return result;
    const xcb_window_t* list = xcb_query_tree_children(reply);
    result.assign(list, list + xcb_query_tree_children_length(reply));
    std::free(reply);
    return result;
}

bool X11ParentWindow::wait_for_children(std::size_t count, int timeout_ms) const
{
    return wait_for([&] { return children().size() == count; }, std::chrono::milliseconds(timeout_ms));
}

int run_command(const std::string& command)
{
    return std::system(command.c_str());
}

std::string command_output(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::array<char, 256> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr)
        output += buffer.data();
    return output;
}

bool save_screenshot(std::uint32_t window, const std::string& path)
{
    return run_command("import -window " + std::to_string(window) + " '" + path + "' >/dev/null 2>&1") == 0;
}

std::string artifacts_directory()
{
    const char* configured = std::getenv("QUENMIRA_ARTIFACTS");
    const std::string directory = configured != nullptr ? configured : "/tmp";
    std::filesystem::create_directories(directory);
    return directory;
}

std::size_t thread_count()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace quenmira::test
