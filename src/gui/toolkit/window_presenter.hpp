#pragma once
// The window's picture and its way to the X11 window. On a local server with
// the MIT-SHM extension the picture lives in memory shared with the server,
// which reads the repainted rectangles from there (no copy, no socket
// traffic); otherwise they are sent in put-image requests. Editor thread only.
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/toolkit/geometry.hpp"
#include "gui/toolkit/image.hpp"

namespace quenmira::toolkit {

class WindowPresenter {
public:
    WindowPresenter(xcb_connection_t* connection, xcb_window_t window, xcb_gcontext_t gc, std::uint8_t depth,
                    Size logical_size, float scale);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // What the window shows; paint into it only while ready().
    Image& picture() { return *picture_; }
    // False while the server may still be reading the last rectangles shown.
    bool ready() const { return copies_in_flight_ == 0; }
    // Shows these rectangles of the picture.
    void present(const std::vector<PixelRect>& rects);
    // Call with every event; the presenter acts on its own and ignores the rest.
    void handle(const xcb_generic_event_t* event);

private:
    std::uint32_t* attach_shared_memory(std::size_t bytes);
    void put_image(const PixelRect& rect);
    void put_shared(const PixelRect& rect, bool last);

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_gcontext_t gc_;
    std::uint8_t depth_;
    std::uint32_t segment_ = 0; // the server's id of the shared segment; 0 without one
    void* shared_ = nullptr;    // the segment, mapped here
    std::uint8_t completion_event_ = 0;
    int copies_in_flight_ = 0;
    std::unique_ptr<Image> picture_;
};

} // namespace quenmira::toolkit
