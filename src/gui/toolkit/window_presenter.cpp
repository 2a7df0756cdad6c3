/*
 * Gets painted rectangles of a picture onto an X11 window by one of two routes, picked once in the
 * constructor. A nonzero segment_ marks the shared memory route, and the later methods test it to
 * tell which route is in use. There, a non-empty present() raises copies_in_flight_ by one and
 * handle() lowers it again on the server's completion event, so events must keep reaching handle()
 * or ready() stays false. On the put-image route nothing is counted and ready() always holds.
 */
#include "gui/toolkit/window_presenter.hpp"

#include "gui/toolkit/xcb_support.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quenmira::toolkit {

WindowPresenter::WindowPresenter(xcb_connection_t* connection, xcb_window_t window, xcb_gcontext_t gc,
                                 std::uint8_t depth, Size logical_size, float scale)
    : connection_(connection),
      window_(window),
      gc_(gc),
      depth_(depth) {
    const PixelSize size = pixel_size(logical_size, scale);
    // Four bytes a pixel: 924 by 812 pixels take 3,001,152 bytes. The count has to agree with the
    // Image's own width and height, which put_shared() gives the server as the segment's layout.
    const std::size_t bytes = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4;
    if (std::uint32_t* shared = attach_shared_memory(bytes)) {
        picture_ = std::make_unique<Image>(logical_size, scale, shared);
        std::memset(shared, 0, bytes);
    } else {
        picture_ = std::make_unique<Image>(logical_size, scale);
    }
}

WindowPresenter::~WindowPresenter() {
    // The picture goes first because its pixels may lie in the mapping that shmdt() removes below.
    picture_.reset();
    // A broken connection takes no more requests, but the local mapping is still removed.
    if (segment_ != 0 && !xcb_connection_has_error(connection_)) {
        xcb_shm_detach(connection_, segment_);
        xcb_flush(connection_);
    }
    if (shared_ != nullptr) {
        shmdt(shared_);
    }
}

std::uint32_t* WindowPresenter::attach_shared_memory(std::size_t bytes) {
    // This reply belongs to the connection and must not be freed, hence no Reply around it.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (extension == nullptr || !extension->present) {
        return nullptr;
    }
    Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr));
    if (!version) {
        return nullptr;
    }
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        return nullptr;
    }
    void* mapped = shmat(id, nullptr, 0);
    const std::uint32_t segment = xcb_generate_id(connection_);
    bool attached = false;
    // shmat() reports failure as -1, not as null.
    if (mapped != reinterpret_cast<void*>(-1)) {
        // Waits for the server's answer, because a server on another machine can offer the
        // extension and still be unable to attach this segment. It also means the server has
        // attached before the segment is marked for removal. The final 1 asks for read-only
        // access.
        Reply<xcb_generic_error_t> error(xcb_request_check(
            connection_, xcb_shm_attach_checked(connection_, segment, static_cast<std::uint32_t>(id), 1)));
        attached = !error;
    }
    // Marked for removal at once: the segment goes when both sides detach,
    // also if this process ends abruptly.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        if (mapped != reinterpret_cast<void*>(-1)) {
            shmdt(mapped);
        }
        return nullptr;
    }
    // Set only after full success, so a nonzero segment_ implies a valid mapping and event number.
    shared_ = mapped;
    segment_ = segment;
    completion_event_ = static_cast<std::uint8_t>(extension->first_event + XCB_SHM_COMPLETION);
    return static_cast<std::uint32_t*>(mapped);
}

void WindowPresenter::handle(const xcb_generic_event_t* event) {
    // The mask drops the top bit, which marks events sent by another client: 0xC1 and 0x41 both
    // compare as 65.
    if (segment_ != 0 && (event->response_type & 0x7f) == completion_event_) {
        // Stopping at zero matters since ready() tests for exactly zero.
        copies_in_flight_ = std::max(copies_in_flight_ - 1, 0);
    }
}

void WindowPresenter::present(const std::vector<PixelRect>& rects) {
    // Of three rectangles only the third asks for a completion; an empty list asks for none and
    // leaves ready() as it was.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (segment_ != 0) {
            put_shared(rects[i], i + 1 == rects.size());
        } else {
            put_image(rects[i]);
        }
    }
    xcb_flush(connection_);
}

// The server takes requests in order: one completion, for the last rectangle,
// says it has read them all.
void WindowPresenter::put_shared(const PixelRect& r, bool last) {
    xcb_shm_put_image(connection_, window_, gc_, static_cast<std::uint16_t>(picture_->width()),
                      static_cast<std::uint16_t>(picture_->height()), static_cast<std::uint16_t>(r.x),
                      static_cast<std::uint16_t>(r.y), static_cast<std::uint16_t>(r.width),
                      static_cast<std::uint16_t>(r.height), static_cast<std::int16_t>(r.x),
                      static_cast<std::int16_t>(r.y), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, segment_, 0);
    if (last) {
        ++copies_in_flight_;
    }
}

// One rectangle in bands as large as the server takes.
void WindowPresenter::put_image(const PixelRect& rect) {
    const Image& picture = *picture_;
    const int w = picture.width();
    // The server states its limit in units of four bytes; the 64 bytes taken off leave room for
    // the request's header. With a limit of 65535 units, 262076 bytes remain, which is 70 rows of
    // a rectangle 924 pixels wide.
    const std::size_t max_bytes = static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4 - 64;
    // At least one row, or the loop below would not advance.
    const int band = std::max(1, static_cast<int>(max_bytes / (static_cast<std::size_t>(rect.width) * 4)));
    std::vector<std::uint32_t> rows;
    for (int y = rect.y; y < rect.bottom(); y += band) {
        const int count = std::min(band, rect.bottom() - y);
        // Put-image wants rows packed to the rectangle's width, while the picture's rows are w
        // pixels apart. The buffer can be reused for the next band because XCB has copied or
        // written the data when the call returns.
        rows.resize(static_cast<std::size_t>(rect.width) * count);
        for (int r = 0; r < count; ++r) {
            std::memcpy(&rows[static_cast<std::size_t>(r) * rect.width],
                        picture.data() + static_cast<std::size_t>(y + r) * w + rect.x,
                        static_cast<std::size_t>(rect.width) * 4);
        }
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(rect.width),
                      static_cast<std::uint16_t>(count), static_cast<std::int16_t>(rect.x),
                      static_cast<std::int16_t>(y), 0, depth_, static_cast<std::uint32_t>(rows.size() * 4),
                      reinterpret_cast<const std::uint8_t*>(rows.data()));
    }
}

} // namespace quenmira::toolkit
