// Envelope pointer input: handle drags with their clamps, which handle a press
// takes where hit boxes overlap, hover, background scrolling, and parameter
// updates during a drag.
#include <gtest/gtest.h>

#include <cmath>

#include "canvas_harness.hpp"
#include "gui/envelope.hpp"

namespace quenmira {
namespace {

using testing::as_set_parameter;
using testing::as_set_parameters;
using testing::at;
using toolkit::Point;

// Stage ends well apart inside the initial view (zoom 0.25).
constexpr EnvelopeValues spread{0.05f, 0.8f, 0.1f, 0.5f, 0.2f};

enum class Stage { Attack, Decay, Release };

const EnvelopeDragger& handle_of(const Envelope& e, Stage s) {
    return s == Stage::Attack ? e.attack_handle() : s == Stage::Decay ? e.decay_handle() : e.release_handle();
}

struct DragCase {
    Stage stage;
    Point by;        // pointer movement after the press
    double duration; // expected sync values sent
    double level;    // ignored for the release handle
};

class EnvelopeDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(EnvelopeDrag, StopsAtTheLimits) {
    const DragCase& c = GetParam();
    Envelope e(1, spread); // operator 2: indices 24-28
    auto sim = testing::simulate(e);
    const Point grab = at(handle_of(e, c.stage).centre);
    sim.press(grab);
    ASSERT_EQ(handle_of(e, c.stage).status, DraggerStatus::Dragging);
    const auto sent = sim.move_to({grab.x + c.by.x, grab.y + c.by.y});
    ASSERT_EQ(sent.size(), 1u);

    if (c.stage == Stage::Release) {
        const auto* m = as_set_parameter(sent[0]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->index, 28u);
        EXPECT_NEAR(m->value, c.duration, 1e-7);
        EXPECT_FLOAT_EQ(e.values().release_duration, static_cast<float>(c.duration));
    } else {
        const auto* m = as_set_parameters(sent[0]);
        ASSERT_NE(m, nullptr);
        const std::size_t time_index = c.stage == Stage::Attack ? 24 : 26;
        ASSERT_EQ(m->values.size(), 2u);
        EXPECT_EQ(m->values[0].first, time_index);
        EXPECT_NEAR(m->values[0].second, c.duration, 1e-7);
        EXPECT_EQ(m->values[1].first, time_index + 1);
        EXPECT_NEAR(m->values[1].second, c.level, 1e-7);
    }
    sim.release(sim.user_interface().cursor());
    EXPECT_EQ(handle_of(e, c.stage).status, DraggerStatus::Normal);
}

INSTANTIATE_TEST_SUITE_P(Extremes, EnvelopeDrag,
                         ::testing::Values(DragCase{Stage::Attack, {-5000.0f, 0.0f}, 0.001, 0.8},
                                           DragCase{Stage::Attack, {5000.0f, 0.0f}, 1.0, 0.8},
                                           DragCase{Stage::Attack, {0.0f, -500.0f}, 0.05, 1.0},
                                           DragCase{Stage::Attack, {0.0f, 500.0f}, 0.05, 0.0},
                                           DragCase{Stage::Decay, {-5000.0f, -500.0f}, 0.001, 1.0},
                                           DragCase{Stage::Decay, {5000.0f, 500.0f}, 1.0, 0.0},
                                           DragCase{Stage::Release, {-5000.0f, 0.0f}, 0.001, 0.0},
                                           DragCase{Stage::Release, {5000.0f, -500.0f}, 1.0, 0.0},
                                           // 266 x 17/19 units is the whole view: zoom x 3 sync units.
                                           DragCase{Stage::Attack, {238.0f, 0.0f}, 0.05 + 0.75, 0.8},
                                           // 70 x 13/16 units is the whole volume range.
                                           DragCase{Stage::Decay, {0.0f, 56.875f * 0.4f}, 0.1, 0.1}));

TEST(EnvelopeEvents, OverlappingHandlesGrabReleaseThenDecayThenAttack) {
    // Every stage at its minimum and every level 0: the three handles coincide.
    Envelope e(0, {0.001f, 0.0f, 0.001f, 0.0f, 0.001f});
    ASSERT_EQ(e.attack_handle().centre, e.release_handle().centre);
    auto sim = testing::simulate(e);
    const Point grab = at(e.release_handle().centre);

    sim.press(grab);
    EXPECT_EQ(e.release_handle().status, DraggerStatus::Dragging);
    EXPECT_EQ(e.decay_handle().status, DraggerStatus::Normal);
    EXPECT_EQ(e.attack_handle().status, DraggerStatus::Normal);
    const auto sent = sim.move_to({grab.x + 20.0f, grab.y});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(as_set_parameter(sent[0]), nullptr);
    sim.release(sim.user_interface().cursor());

    // Release moved away: decay and attack still overlap; decay wins.
    sim.press(grab);
    EXPECT_EQ(e.decay_handle().status, DraggerStatus::Dragging);
    EXPECT_EQ(e.attack_handle().status, DraggerStatus::Normal);
    const auto decay_sent = sim.move_to({grab.x, grab.y - 10.0f});
    ASSERT_EQ(decay_sent.size(), 1u);
    ASSERT_NE(as_set_parameters(decay_sent[0]), nullptr);
    EXPECT_EQ(as_set_parameters(decay_sent[0])->values[0].first, 12u);
}

TEST(EnvelopeEvents, HoverGoesToTheHandleAPressWouldTake) {
    Envelope e(0, {0.001f, 1.0f, 0.001f, 1.0f, 0.5f}); // attack and decay ends coincide
    auto sim = testing::simulate(e);
    sim.move_to(at(e.decay_handle().centre));
    EXPECT_EQ(e.decay_handle().status, DraggerStatus::Hover);
    EXPECT_EQ(e.attack_handle().status, DraggerStatus::Normal);
    sim.move_to(at({150.0f, 40.0f}));
    EXPECT_EQ(e.decay_handle().status, DraggerStatus::Normal);

    // The hit box reaches 7.5 right of the centre but only 2.5 left of it.
    const Point centre = e.release_handle().centre;
    sim.move_to(at({centre.x + 7.0f, centre.y + 7.0f}));
    EXPECT_EQ(e.release_handle().status, DraggerStatus::Hover);
    sim.move_to(at({centre.x - 3.0f, centre.y}));
    EXPECT_EQ(e.release_handle().status, DraggerStatus::Normal);
}

TEST(EnvelopeEvents, BackgroundDragScrollsWithinTheRange) {
    Envelope e(0, spread);
    auto sim = testing::simulate(e);
    const Point empty = at({200.0f, 20.0f});
    sim.drag(empty, {empty.x - 133.0f, empty.y}); // half the canvas width
    EXPECT_FLOAT_EQ(e.offset(), -0.125f);         // half the zoom
    EXPECT_FALSE(e.background_drag().active);

    sim.drag(empty, {empty.x - 5000.0f, empty.y});
    EXPECT_FLOAT_EQ(e.offset(), -0.75f);
    sim.drag(empty, {empty.x + 5000.0f, empty.y});
    EXPECT_FLOAT_EQ(e.offset(), 0.0f);

    e.set_view(1.0f, 0.0f);
    sim.drag(empty, {empty.x - 200.0f, empty.y});
    EXPECT_FLOAT_EQ(e.offset(), 0.0f);
}

TEST(EnvelopeEvents, AHandleScrolledOutOfViewKeepsItsHitBox) {
    Envelope e(0, {0.3f, 1.0f, 0.3f, 0.2f, 0.4f});
    e.set_view(0.125f, -0.15f);
    // The attack ends left of the canvas; its hit box stops at the left edge,
    // under the mask, where nothing shows it.
    ASSERT_LT(e.attack_handle().centre.x, 0.0f);
    EXPECT_FLOAT_EQ(e.attack_handle().hit_box.x, 0.0f);
    auto sim = testing::simulate(e);
    sim.press(at({5.0f, e.attack_handle().centre.y + 2.0f}));
    EXPECT_EQ(e.attack_handle().status, DraggerStatus::Dragging);
    EXPECT_FALSE(e.background_drag().active);
}

TEST(EnvelopeEvents, PressOutsideTheCanvasDoesNothing) {
    Envelope e(0, spread);
    auto sim = testing::simulate(e);
    sim.press({5.0f, 5.0f});
    EXPECT_FALSE(e.background_drag().active);
    const auto sent = sim.move_to(at(e.attack_handle().centre));
    EXPECT_TRUE(sent.empty());
    sim.release(sim.user_interface().cursor());
    // Only the left button grabs.
    sim.press(at(e.attack_handle().centre), toolkit::MouseButton::Right);
    EXPECT_NE(e.attack_handle().status, DraggerStatus::Dragging);
}

TEST(EnvelopeEvents, DraggedStageIgnoresItsTimeUpdatesButTakesItsLevel) {
    Envelope e(0, spread);
    auto sim = testing::simulate(e);
    const Point grab = at(e.decay_handle().centre);
    sim.press(grab);
    sim.move_to({grab.x + 10.0f, grab.y});
    const float dragged = e.values().decay_duration;

    // The editor hands the drag's own (older) values back, and the host moves others.
    EXPECT_TRUE(e.set_value(12, 0.1));
    EXPECT_TRUE(e.set_value(13, 0.25));
    EXPECT_TRUE(e.set_value(10, 0.3));
    EXPECT_FLOAT_EQ(e.values().decay_duration, dragged);
    EXPECT_FLOAT_EQ(e.values().decay_end_value, 0.25f);
    EXPECT_FLOAT_EQ(e.values().attack_duration, 0.3f);

    sim.release(sim.user_interface().cursor());
    e.set_value(12, 0.1);
    EXPECT_FLOAT_EQ(e.values().decay_duration, 0.1f);
}

TEST(EnvelopeEvents, DragStartsFromTheValuesAtThePress) {
    Envelope e(3, spread); // operator 4: indices 54-58
    auto sim = testing::simulate(e);
    const Point grab = at(e.release_handle().centre);
    sim.press(grab);
    sim.move_to({grab.x + 50.0f, grab.y});
    const auto sent = sim.move_to({grab.x + 23.8f, grab.y + 30.0f});
    ASSERT_EQ(sent.size(), 1u);
    const auto* m = as_set_parameter(sent[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->index, 58u);
    EXPECT_NEAR(m->value, 0.2 + 0.1 * 0.25 * 3.0, 1e-6); // a tenth of the view width
    EXPECT_EQ(e.release_handle().centre, e.release_path().end);
}

} // namespace
} // namespace quenmira
