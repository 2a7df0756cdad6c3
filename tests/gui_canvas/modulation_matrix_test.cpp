// Modulation matrix: geometry from the diagonal rule, routing from the mod-out
// values, line strokes, clicks on the circles and volume drags on the squares.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "canvas_harness.hpp"
#include "gui/modulation_matrix.hpp"

namespace quenmira {
namespace {

using testing::as_set_parameter;
using testing::at;
using toolkit::Point;
using toolkit::Rectangle;

// Operators run up the diagonal, operator 1 at the bottom right and operator 4 at the top left. A
// circle takes its column from the target's square and its row from the source's, inset by 2 to
// centre 10 units in 14: for 4->1, x = 66.5 + 2 = 68.5 and y = 6.5 + 2 = 8.5.
TEST(ModulationMatrixGeometry, RulePlacesEverythingOnTheDesignedPixels) {
    const Rectangle squares[] = {{66.5f, 67.5f, 14.0f, 14.0f},
                                 {46.5f, 47.5f, 14.0f, 14.0f},
                                 {26.5f, 27.5f, 14.0f, 14.0f},
                                 {6.5f, 6.5f, 14.0f, 14.0f}};
    for (std::size_t op = 0; op < 4; ++op) {
        EXPECT_EQ(operator_square(op), squares[op]) << "operator " << op + 1;
        EXPECT_EQ(operator_label_position(op), (Point{squares[op].x + 3.0f, squares[op].y}));
    }
    struct Circle {
        std::size_t source, target;
        Point top_left;
    };
    // The order is part of what is checked, since later tests pick boxes by position: 2 is 4->1, 4
    // is 3->1 and 5 is 2->1. Operators count from 0 here, so source 3 is operator 4.
    const Circle circles[] = {{3, 2, {28.5f, 8.5f}},  {3, 1, {48.5f, 8.5f}},  {3, 0, {68.5f, 8.5f}},
                              {2, 1, {48.5f, 29.5f}}, {2, 0, {68.5f, 29.5f}}, {1, 0, {68.5f, 49.5f}}};
    const ModulationMatrix matrix{ModulationMatrixValues{}};
    for (std::size_t i = 0; i < 6; ++i) {
        const Circle& c = circles[i];
        EXPECT_EQ(modulation_box_rectangle(c.source, c.target),
                  (Rectangle{c.top_left.x, c.top_left.y, 10.0f, 10.0f}));
        const ModulationBox& box = matrix.modulation_boxes()[i];
        EXPECT_EQ(box.source, c.source);
        EXPECT_EQ(box.target, c.target);
        EXPECT_EQ(box.centre, (Point{c.top_left.x + 5.0f, c.top_left.y + 5.0f}));
    }
    EXPECT_EQ(matrix.operator_boxes()[3].centre, (Point{13.5f, 13.5f}));
    EXPECT_EQ(matrix.operator_boxes()[0].centre, (Point{73.5f, 74.5f}));
}

// Keeps the first point of each segment, so a line with one bend comes out as three points: start,
// corner and end.
std::vector<Point> points_of(const toolkit::Path& path) {
    std::vector<Point> points;
    for (const toolkit::PathSegment& s : path.segments()) {
        points.push_back(s.a);
    }
    return points;
}

struct RoutingCase {
    double operator_3_mod_out;
    double operator_4_mod_out;
    std::size_t operator_3_target;
    std::size_t operator_4_target;
};

class ModulationMatrixRouting : public ::testing::TestWithParam<RoutingCase> {};

TEST_P(ModulationMatrixRouting, ActiveCirclesAndLinesFollowTheTargets) {
    const RoutingCase& c = GetParam();
    ModulationMatrixValues values;
    values.operator_3_mod_out = c.operator_3_mod_out;
    values.operator_4_mod_out = c.operator_4_mod_out;
    const ModulationMatrix built(values);
    // Starts from the defaults and gets the same two values as parameter updates, so the
    // constructor and set_value must arrive at the same routing, circles and lines.
    ModulationMatrix updated{ModulationMatrixValues{}};
    EXPECT_TRUE(updated.set_value(33, c.operator_3_mod_out));
    EXPECT_TRUE(updated.set_value(48, c.operator_4_mod_out));

    for (const ModulationMatrix* m : {&built, static_cast<const ModulationMatrix*>(&updated)}) {
        EXPECT_EQ(m->operator_3_target(), c.operator_3_target);
        EXPECT_EQ(m->operator_4_target(), c.operator_4_target);
        for (const ModulationBox& box : m->modulation_boxes()) {
            // Operator 2 can only modulate operator 1, so its circle is active in every case;
            // operators 3 and 4 each light just the circle of their current target.
            const bool expected = box.source == 1 || (box.source == 2 && box.target == c.operator_3_target) ||
                                  (box.source == 3 && box.target == c.operator_4_target);
            EXPECT_EQ(box.active, expected) << box.source + 1 << "->" << box.target + 1;
        }
        // Across the source's row to the circle, then down the target's column.
        const auto& squares = m->operator_boxes();
        // Indexed by source operator. Entry 0 is never read, as the loop starts at operator 2,
        // whose target is fixed at operator 1.
        const std::size_t targets[] = {0, 0, c.operator_3_target, c.operator_4_target};
        for (std::size_t op = 1; op < 4; ++op) {
            // The corner is also the centre of the active circle: for 4->1 it is x = 73.5 from
            // operator 1's square and y = 13.5 from operator 4's, the middle of the circle at
            // 68.5, 8.5.
            const Point corner{squares[targets[op]].centre.x, squares[op].centre.y};
            EXPECT_EQ(points_of(m->modulation_line(op).path),
                      (std::vector<Point>{squares[op].centre, corner, squares[targets[op]].centre}))
                << "operator " << op + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ModOut, ModulationMatrixRouting,
                         ::testing::Values(RoutingCase{0.0, 0.0, 0, 0}, RoutingCase{1.0, 0.5, 1, 1},
                                           RoutingCase{1.0, 1.0, 1, 2}, RoutingCase{0.0, 1.0, 0, 2}));

TEST(ModulationMatrixLines, AdditiveLinesRunDownToTheOutputBar) {
    const ModulationMatrix m{ModulationMatrixValues{}};
    for (std::size_t op = 0; op < 4; ++op) {
        const Point centre = m.operator_boxes()[op].centre;
        EXPECT_EQ(points_of(m.additive_line(op).path), (std::vector<Point>{centre, {centre.x, 91.5f}}));
        EXPECT_FLOAT_EQ(m.additive_line(op).stroke.width, 3.0f);
    }
}

// Twice the volume, capped at 1, is the opacity the two lines share out: additive gets that times
// the additive value, modulation the rest. Volume 0.5 with additive 0.25 gives 0.25 and 0.75.
// Above volume 0.5 the opacity stays full and the green fades instead, reaching black at 1.0.
struct StrokeCase {
    double volume;
    double additive;
    float additive_alpha;
    float modulation_alpha;
    float green; // sRGB
};

class ModulationMatrixStrokes : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(ModulationMatrixStrokes, AlphaSplitsByAdditiveAndColourDarkensAboveHalfVolume) {
    const StrokeCase& c = GetParam();
    ModulationMatrix m{ModulationMatrixValues{}};
    ASSERT_TRUE(m.set_value(29, c.volume));   // operator 3 volume
    ASSERT_TRUE(m.set_value(32, c.additive)); // operator 3 additive
    // Both lines of an operator must have the same colour; only their alpha differs.
    for (const toolkit::Color& color : {m.additive_line(2).stroke.color, m.modulation_line(2).stroke.color}) {
        EXPECT_FLOAT_EQ(color.r, 0.0f);
        EXPECT_NEAR(color.g, c.green, 1e-4);
        EXPECT_FLOAT_EQ(color.b, 0.0f);
    }
    EXPECT_NEAR(m.additive_line(2).stroke.color.a, c.additive_alpha, 1e-6);
    EXPECT_NEAR(m.modulation_line(2).stroke.color.a, c.modulation_alpha, 1e-6);
}

// Linear green 0.25 encodes to sRGB 0.5371; at volume 0.75 the linear-light
// mix is 0.125, sRGB 0.3886 (a mix of the encoded values would give 0.2686).
INSTANTIATE_TEST_SUITE_P(
    VolumeAndAdditive, ModulationMatrixStrokes,
    ::testing::Values(StrokeCase{0.0, 0.0, 0.0f, 0.0f, 0.5371f}, StrokeCase{0.0, 1.0, 0.0f, 0.0f, 0.5371f},
                      StrokeCase{0.25, 0.0, 0.0f, 0.5f, 0.5371f}, StrokeCase{0.5, 0.0, 0.0f, 1.0f, 0.5371f},
                      StrokeCase{0.5, 1.0, 1.0f, 0.0f, 0.5371f}, StrokeCase{0.5, 0.25, 0.25f, 0.75f, 0.5371f},
                      StrokeCase{0.75, 0.5, 0.5f, 0.5f, 0.3886f}, StrokeCase{1.0, 0.0, 0.0f, 1.0f, 0.0f},
                      StrokeCase{1.0, 1.0, 1.0f, 0.0f, 0.0f}));

TEST(ModulationMatrixLines, OperatorOneSendsEverythingToTheOutput) {
    ModulationMatrixValues values;
    // This 0.0 must be ignored: were it used as the additive share, the line to the output would
    // have alpha 0 instead of 1.
    values.additive[0] = 0.0; // operator 1 has no additive parameter
    ModulationMatrix m(values);
    EXPECT_FLOAT_EQ(m.additive_line(0).stroke.color.a, 1.0f); // volume 0.5
    EXPECT_TRUE(m.set_value(2, 0.2));
    // Volume 0.2 doubled gives alpha 0.4, all of it on the additive line.
    EXPECT_NEAR(m.additive_line(0).stroke.color.a, 0.4f, 1e-6);
    EXPECT_FALSE(m.set_value(3, 0.2)); // operator 1 pan: not drawn
    EXPECT_TRUE(m.set_value(6, 0.2));  // feedback: accepted, nothing drawn changes
    EXPECT_FALSE(m.set_value(59, 0.2));
}

// The reverse of the routing table: a click sends the source operator's mod-out index, 33 or 48,
// with the value that selects the circle's target. The 2->1 circle is left out because it has
// nothing to send.
struct ClickCase {
    std::size_t source;
    std::size_t target;
    std::size_t index;
    double value;
};

class ModulationMatrixClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ModulationMatrixClick, SendsTheCirclesTarget) {
    const ClickCase& c = GetParam();
    ModulationMatrix m{ModulationMatrixValues{}};
    auto sim = testing::simulate(m);
    const Rectangle r = modulation_box_rectangle(c.source, c.target);
    // at() turns a canvas position into the window position the simulated pointer uses.
    const auto sent = sim.click(at(r.center()));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Message(message::SetParameter{c.index, c.value}));
    // Edges count as inside.
    const auto on_edge = sim.click(at({r.x + r.width, r.y}));
    ASSERT_EQ(on_edge.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Circles, ModulationMatrixClick,
                         ::testing::Values(ClickCase{3, 2, 48, 1.0}, ClickCase{3, 1, 48, 0.5},
                                           ClickCase{3, 0, 48, 0.0}, ClickCase{2, 1, 33, 1.0},
                                           ClickCase{2, 0, 33, 0.0}));

TEST(ModulationMatrixEvents, TheFixedTwoToOneCircleNeverReacts) {
    ModulationMatrix m{ModulationMatrixValues{}};
    auto sim = testing::simulate(m);
    // A reference into the matrix, so the checks below read the box's state after the events, not
    // a copy taken before them.
    const ModulationBox& fixed = m.modulation_boxes()[5];
    ASSERT_EQ(fixed.source, 1u);
    EXPECT_TRUE(sim.click(at(fixed.centre)).empty());
    EXPECT_FALSE(fixed.hovered);
    EXPECT_FALSE(fixed.pressed);
    // Both adjustable operators now target operator 1 as well, which must not switch off the fixed
    // circle.
    m.set_value(33, 0.0);
    m.set_value(48, 0.0);
    EXPECT_TRUE(fixed.active);
}

// The pressed state outlives the pointer leaving the circle, while hovered does not. The click is
// decided at the release, which needs both the earlier press and the pointer back over the circle.
TEST(ModulationMatrixEvents, PressLeaveReturnReleaseStillClicks) {
    ModulationMatrix m{ModulationMatrixValues{}};
    auto sim = testing::simulate(m);
    const Point circle = at(modulation_box_rectangle(3, 0).center());
    sim.press(circle);
    EXPECT_TRUE(sim.move_to(at({40.0f, 60.0f})).empty());
    EXPECT_FALSE(m.modulation_boxes()[2].hovered);
    const auto sent = sim.release(circle); // moves back over the circle first
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Message(message::SetParameter{48, 0.0}));
    EXPECT_FALSE(m.modulation_boxes()[2].pressed);
    // Without a press, a release over the circle sends nothing.
    EXPECT_TRUE(sim.release(circle).empty());
}

TEST(ModulationMatrixEvents, HoverFillsACircleAndClearsTheCache) {
    ModulationMatrix m{ModulationMatrixValues{}};
    auto sim = testing::simulate(m);
    toolkit::Frame frame({87.0f, 98.0f});
    // The cache has to be filled first, or the checks that it is kept or dropped would mean
    // nothing.
    m.draw(frame, {});
    ASSERT_TRUE(m.has_cached_drawing());
    sim.move_to(at({3.0f, 50.0f})); // empty background
    EXPECT_TRUE(m.has_cached_drawing());
    sim.move_to(at(modulation_box_rectangle(2, 0).center()));
    EXPECT_TRUE(m.modulation_boxes()[4].hovered);
    EXPECT_FALSE(m.has_cached_drawing());
    // Draws again so that the value change below has a cache to drop.
    m.draw(frame, {});
    m.set_value(47, 0.3);
    EXPECT_FALSE(m.has_cached_drawing());
}

TEST(ModulationMatrixEvents, DraggingASquareChangesItsVolumeByOnePer100Units) {
    ModulationMatrixValues values;
    values.volumes[1] = 0.5;
    ModulationMatrix m(values);
    auto sim = testing::simulate(m);
    const Point square = at(m.operator_boxes()[1].centre);
    sim.move_to(square);
    EXPECT_EQ(m.operator_boxes()[1].status, OperatorBoxStatus::Hover);
    sim.press(square);
    EXPECT_EQ(m.operator_boxes()[1].status, OperatorBoxStatus::Dragging);

    // Only the vertical distance counts: 25 units up add 0.25 to the starting 0.5, and the 30
    // units sideways add nothing. Index 15 is operator 2's volume.
    auto sent = sim.move_to({square.x + 30.0f, square.y - 25.0f});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(as_set_parameter(sent[0])->index, 15u);
    EXPECT_NEAR(as_set_parameter(sent[0])->value, 0.75, 1e-9);
    // 80 units up would give 0.5 + 0.8 = 1.3, which is limited to 1.0.
    sent = sim.move_to({square.x, square.y - 80.0f});
    EXPECT_DOUBLE_EQ(as_set_parameter(sent[0])->value, 1.0);

    // Far below: 0.0, never less, on every step of the way.
    for (float dy = 10.0f; dy <= 2000.0f; dy += 170.0f) {
        sent = sim.move_to({square.x, square.y + dy});
        // A message is sent for each move even while the value stays at the limit. The first step,
        // 10 down, gives 0.4; the next, 180 down, would give -1.3 and is held at 0.0.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_GE(as_set_parameter(sent[0])->value, 0.0);
    }
    EXPECT_DOUBLE_EQ(as_set_parameter(sent[0])->value, 0.0);

    // Releasing at the current cursor position adds no further travel. The pointer is far below
    // the square by then, so the status goes to Normal and not to Hover.
    sim.release(sim.user_interface().cursor());
    EXPECT_EQ(m.operator_boxes()[1].status, OperatorBoxStatus::Normal);
    EXPECT_TRUE(sim.move_to({square.x, square.y + 20.0f}).empty());
}

TEST(ModulationMatrixEvents, ASquareCanBeGrabbedRightAfterTheCircleAboveIt) {
    ModulationMatrixValues values;
    values.volumes[2] = 0.5;
    ModulationMatrix m(values);
    auto sim = testing::simulate(m);
    const Point square = at(m.operator_boxes()[2].centre);
    const Point circle = at(modulation_box_rectangle(3, 2).center()); // 21 units above
    // The move onto the circle is taken by the circle's hover and the move
    // back by its unhover; the square must still see where the pointer is.
    sim.move_to(circle);
    sim.press(square);
    EXPECT_EQ(m.operator_boxes()[2].status, OperatorBoxStatus::Dragging);
    // A drag across the circle: that one move only hovers it, the next one
    // sends the volume for the pointer's position.
    EXPECT_TRUE(sim.move_to(circle).empty());
    // The volume follows the whole distance from the press point: 21 + 5 = 26 units up give 0.5 +
    // 0.26 = 0.76. Adding up only the moves that send a message would lose the 21 units and give
    // 0.55.
    const auto sent = sim.move_to({circle.x, circle.y - 5.0f});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(as_set_parameter(sent[0])->value, 0.76, 1e-6);
}

TEST(ModulationMatrixEvents, OnlyTheSquareUnderThePointerStartsADrag) {
    ModulationMatrix m{ModulationMatrixValues{}};
    auto sim = testing::simulate(m);
    // Jump straight from one square to another: the first must not drag too.
    sim.move_to(at(m.operator_boxes()[1].centre));
    // A single move has to end the hover on operator 2's square and start it on operator 1's. If
    // the first square kept its hover, the press would start a drag on both.
    sim.move_to(at(m.operator_boxes()[0].centre));
    sim.press(at(m.operator_boxes()[0].centre));
    EXPECT_EQ(m.operator_boxes()[0].status, OperatorBoxStatus::Dragging);
    EXPECT_NE(m.operator_boxes()[1].status, OperatorBoxStatus::Dragging);
    // The position is below the square, which ends at y = 81.5, so the drag also has to go on
    // outside it. Exactly one message, for operator 1's volume, shows that the other square is not
    // dragging along.
    const auto sent = sim.move_to(at({m.operator_boxes()[0].centre.x, 90.0f}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(as_set_parameter(sent[0])->index, 2u);
}

} // namespace
} // namespace quenmira
