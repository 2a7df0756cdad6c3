// The two canvases inside the whole editor: their gestures reach the bank
// through the application, and the values come back to them through its
// routing, as do changes made by the host.
#include <gtest/gtest.h>

#include <memory>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include "gui/editor_application.hpp"
#include "gui/toolkit/toolkit.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {
namespace {

namespace tk = toolkit;

// Window bounds of the canvas a program draws, found in the laid-out tree.
std::optional<tk::Rectangle> canvas_bounds(const tk::LayoutNode& node, const tk::CanvasProgramBase* program) {
    // The canvas is recognised by the address of its program, so pass the object the application
    // owns, not a copy. The result is empty when the tree holds no canvas for it.
    if (const tk::LayoutNode* found = tk::find_canvas(node, program)) {
        return found->bounds;
    }
    return std::nullopt;
}

// Runs the whole editor on a simulated window. Tests change the bank through host_sets() or
// gestures through sim, then compare the bank, read with stored(), with what the canvases hold.
class CanvasesInEditor : public ::testing::Test {
protected:
    CanvasesInEditor() : state(create_sync_state()), app(std::make_unique<EditorApplication>(state)), sim(*app) {}

    // As the host would: stored, marked, and picked up at the next frame.
    void host_sets(std::initializer_list<std::pair<std::int32_t, float>> values) {
        for (const auto& [index, value] : values) {
            state->set_parameter(index, value);
        }
        // One frame after the whole batch, so the canvases receive the values together.
        sim.frame();
    }
    double stored(std::size_t index) const { return state->bank.current_preset().parameters[index].value.get(); }
    const Envelope& envelope(std::size_t op) const { return app->operator_widgets(op).envelope(); }
    const ModulationMatrix& matrix() const { return app->modulation_matrix(); }
    // Turns a canvas point into a window point for the simulator. The bounds come from the layout
    // at the time of the call.
    tk::Point on(const tk::CanvasProgramBase& program, tk::Point canvas_point) {
        const auto bounds = canvas_bounds(sim.user_interface().layout(), &program);
        EXPECT_TRUE(bounds.has_value());
        return {bounds->x + canvas_point.x, bounds->y + canvas_point.y};
    }

    // The declaration order matters: the application is built from the state and the simulator
    // from the application, and they are destroyed in reverse.
    std::shared_ptr<SyncState> state;
    std::unique_ptr<EditorApplication> app;
    tk::Simulator<Message> sim;
};

TEST_F(CanvasesInEditor, CanvasesSitAtTheirDesignedSizes) {
    const auto env = canvas_bounds(sim.user_interface().layout(), &envelope(0));
    const auto mat = canvas_bounds(sim.user_interface().layout(), &matrix());
    ASSERT_TRUE(env && mat);
    EXPECT_EQ(env->size(), (tk::Size{266.0f, 70.0f}));
    EXPECT_EQ(mat->size(), (tk::Size{87.0f, 98.0f}));
}

TEST_F(CanvasesInEditor, DraggingAHandleStoresBothValuesAndTheCurveFollows) {
    host_sets({{24, 0.05f}, {25, 0.8f}, {26, 0.1f}, {27, 0.9f}, {28, 0.2f}}); // operator 2
    const Envelope& e = envelope(1);
    const tk::Point grab = on(e, e.decay_handle().centre);
    // Copied before the drag, because e refers to the live envelope and changes with it.
    const float duration = e.values().decay_duration;
    // 23.8 units is a tenth of the 238 that span the view, and the view covers zoom 0.25 x 3 =
    // 0.75. The decay thus grows by 0.075, from 0.1 to 0.175. Each of the four moves sends one
    // message; press and release send none.
    const auto sent = sim.drag(grab, {grab.x + 23.8f, grab.y + 56.875f * 0.5f}, 4);
    ASSERT_EQ(sent.size(), 4u);
    const double expected_duration = duration + 0.1 * 0.25 * 3.0;
    EXPECT_NEAR(stored(26), expected_duration, 1e-6);
    EXPECT_NEAR(stored(27), 0.4, 1e-6); // half the height down from 0.9
    // The envelope must agree with the bank after the values have gone through the application and
    // come back.
    EXPECT_NEAR(e.values().decay_duration, expected_duration, 1e-6);
    EXPECT_NEAR(e.values().decay_end_value, 0.4, 1e-6);
    EXPECT_EQ(e.decay_handle().status, DraggerStatus::Normal);
    ASSERT_TRUE(tk::render_to_png(*app, {924.0f, 812.0f}, 1.0f, tk::artifact_path("editor_after_envelope_drag.png")));
}

TEST_F(CanvasesInEditor, ClickingACircleRoutesOperatorFour) {
    host_sets({{48, 1.0f}});
    ASSERT_EQ(matrix().operator_4_target(), 2u);
    // Targets count from 0, so this is the circle from operator 4 to operator 1, and clicking it
    // stores 0.0 in place of 1.0.
    const auto sent = sim.click(on(matrix(), modulation_box_rectangle(3, 0).center()));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(stored(48), 0.0);
    EXPECT_EQ(matrix().operator_4_target(), 0u);
    // Positions in this list are not target numbers: with target 0, entry 2 is active and entry 0
    // is not.
    EXPECT_TRUE(matrix().modulation_boxes()[2].active);
    EXPECT_FALSE(matrix().modulation_boxes()[0].active);
}

TEST_F(CanvasesInEditor, DraggingASquareUpRaisesTheVolume) {
    host_sets({{29, 0.5f}});
    const tk::Point square = on(matrix(), matrix().operator_boxes()[2].centre);
    // Only the vertical part counts: 20 units up adds 0.2, and the 10 sideways add nothing.
    sim.drag(square, {square.x + 10.0f, square.y - 20.0f}, 2); // between two circles
    EXPECT_NEAR(stored(29), 0.7, 1e-6);
    // The square stays in place when its volume changes, so the same point grabs it again. Far
    // below the canvas the volume stops at 0.
    sim.drag(square, {square.x, square.y + 500.0f}, 3);
    EXPECT_DOUBLE_EQ(stored(29), 0.0);
}

TEST_F(CanvasesInEditor, HostChangesReachTheCanvasesAtTheNextFrame) {
    host_sets({{33, 0.0f}, {10, 0.5f}, {44, 0.25f}}); // 3 -> 1, operator 1 attack, operator 4 volume
    EXPECT_EQ(matrix().operator_3_target(), 0u);
    EXPECT_FLOAT_EQ(envelope(0).values().attack_duration, 0.5f);
    // The additive share is read from the bank; were it 0, the alpha would be 0.5.
    EXPECT_NEAR(matrix().modulation_line(3).stroke.color.a, 0.5 * (1.0 - stored(47)),
                1e-6); // alpha min(0.25, 0.5) x 2 x (1 - additive)
}

TEST_F(CanvasesInEditor, DistGivesEveryEnvelopeTheSameView) {
    host_sets({{10, 1.0f}, {12, 1.0f}, {14, 1.0f}}); // operator 1 as long as it gets
    // Each click halves the zoom: 0.25, 0.125, 0.0625.
    sim.click(sim.bounds_of("envelope-2-in")->center());
    sim.click(sim.bounds_of("envelope-2-in")->center());
    const float zoom = envelope(2).zoom();
    const float offset = envelope(2).offset();
    EXPECT_FLOAT_EQ(zoom, 0.0625f);
    sim.click(sim.bounds_of("envelope-2-dist")->center());
    for (std::size_t op = 0; op < 4; ++op) {
        EXPECT_FLOAT_EQ(envelope(op).zoom(), zoom) << op;
        EXPECT_FLOAT_EQ(envelope(op).offset(), offset) << op;
    }
    // Three stages of 1.0 fill the full range of 3, so fitting operator 1 needs zoom 1. The others
    // keep the shared view.
    sim.click(sim.bounds_of("envelope-0-fit")->center());
    EXPECT_FLOAT_EQ(envelope(0).zoom(), 1.0f);
    EXPECT_FLOAT_EQ(envelope(1).zoom(), zoom);
}

} // namespace
} // namespace quenmira
