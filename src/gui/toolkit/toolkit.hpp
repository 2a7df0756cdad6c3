#pragma once
// The small GUI layer the editor is built on, Elm-style: the application
// keeps its state, its elements send messages, update() applies them and
// view() builds the element tree again, which the layer lays out and draws
// (into the X11 child window, or into an image without any X server).
//
//     namespace tk = quenmira::toolkit;
//     struct Increment {};
//     struct SetLevel { float level; };
//     using Msg = std::variant<Increment, SetLevel>;   // any copyable type
//
//     class Counter : public tk::Application<Msg> {
//     public:
//         void update(Msg m) override { if (std::holds_alternative<Increment>(m)) ++count_; }
//         tk::Element view() override
//         {
//             return tk::Column()
//                 .spacing(4)
//                 .align_items(tk::Alignment::Center)
//                 .push(tk::Text(std::to_string(count_)).size(21).face(tk::FontFace::Bold))
//                 .push(tk::Button<Msg>("ADD").on_press(Increment{}))
//                 .push(tk::Knob<Msg>(knob_, [](float p) { return SetLevel{p}; }));
//         }
//     private:
//         int count_ = 0;
//         tk::KnobState knob_{0.5f, 0.5f};
//     };
//
//     // Looking at it, and driving it in a test:
//     Counter app;
//     tk::render_to_png(app, {200, 120}, 2.0f, tk::artifact_path("counter.png"));
//     tk::Simulator<Msg> sim(app, {200, 120});
//     auto sent = sim.click(sim.bounds_of_text("ADD")->center());   // {Increment{}}
//
//     // In the host's window (the handle's destruction closes it):
//     auto window = tk::open_child_window(parent_xid, {}, [] { return std::make_unique<Counter>(); });
//
// A canvas is a CanvasProgram<Msg> object owned by the application, drawing
// into a Frame (usually through a Cache) and answering events with an
// optional message; see canvas.hpp.
#include "gui/toolkit/application.hpp"
#include "gui/toolkit/canvas.hpp"
#include "gui/toolkit/color.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/toolkit/event.hpp"
#include "gui/toolkit/font.hpp"
#include "gui/toolkit/geometry.hpp"
#include "gui/toolkit/image.hpp"
#include "gui/toolkit/knob_state.hpp"
#include "gui/toolkit/layout.hpp"
#include "gui/toolkit/pick_list_state.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/toolkit/simulator.hpp"
#include "gui/toolkit/style.hpp"
#include "gui/toolkit/user_interface.hpp"
#include "gui/toolkit/window.hpp"
