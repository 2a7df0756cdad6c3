#include "gui/toolkit/window.hpp"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "gui/toolkit/display_scale.hpp"
#include "gui/toolkit/image.hpp"
#include "gui/toolkit/user_interface.hpp"
#include "gui/toolkit/window_presenter.hpp"
#include "gui/toolkit/xcb_support.hpp"

namespace quenmira::toolkit {
namespace {

using Clock = std::chrono::steady_clock;

// Keycodes bound to Shift, Control and Mod1 (Alt), from the server's
// modifier mapping, so key events can be told apart without a keysym table.
struct ModifierKeys {
    std::vector<xcb_keycode_t> shift, control, alt;

    static ModifierKeys query(xcb_connection_t* c) {
        ModifierKeys keys;
        Reply<xcb_get_modifier_mapping_reply_t> reply(
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
        if (!reply) {
            return keys;
        }
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int per = reply->keycodes_per_modifier;
        for (int i = 0; i < per; ++i) {
            // Rows of the mapping: Shift, Lock, Control, Mod1, ...
            if (codes[0 * per + i] != 0)
                keys.shift.push_back(codes[0 * per + i]);
            if (codes[2 * per + i] != 0)
                keys.control.push_back(codes[2 * per + i]);
            if (codes[3 * per + i] != 0)
                keys.alt.push_back(codes[3 * per + i]);
        }
        return keys;
    }

    Key key_of(xcb_keycode_t code) const {
        auto has = [code](const std::vector<xcb_keycode_t>& v) {
            return std::find(v.begin(), v.end(), code) != v.end();
        };
        return has(shift) ? Key::Shift : has(control) ? Key::Control : has(alt) ? Key::Alt : Key::Other;
    }
};

// Where a synthetic release lands so that no element takes it for a click.
constexpr Point outside_window{-1.0f, -1.0f};

Modifiers modifiers_of(std::uint16_t state) {
    return {(state & XCB_MOD_MASK_SHIFT) != 0, (state & XCB_MOD_MASK_CONTROL) != 0, (state & XCB_MOD_MASK_1) != 0};
}

} // namespace

struct ChildWindow::Impl {
    std::uint32_t parent = 0;
    WindowSettings settings;
    ApplicationFactory factory;

    std::thread thread;
    int wake_read = -1;
    int wake_write = -1;
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> running{false};
    std::atomic<std::uint32_t> window{0};
    std::atomic<float> scale{1.0f};
    std::atomic<std::uint64_t> frames{0};

    // Editor-thread state.
    xcb_connection_t* connection = nullptr;
    xcb_window_t id = 0;
    xcb_gcontext_t gc = 0;
    std::uint8_t depth = 24;
    ModifierKeys modifier_keys;
    Modifiers modifiers;
    std::unique_ptr<ApplicationBase> application;
    std::unique_ptr<UserInterface> ui;
    std::unique_ptr<WindowPresenter> presenter; // holds the picture the window shows
    bool needs_paint = true;                    // the tree or the pointer changed since the last paint
    bool expose = true;                         // the server lost the window's contents
    bool window_gone = false;
    bool left_button_held = false; // pressed in this window and not yet released

    ~Impl() {
        if (wake_read >= 0)
            ::close(wake_read);
        if (wake_write >= 0)
            ::close(wake_write);
    }

    void run(std::promise<bool>& opened);
    void loop();
    bool create_window();
    void teardown();
    void handle(xcb_generic_event_t* event);
    void deliver(const Event& event);
    void lose_pointer(std::uint32_t time);
    void frame();
    void present();
};

bool ChildWindow::Impl::create_window() {
    int screen_number = 0;
    connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(connection)) {
        return false;
    }
    const xcb_screen_t* screen = screen_of(connection, screen_number);
    if (screen == nullptr) {
        return false;
    }
    Reply<xcb_get_geometry_reply_t> parent_geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, parent), nullptr));
    if (!parent_geometry) {
        return false; // no such parent window
    }
    // The drawing is copied as 32-bit pixels; it needs a 24- or 32-bit visual.
    depth = screen->root_depth;
    if (depth != 24 && depth != 32) {
        return false;
    }
    const float s = settings.scale.value_or(display_scale_factor(connection, screen->root));
    scale = s;
    const PixelSize pixels = toolkit::pixel_size(settings.size, s);
    const auto width = static_cast<std::uint16_t>(pixels.width);
    const auto height = static_cast<std::uint16_t>(pixels.height);

    id = xcb_generate_id(connection);
    const std::uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
    const std::uint32_t values[] = {
        screen->white_pixel,
        0,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
            XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
        screen->default_colormap,
    };
    xcb_void_cookie_t created =
        xcb_create_window_checked(connection, depth, id, parent, 0, 0, width, height, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
    if (Reply<xcb_generic_error_t> error{xcb_request_check(connection, created)}) {
        return false;
    }
    window = id;
    // Hear of the parent's destruction too (each client has its own mask).
    const std::uint32_t parent_mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(connection, parent, XCB_CW_EVENT_MASK, parent_mask);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(settings.title.size()), settings.title.data());
    gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, id, 0, nullptr);
    xcb_map_window(connection, id);
    xcb_flush(connection);
    modifier_keys = ModifierKeys::query(connection);

    ui = std::make_unique<UserInterface>(settings.size);
    presenter = std::make_unique<WindowPresenter>(connection, id, gc, depth, settings.size, s);
    return true;
}

void ChildWindow::Impl::run(std::promise<bool>& opened) {
    pthread_setname_np(pthread_self(), editor_thread_name);
    bool created = false;
    try {
        created = create_window() && (application = factory()) != nullptr;
        if (created) {
            ui->rebuild(application->view());
        }
    } catch (...) {
        created = false;
    }
    if (!created) {
        teardown();
        opened.set_value(false);
        return;
    }
    running = true;
    opened.set_value(true);
    try {
        loop();
    } catch (...) {
        // A failing editor closes its window below; it must not take the host down.
    }
    teardown();
    running = false;
}

void ChildWindow::Impl::loop() {
    const auto interval = settings.frame_interval;
    auto next_frame = Clock::now();
    const int x_fd = xcb_get_file_descriptor(connection);
    while (!stop_requested && !window_gone) {
        // Rounded up: a wait cut to 0 ms would spin through the last millisecond before each frame.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_frame - Clock::now()).count();
        pollfd fds[] = {{x_fd, POLLIN, 0}, {wake_read, POLLIN, 0}};
        poll(fds, 2, static_cast<int>(std::max<long long>(wait, 0)));
        // Read the socket only when it has data; events already read wait in xcb's queue.
        const bool readable = (fds[0].revents & POLLIN) != 0;
        while (xcb_generic_event_t* event =
                   readable ? xcb_poll_for_event(connection) : xcb_poll_for_queued_event(connection)) {
            handle(event);
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            window_gone = true;
        }
        if (stop_requested || window_gone) {
            break;
        }
        if (Clock::now() >= next_frame) {
            frame();
            next_frame += interval;
            if (next_frame < Clock::now()) {
                next_frame = Clock::now() + interval; // fell behind: skip, do not burst
            }
        }
    }
}

void ChildWindow::Impl::teardown() {
    // The application and every state its tree refers to end on this thread.
    if (ui) {
        ui->clear();
    }
    application.reset();
    presenter.reset();
    if (connection != nullptr) {
        if (!xcb_connection_has_error(connection)) {
            if (gc != 0) {
                xcb_free_gc(connection, gc);
            }
            if (id != 0 && !window_gone) {
                xcb_destroy_window(connection, id);
            }
            xcb_flush(connection);
        }
        xcb_disconnect(connection);
        connection = nullptr;
    }
}

// Every input event may change a hover look; the messages it produced are
// applied at once, and the tree is built again for the next event.
void ChildWindow::Impl::deliver(const Event& event) {
    std::vector<std::any> messages = ui->dispatch(event);
    if (!messages.empty()) {
        ui->clear();
        for (std::any& message : messages) {
            application->apply(std::move(message));
        }
        ui->rebuild(application->view());
    }
    needs_paint = true;
}

// The window will not see the release of a drag that is going on: end it as a
// release outside the window would, so that nothing under the pointer counts
// as clicked.
void ChildWindow::Impl::lose_pointer(std::uint32_t time) {
    if (!left_button_held) {
        return;
    }
    left_button_held = false;
    deliver(Event::cursor_left(outside_window, time));
    deliver(Event::button_released(outside_window, MouseButton::Left, time, modifiers));
}

void ChildWindow::Impl::handle(xcb_generic_event_t* event) {
    const float s = scale;
    auto at = [s](std::int16_t x, std::int16_t y) { return Point{x / s, y / s}; };
    switch (event->response_type & 0x7f) {
    case XCB_EXPOSE: expose = true; break;
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
        modifiers = modifiers_of(e->state);
        deliver(Event::cursor_moved(at(e->event_x, e->event_y), e->time, modifiers));
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
        const bool press = (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
        modifiers = modifiers_of(e->state);
        const Point p = at(e->event_x, e->event_y);
        if (e->detail >= 4 && e->detail <= 7) {
            // Wheel clicks arrive as buttons 4-7 (up, down, left, right).
            if (press) {
                ScrollDelta delta{ScrollDelta::Unit::Lines, 0.0f, 0.0f};
                if (e->detail == 4)
                    delta.y = 1.0f;
                if (e->detail == 5)
                    delta.y = -1.0f;
                if (e->detail == 6)
                    delta.x = -1.0f;
                if (e->detail == 7)
                    delta.x = 1.0f;
                deliver(Event::wheel_scrolled(p, delta, e->time, modifiers));
            }
            break;
        }
        const MouseButton button = e->detail == 1   ? MouseButton::Left
                                   : e->detail == 2 ? MouseButton::Middle
                                                    : MouseButton::Right;
        if (button == MouseButton::Left) {
            left_button_held = press;
        }
        deliver(press ? Event::button_pressed(p, button, e->time, modifiers)
                      : Event::button_released(p, button, e->time, modifiers));
        break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
        const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
        const Key key = modifier_keys.key_of(e->detail);
        // The event's state is the one before it; apply the key itself.
        modifiers = modifiers_of(e->state);
        if (key == Key::Shift)
            modifiers.shift = press;
        if (key == Key::Control)
            modifiers.control = press;
        if (key == Key::Alt)
            modifiers.alt = press;
        const Point p = at(e->event_x, e->event_y);
        deliver(press ? Event::key_pressed(key, p, modifiers, e->time)
                      : Event::key_released(key, p, modifiers, e->time));
        break;
    }
    case XCB_ENTER_NOTIFY: {
        auto* e = reinterpret_cast<xcb_enter_notify_event_t*>(event);
        deliver(Event::cursor_entered(at(e->event_x, e->event_y), e->time));
        break;
    }
    case XCB_LEAVE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_leave_notify_event_t*>(event);
        deliver(Event::cursor_left(at(e->event_x, e->event_y), e->time));
        if (e->mode != XCB_NOTIFY_MODE_NORMAL) {
            lose_pointer(e->time); // the pointer grab went elsewhere or ended
        }
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        if (e->window == id || e->window == parent) {
            lose_pointer(XCB_CURRENT_TIME); // hidden, the window gets no release
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        if (e->window == id || e->window == parent) {
            window_gone = true; // the host tore the view down; so are we
        }
        break;
    }
    default: presenter->handle(event); break;
    }
}

// The application's frame message; the tree is built again only when the
// application says the view changed, and painted only where something did.
void ChildWindow::Impl::frame() {
    frames.fetch_add(1);
    if (auto message = application->frame_any()) {
        application->apply(std::move(*message));
        if (application->frame_changed_view()) {
            ui->rebuild(application->view());
            needs_paint = true;
        }
    }
    if (needs_paint || expose) {
        present();
    }
}

// Repaints what changed and shows it (everything after an expose). While the
// server still reads the last rectangles, both wait for the next frame.
void ChildWindow::Impl::present() {
    if (!presenter->ready()) {
        return;
    }
    Image& shown = presenter->picture();
    std::vector<PixelRect> rects;
    if (needs_paint) {
        rects = ui->repaint(shown);
    }
    if (expose) {
        rects = {{0, 0, shown.width(), shown.height()}};
    }
    needs_paint = false;
    expose = false;
    if (!rects.empty()) {
        presenter->present(rects);
    }
}

ChildWindow::ChildWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ChildWindow::~ChildWindow() { close(); }

void ChildWindow::close() {
    if (!impl_->thread.joinable()) {
        return;
    }
    impl_->stop_requested = true;
    const char wake = 1;
    [[maybe_unused]] const auto written = write(impl_->wake_write, &wake, 1);
    impl_->thread.join();
}

bool ChildWindow::is_running() const { return impl_->running; }

std::uint32_t ChildWindow::window_id() const { return impl_->window; }

float ChildWindow::scale_factor() const { return impl_->scale; }

std::uint64_t ChildWindow::frame_count() const { return impl_->frames; }

std::unique_ptr<ChildWindow> open_child_window(std::uint32_t parent, WindowSettings settings,
                                               ApplicationFactory factory) {
    auto impl = std::make_unique<ChildWindow::Impl>();
    impl->parent = parent;
    impl->settings = std::move(settings);
    impl->factory = std::move(factory);
    int fds[2];
    if (pipe(fds) != 0) {
        return nullptr;
    }
    impl->wake_read = fds[0];
    impl->wake_write = fds[1];
    std::promise<bool> opened;
    std::future<bool> result = opened.get_future();
    impl->thread = std::thread([raw = impl.get(), opened = std::move(opened)]() mutable { raw->run(opened); });
    if (!result.get()) {
        impl->thread.join();
        return nullptr;
    }
    return std::unique_ptr<ChildWindow>(new ChildWindow(std::move(impl)));
}

} // namespace quenmira::toolkit
