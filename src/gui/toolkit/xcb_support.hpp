#pragma once
// Pieces of XCB use that the window, its presenter and the display scale share.
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quenmira::toolkit {

struct FreeDeleter {
    template <class T>
    void operator()(T* p) const {
        std::free(p);
    }
};
// A reply or error XCB hands over, freed with free() as XCB asks.
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The screen of this number on the connection's display; null when it has none.
inline const xcb_screen_t* screen_of(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < number && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    return screens.rem > 0 ? screens.data : nullptr;
}

} // namespace quenmira::toolkit
