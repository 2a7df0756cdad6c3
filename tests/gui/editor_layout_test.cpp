// Positions and sizes of the editor's main elements in its 924 x 812 window.
#include <gtest/gtest.h>

#include <functional>

#include "editor_fixture.hpp"
#include "gui/toolkit/layout.hpp"
#include "gui/toolkit/simulator.hpp"

namespace quenmira::testing {
namespace {

namespace tk = toolkit;

// Layout bounds are window coordinates.
void for_each_node(const tk::LayoutNode& node, const std::function<void(const tk::LayoutNode&)>& visit) {
    // A node is visited before its children, and the children in order, so the same tree gives the
    // same sequence on each walk.
    visit(node);
    for (const tk::LayoutNode& child : node.children) {
        for_each_node(child, visit);
    }
}

// Flattens the tree in visiting order, so two layouts can be compared element by element.
std::vector<tk::Rectangle> all_bounds(const tk::LayoutNode& root) {
    std::vector<tk::Rectangle> bounds;
    for_each_node(root, [&](const tk::LayoutNode& node) { bounds.push_back(node.bounds); });
    return bounds;
}

// Absolute bounds of the canvas drawn by `program`.
std::optional<tk::Rectangle> canvas_of(const tk::LayoutNode& root, const tk::CanvasProgramBase& program) {
    std::optional<tk::Rectangle> found;
    for_each_node(root, [&](const tk::LayoutNode& node) {
        // get_if gives null for a node that is no canvas, so such nodes are passed over.
        const auto* canvas = std::get_if<tk::detail::CanvasData>(&node.node->data);
        // Compared by address: the program must be the very object the app owns, as a copy with
        // equal contents would not be found.
        if (canvas != nullptr && canvas->program == &program) {
            found = node.bounds;
        }
    });
    return found;
}

class EditorLayout : public EditorTest {
protected:
    // As the base class is constructed first, app has to exist by the end of EditorTest's
    // constructor.
    EditorLayout() : sim(*app) {}
    tk::Rectangle bounds(const std::string& id) {
        const auto b = sim.bounds_of(id);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. An unknown id
        // is reported by name, and the test goes on with an empty rectangle.
        EXPECT_TRUE(b) << id;
        return b.value_or(tk::Rectangle{});
    }
    tk::Simulator<Message> sim;
};

TEST_F(EditorLayout, HeaderOperatorStripsAndBottomRowStackAsDrawn) {
    const tk::Rectangle header = bounds(header_id);
    EXPECT_EQ(header.y, 14.0f);
    EXPECT_EQ(header.height, 56.0f);
    EXPECT_EQ(header.width, 924.0f);

    // Fourth operator at the top, 84 high each, 28 apart.
    float y = 14.0f + 56.0f + 14.0f;
    // Counts 3, 2, 1, 0; the decrement sits in the condition because an unsigned k can never fall
    // below 0.
    for (std::size_t k = 4; k-- > 0;) {
        const tk::Rectangle strip = bounds(operator_strip_id(k));
        EXPECT_EQ(strip.x, 0.0f) << k;
        EXPECT_EQ(strip.y, y) << k;
        EXPECT_EQ(strip.height, 84.0f) << k;
        // The strips start at 84, 196, 308 and 420. After the last one the gap is 14, not 28,
        // which puts the bottom row at 518.
        y += 84.0f + (k > 0 ? 28.0f : 14.0f);
    }
    // LFO blocks 168 wide with a 28-wide rule slot after each, then the master block.
    float x = 14.0f;
    for (std::size_t j = 0; j < 4; ++j) {
        const tk::Rectangle block = bounds("lfo-" + std::to_string(j));
        EXPECT_EQ(block.x, x) << j;
        EXPECT_EQ(block.y, y) << j;
        EXPECT_EQ(block.width, 168.0f) << j;
        const auto rule = canvas_of(sim.user_interface().layout(), app->vertical_rule(j));
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->width, 1.0f);
        EXPECT_EQ(rule->height, 224.0f);
        // The rule starts 42 below the row's top and is 224 high, so it ends at 518 + 42 + 224 =
        // 784.
        EXPECT_EQ(rule->y, y + 42.0f);
        // A rule 1 wide centred in a slot of 28 leaves 13.5 on each side; the tolerance of 0.5
        // allows it to sit on a whole pixel.
        EXPECT_NEAR(rule->x, x + 168.0f + 13.5f, 0.5f);
        x += 168.0f + 28.0f;
    }
    const tk::Rectangle master = bounds(master_block_id);
    // Four steps of 196 from 14 give x = 798. With its width of 112 the block ends at 910, 14 from
    // the window's edge.
    EXPECT_EQ(master.x, x);
    EXPECT_EQ(master.y, y);
    EXPECT_EQ(master.width, 112.0f);
}

TEST_F(EditorLayout, StripsLineUpAndHoldTheirCanvasesAndKnobs) {
    std::optional<float> envelope_x;
    for (std::size_t k = 0; k < 4; ++k) {
        // Adds the operator's number to any failure in this pass, so the checks need not repeat
        // it.
        SCOPED_TRACE(k);
        const tk::Rectangle strip = bounds(operator_strip_id(k));
        const auto envelope = canvas_of(sim.user_interface().layout(), app->operator_widgets(k).envelope());
        ASSERT_TRUE(envelope);
        EXPECT_EQ(envelope->width, 266.0f);
        EXPECT_EQ(envelope->height, 70.0f);
        EXPECT_EQ(envelope->y, strip.y);
        // The first strip's blank keeps the envelopes of all four in one column.
        if (envelope_x) {
            // Skipped for the first strip, which has nothing to compare with yet.
            EXPECT_EQ(envelope->x, *envelope_x);
        }
        envelope_x = envelope->x;
        // 602 in numbers: ten columns of 56 and three gaps of 14.
        EXPECT_EQ(envelope->x, 10 * 56.0f + 3 * 14.0f);
        const tk::Rectangle dist = bounds(envelope_button_id(k, "dist"));
        // The envelope ends at 868, so DIST must lie between there and 910, which keeps the 14
        // margin.
        EXPECT_LE(dist.right(), envelope->right() + 42.0f);
        EXPECT_GE(dist.x, envelope->right());

        const tk::Rectangle knob = bounds(knob_id(app->operator_widgets(k).volume().parameter_index()));
        EXPECT_EQ(knob.width, 28.0f);
        EXPECT_EQ(knob.height, 28.0f);
        EXPECT_EQ(knob.y, strip.y + 28.0f); // title 14 + blank 14
        EXPECT_EQ(knob.x, strip.x + 2 * 56.0f + 14.0f);
    }
    const auto matrix = canvas_of(sim.user_interface().layout(), app->modulation_matrix());
    ASSERT_TRUE(matrix);
    EXPECT_EQ(matrix->width, 87.0f);
    EXPECT_EQ(matrix->height, 98.0f);
    const tk::Rectangle master = bounds(master_block_id);
    EXPECT_EQ(matrix->x, master.x);
    // 168 below the block's top, at 686; with its height of 98 the matrix ends at 784, level with
    // the vertical rules.
    EXPECT_EQ(matrix->y, master.y + 28.0f + 14.0f + 84.0f + 42.0f);
}

TEST_F(EditorLayout, EverythingFitsInsideTheWindow) {
    // Goes through every node of the layout, so an element added later is checked without changing
    // this test.
    for (const tk::Rectangle& r : all_bounds(sim.user_interface().layout())) {
        EXPECT_GE(r.x, 0.0f);
        EXPECT_GE(r.y, 0.0f);
        EXPECT_LE(r.right(), 924.0f) << r.x << "," << r.y << " " << r.width << "x" << r.height;
        EXPECT_LE(r.bottom(), 812.0f) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    // The preset list keeps its full width and stays 14 from the right edge.
    const tk::Rectangle presets = bounds(preset_picker_id);
    EXPECT_EQ(presets.width, 165.0f);
    EXPECT_EQ(presets.right(), 924.0f - 14.0f);
}

TEST_F(EditorLayout, InfoTogglesTheVersionTextWithoutMovingAnything) {
    const auto before = all_bounds(sim.user_interface().layout());
    const tk::Rectangle text = bounds(version_text_id);
    // The text's space is already reserved while it is hidden, and that is why showing it can
    // leave everything else in place.
    EXPECT_EQ(text.height, 28.0f);
    sim.click(bounds(info_button_id).center());
    ASSERT_TRUE(app->show_version_text());
    // Vector equality also compares the number of nodes, so an element that appeared or vanished
    // would be noticed, not just one that moved.
    EXPECT_EQ(all_bounds(sim.user_interface().layout()), before);
    sim.click(bounds(info_button_id).center());
    EXPECT_FALSE(app->show_version_text());
    EXPECT_EQ(all_bounds(sim.user_interface().layout()), before);
}

} // namespace
} // namespace quenmira::testing
