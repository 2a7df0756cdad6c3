// What a host's touch automation sees of each gesture: every automate call of
// a parameter lies between a begin and an end of that parameter; a drag is one
// gesture however long it goes on, a click, a wheel step or a double click is
// one of its own, and the end comes with the frame after the release.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <utility>
#include <string>

#include "editor_fixture.hpp"
#include "gui/lfo_target_picker.hpp"
#include "gui/modulation_source_picker.hpp"
#include "gui/radio_picker.hpp"
#include "gui/toolkit/simulator.hpp"
#include "gui/toolkit/toolkit.hpp"

namespace quenmira::testing {
namespace {

namespace tk = toolkit;

// One row of the table below. `automates_each` holds for every listed index, so a gesture that
// changes two parameters has to automate both equally often.
struct Gesture {
    const char* name;
    std::function<void(tk::Simulator<Message>&, EditorApplication&)> perform;
    std::vector<std::size_t> indices; // the parameters it changes
    std::size_t automates_each;       // automate calls per parameter
};

// GoogleTest finds this by its name and prints the gesture's name in failures instead of the
// struct's raw bytes.
void PrintTo(const Gesture& gesture, std::ostream* os) { *os << gesture.name; }

// Press, n moves of `step`, release; the frame after the release.
void drag(tk::Simulator<Message>& sim, tk::Point from, tk::Point step, int moves) {
    // The end point is `moves` steps away, so each move covers one step: {0, -3} with 5 moves goes
    // 15 units up, as y grows downwards.
    sim.drag(from, {from.x + step.x * static_cast<float>(moves), from.y + step.y * static_cast<float>(moves)}, moves);
    // Needed even after the release, because the end of the gesture is sent with this frame.
    sim.frame();
}

// The header's tab: the second view, where the later parameters are.
void show_second_view(tk::Simulator<Message>& sim) { sim.click(centre_of(sim, view_tab_id)); }

// The index functions count slots, operators and LFOs from 0, the constants' names from 1.
const std::size_t slot_1_source = slot_parameter_index(0, SlotRow::Source);
const std::size_t slot_6_target = slot_parameter_index(5, SlotRow::Target);
const std::size_t slot_3_amount = slot_parameter_index(2, SlotRow::Amount);
const std::size_t op_2_curve = *operator_parameter_index(1, OperatorRow::VelocityCurve);
const std::size_t lfo_4_delay = lfo_parameter_index(3, LfoRow::Delay);
const std::size_t bend_range = master_parameter_index(MasterRow::BendRange);

const Gesture gestures[] = {
    {"knob drag",
     [](auto& sim, auto&) {
         drag(sim, centre_of(sim, knob_id(0)), {0, -3}, 5);
     },
     {0},
     5},
    {"double click on a knob",
     [](auto& sim, auto&) {
         const tk::Point at = centre_of(sim, knob_id(0));
         sim.click(at);
         // A pause short enough for the two clicks to count as a double click. Together they may
         // send one automate, so the first click must not add one of its own.
         sim.advance(120);
         sim.click(at);
         sim.frame();
     },
     {0},
     1},
    {"wheel step",
     [](auto& sim, auto&) {
         sim.scroll_lines(centre_of(sim, knob_id(3)), 1.0f);
         sim.frame();
     },
     {3},
     1},
    {"radio click",
     [](auto& sim, auto&) {
         sim.click(centre_of(sim, radio_id(4, 1)));
         sim.frame();
     },
     {4},
     1},
    {"LFO target chosen in its list",
     [](auto& sim, auto&) {
         sim.click(centre_of(sim, lfo_target_picker_id(0)));
         const tk::Rectangle menu = sim.user_interface().menu_bounds().value();
         // Aims at the middle of the fourth entry: 1 unit of edge, three rows of 24 and half a
         // row, 85 units below the menu's top.
         sim.click({menu.x + 20.0f, menu.y + 1.0f + 3 * 24.0f + 12.0f});
         sim.frame();
     },
     {59},
     1},
    {"matrix circle click",
     [](auto& sim, auto& app) {
         sim.click(on_canvas(sim, app.modulation_matrix(), modulation_box_rectangle(3, 1).center()));
         sim.frame();
     },
     {48},
     1},
    {"matrix square drag",
     [](auto& sim, auto& app) {
         // The square's centre is in the canvas's own units, so it is shifted to window units
         // before the pointer goes there.
         const tk::Point square = on_canvas(sim, app.modulation_matrix(), operator_square(0).center());
         sim.move_to(square);
         drag(sim, square, {0, -2}, 4);
     },
     {2},
     4},
    {"release handle drag",
     [](auto& sim, auto& app) {
         const Envelope& e = app.operator_widgets(0).envelope();
         // Taken once, before the drag: the handle moves with the pointer, and a later reading
         // would give another place.
         const tk::Point handle = on_canvas(sim, e, e.release_handle().centre);
         sim.move_to(handle);
         drag(sim, handle, {4, 0}, 3);
     },
     {14},
     3},
    {"slot amount drag",
     [](auto& sim, auto&) {
         // The view has to change before the knob's centre is looked up. The click on the tab is
         // recorded too, so it must not send a call for any parameter.
         show_second_view(sim);
         drag(sim, centre_of(sim, knob_id(slot_3_amount)), {0, -3}, 4);
     },
     {slot_3_amount},
     4},
    {"double click on the bend knob",
     [](auto& sim, auto&) {
         show_second_view(sim);
         const tk::Point at = centre_of(sim, knob_id(bend_range));
         sim.click(at);
         sim.advance(120);
         sim.click(at);
         sim.frame();
     },
     {bend_range},
     1},
    {"wheel step on an LFO delay",
     [](auto& sim, auto&) {
         show_second_view(sim);
         sim.scroll_lines(centre_of(sim, knob_id(lfo_4_delay)), 1.0f);
         sim.frame();
     },
     {lfo_4_delay},
     1},
    {"velocity curve radio click",
     [](auto& sim, auto&) {
         show_second_view(sim);
         sim.click(centre_of(sim, radio_id(op_2_curve, 2)));
         sim.frame();
     },
     {op_2_curve},
     1},
    {"slot source chosen in its list",
     [](auto& sim, auto&) {
         show_second_view(sim);
         sim.click(centre_of(sim, slot_source_picker_id(0)));
         const tk::Rectangle menu = sim.user_interface().menu_bounds().value();
         sim.click({menu.x + 20.0f, menu.y + 1.0f + 3 * 24.0f + 12.0f});
         sim.frame();
     },
     {slot_1_source},
     1},
    {"slot target chosen in its columns",
     [](auto& sim, auto&) {
         show_second_view(sim);
         sim.click(centre_of(sim, slot_target_picker_id(5)));
         const tk::Rectangle menu = sim.user_interface().menu_bounds().value();
         // Near the menu's right edge, to land in the last column, and 61 units down, in the
         // middle of the third row.
         sim.click({menu.right() - 20.0f, menu.y + 1.0f + 2 * 24.0f + 12.0f});
         sim.frame();
     },
     {slot_6_target},
     1},
    {"attack handle drag",
     [](auto& sim, auto& app) {
         const Envelope& e = app.operator_widgets(1).envelope();
         const tk::Point handle = on_canvas(sim, e, e.attack_handle().centre);
         sim.move_to(handle);
         // A diagonal step changes both parameters at once, so three moves give three automates
         // for each, six in all.
         drag(sim, handle, {2, 2}, 3);
     },
     {24, 25},
     3},
};

class EditorGestures : public EditorTest, public ::testing::WithParamInterface<Gesture> {
protected:
    EditorGestures() {
        // Operator 2's stages apart, so that its handles do not overlap.
        for (const auto& [index, value] : {std::pair{24, 0.1f}, {25, 0.8f}, {26, 0.1f}, {27, 0.5f}, {28, 0.2f}}) {
            // Set before the simulator's first frame, so the handles are laid out apart from the
            // start. Host calls made here are dropped by the clear that precedes the gesture.
            state->set_parameter(index, value);
        }
    }
};

// Calls are sorted into one string per parameter, so calls of two parameters may interleave freely
// while the order within each is checked exactly.
TEST_P(EditorGestures, EveryAutomateOfAParameterLiesInOneBeginEndPair) {
    const Gesture& gesture = GetParam();
    {
        tk::Simulator<Message> sim(*app);
        // The first frame comes before the clear, so that what opening the editor sends is not
        // counted as part of the gesture.
        sim.frame();
        host.clear();
        gesture.perform(sim, *app);
        // Later frames send nothing more.
        for (int i = 0; i < 3; ++i) {
            sim.frame();
        }
    }
    std::map<std::size_t, std::string> sequence; // B(egin), A(utomate), E(nd) per parameter
    for (const HostCall& call : host.calls()) {
        // Any other opcode becomes '?', which no expected string contains, so a stray call for a
        // listed parameter fails the comparison.
        const char mark = call.opcode == vst2::audioMasterBeginEdit  ? 'B'
                          : call.opcode == vst2::audioMasterEndEdit  ? 'E'
                          : call.opcode == vst2::audioMasterAutomate ? 'A'
                                                                     : '?';
        sequence[static_cast<std::size_t>(call.index)] += mark;
    }
    // A call for an unlisted parameter adds an entry and is caught here. This must come before the
    // loop, whose operator[] would create entries for missing indices.
    ASSERT_EQ(sequence.size(), gesture.indices.size()) << gesture.name << ": only its parameters";
    for (std::size_t index : gesture.indices) {
        const std::string& s = sequence[index];
        const std::size_t automates = gesture.automates_each;
        // Five moves of a knob expect "BAAAAAE". A gesture broken off and begun again would give
        // something like "BAAEBAAAE" and fail.
        const std::string expected = "B" + std::string(automates, 'A') + "E";
        EXPECT_EQ(s, expected) << gesture.name << ", parameter " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Gestures, EditorGestures, ::testing::ValuesIn(gestures), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        // GoogleTest accepts only letters, digits and underscores here, so "knob drag" becomes
        // "knob_drag". Two gestures must not end up with the same name.
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

TEST_F(EditorTest, ADragStillGoingWhenTheWindowClosesIsEnded) {
    {
        tk::Simulator<Message> sim(*app);
        const tk::Point knob = centre_of(sim, knob_id(1));
        sim.press(knob);
        sim.move_to({knob.x, knob.y - 5});
        // Lets the begin go out while the button is still down.
        sim.frame();
        EXPECT_EQ(host.count_of(vst2::audioMasterBeginEdit), 1u);
        EXPECT_EQ(host.count_of(vst2::audioMasterEndEdit), 0u) << "held: the gesture goes on";
    }
    // The simulator refers to the application, so it has already gone out of scope. Destroying the
    // application mid-drag is what has to send the end.
    app.reset();
    const auto calls = host.calls();
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().opcode, vst2::audioMasterEndEdit);
    EXPECT_EQ(calls.back().index, 1);
}

TEST_F(EditorTest, APointerGrabLostMidDragEndsTheGestureWithoutAClick) {
    tk::Simulator<Message> sim(*app);
    // A press on the 4 -> 2 circle, then another client takes the pointer: the
    // window sends the leave and a release outside everything.
    const tk::Point circle = on_canvas(sim, app->modulation_matrix(), modulation_box_rectangle(3, 1).center());
    sim.move_to(circle);
    sim.press(circle);
    sim.send(tk::Event::cursor_left(circle));
    sim.send(tk::Event::button_released({-1.0f, -1.0f}));
    // Nothing clears the recorder in this test, so this also relies on the fixture's setup having
    // sent no calls.
    EXPECT_TRUE(host.calls().empty()) << "no click on the circle";

    const tk::Point knob = centre_of(sim, knob_id(1));
    sim.press(knob);
    sim.move_to({knob.x, knob.y - 5});
    sim.send(tk::Event::cursor_left({knob.x, knob.y - 5}));
    sim.send(tk::Event::button_released({-1.0f, -1.0f}));
    sim.frame();
    // Counted over the whole test: one begin means the knob's drag sent its own and the abandoned
    // press on the circle sent none, even with the later frame.
    EXPECT_EQ(host.count_of(vst2::audioMasterBeginEdit), 1u);
    EXPECT_EQ(host.count_of(vst2::audioMasterEndEdit), 1u);
    EXPECT_FALSE(app->master_frequency().is_dragging());
}

TEST_F(EditorTest, LeavingTheWindowClearsTheHoverOfHandlesAndMatrixBoxes) {
    tk::Simulator<Message> sim(*app);
    const Envelope& e = app->operator_widgets(0).envelope();
    const tk::Point handle = on_canvas(sim, e, e.release_handle().centre);
    sim.move_to(handle);
    // Fatal, because without a hover to begin with, the Normal status after leaving would prove
    // nothing. The same holds for the two boxes below.
    ASSERT_EQ(e.release_handle().status, DraggerStatus::Hover);
    sim.send(tk::Event::cursor_left(handle));
    EXPECT_EQ(e.release_handle().status, DraggerStatus::Normal);

    const ModulationMatrix& m = app->modulation_matrix();
    const tk::Point square = on_canvas(sim, m, operator_square(2).center());
    sim.move_to(square);
    ASSERT_EQ(m.operator_boxes()[2].status, OperatorBoxStatus::Hover);
    sim.send(tk::Event::cursor_left(square));
    EXPECT_EQ(m.operator_boxes()[2].status, OperatorBoxStatus::Normal);

    const tk::Point circle = on_canvas(sim, m, modulation_box_rectangle(3, 0).center());
    sim.move_to(circle);
    ASSERT_TRUE(m.modulation_boxes()[2].hovered);
    sim.send(tk::Event::cursor_left(circle));
    EXPECT_FALSE(m.modulation_boxes()[2].hovered);
}

} // namespace
} // namespace quenmira::testing
