#pragma once
// Places one canvas program away from the window's corner, so the tests also
// check that window coordinates are turned into canvas coordinates.
#include <utility>
#include <variant>
#include <vector>

#include "gui/message.hpp"
#include "gui/toolkit/toolkit.hpp"

namespace quenmira::testing {

namespace tk = quenmira::toolkit;

inline constexpr tk::Point canvas_origin{30.0f, 20.0f};

template <class Program>
tk::Element placed(Program& program) {
    return tk::Column()
        .push(tk::Space::with_height(canvas_origin.y))
        .push(tk::Row().push(tk::Space::with_width(canvas_origin.x)).push(program.view()));
}

// Messages are collected, not applied: the program sees only its own events.
template <class Program>
tk::Simulator<Message> simulate(Program& program) {
    return tk::Simulator<Message>([&program] { return placed(program); }, {400.0f, 200.0f});
}

// Window position of a point given in canvas coordinates.
inline tk::Point at(tk::Point canvas_point) {
    return {canvas_origin.x + canvas_point.x, canvas_origin.y + canvas_point.y};
}

inline const message::SetParameters* as_set_parameters(const Message& m) {
    return std::get_if<message::SetParameters>(&m);
}

inline const message::SetParameter* as_set_parameter(const Message& m) {
    return std::get_if<message::SetParameter>(&m);
}

} // namespace quenmira::testing
