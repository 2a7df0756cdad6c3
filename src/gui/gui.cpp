/*
 * Opens, closes and measures the editor window for the host, holding at most one child window at a
 * time. Opening first reaps a window whose thread has ended, then starts a new one whose factory
 * builds the application on the editor thread. The state and the reports object belong to this
 * object rather than to the window, so the editor can be closed and opened repeatedly.
 */
#include "gui/gui.hpp"

#include <cstdint>
#include <exception>
#include <string>

#include "gui/editor_application.hpp"
#include "gui/editor_reports.hpp"
#include "preset_bank/sync_state.hpp"
#include "gui/toolkit/display_scale.hpp"
#include "gui/toolkit/window.hpp"
#include "log/log.hpp"

namespace quenmira {

// The reports object is built from state_, because the parameter has already been moved from; this
// relies on state_ being declared before reports_.
Gui::Gui(std::shared_ptr<SyncState> state)
    : state_(std::move(state)),
      reports_(std::make_shared<EditorReports>(state_->host())) {}

Gui::~Gui() { close(); }

bool Gui::open(void* parent) {
    if (window_ && !is_open()) {
        close(); // its parent is gone: reap the ended editor thread
    }
    if (window_ || parent == nullptr) {
        return false;
    }
    try {
        toolkit::WindowSettings settings;
        settings.title = "Quenmira";
        settings.size = {static_cast<float>(width), static_cast<float>(height)};
        settings.scale = host_scale_;
        const auto parent_id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(parent));
        // The application is made, used and destroyed on the editor thread; it
        // holds its own share of the state until then.
        window_ = toolkit::open_child_window(parent_id, settings, [state = state_, reports = reports_] {
            return std::make_unique<EditorApplication>(state, *reports);
        });
    } catch (const std::exception& error) {
        log::info(std::string("editor window: ") + error.what());
        window_.reset();
    } catch (...) {
        window_.reset();
    }
    return window_ != nullptr;
}

void Gui::close() {
    if (window_) {
        reports_->hold();
        window_->close();
        window_.reset();
        reports_->send_held();
    }
}

bool Gui::is_open() const { return window_ && window_->is_running(); }

std::uint32_t Gui::window_id() const { return window_ ? window_->window_id() : 0; }

bool Gui::set_scale(double factor) {
    // The range test is negated as a whole so that NaN, which fails both comparisons, is refused
    // too.
    if (is_open() || !(factor >= toolkit::min_scale_factor && factor <= toolkit::max_scale_factor)) {
        return false;
    }
    host_scale_ = static_cast<float>(factor);
    return true;
}

toolkit::PixelSize Gui::size_in_pixels() const {
    // A window whose thread has ended does not count as open, so its scale is ignored here. At a
    // factor of 1.5 the result is 1386 x 1218.
    const float scale = is_open() ? window_->scale_factor() : host_scale_.value_or(toolkit::display_scale_factor());
    return toolkit::pixel_size({static_cast<float>(width), static_cast<float>(height)}, scale);
}

std::uint64_t Gui::frame_count() const { return window_ ? window_->frame_count() : 0; }

} // namespace quenmira
