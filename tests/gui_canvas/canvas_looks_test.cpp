// Both canvases rendered to PNG (kept under $QUENMIRA_ARTIFACTS or /tmp),
// with the pixels whose colours are fixed checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "canvas_harness.hpp"
#include "gui/envelope.hpp"
#include "gui/modulation_matrix.hpp"

namespace quenmira {
namespace {

namespace tk = toolkit;
using tk::Color;
using tk::Point;

constexpr float scale = 1.0f;

::testing::AssertionResult near_color(Color actual, Color expected, float tolerance = 0.02f) {
    if (std::fabs(actual.r - expected.r) <= tolerance && std::fabs(actual.g - expected.g) <= tolerance &&
        std::fabs(actual.b - expected.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected (" << expected.r << ", "
           << expected.g << ", " << expected.b << ")";
}

// The envelope canvas with the 14 units below it where its labels go.
tk::Image render_envelope(Envelope& e, const std::string& file) {
    const tk::Element root = tk::Column().push(e.view()).push(tk::Space::with_height(14.0f));
    const tk::Size size{290.0f, 84.0f}; // room for the last label, which overhangs
    EXPECT_TRUE(tk::render_to_png(root, size, 2.0f, tk::artifact_path(file)));
    return tk::render_to_image(root, size, scale);
}

bool has_dark_pixel(const tk::Image& image, float left, float top, float right, float bottom) {
    for (float y = top; y < bottom; y += 1.0f) {
        for (float x = left; x < right; x += 1.0f) {
            const Color c = image.at({x + 0.5f, y + 0.5f});
            if (c.r < 0.4f && c.g < 0.4f && c.b < 0.4f) {
                return true;
            }
        }
    }
    return false;
}

TEST(CanvasLooks, EnvelopeFrameGridLabelsAndHandles) {
    Envelope e(0, {0.05f, 0.8f, 0.1f, 0.5f, 0.2f});
    const tk::Image image = render_envelope(e, "envelope_normal.png");
    const Point attack = e.attack_handle().centre;

    EXPECT_TRUE(near_color(image.at({100.5f, 0.5f}), Color::gray(0.3f)));  // frame, top
    EXPECT_TRUE(near_color(image.at({14.5f, 40.5f}), Color::gray(0.3f)));  // frame, left
    EXPECT_TRUE(near_color(image.at({252.5f, 40.5f}), Color::gray(0.3f))); // frame, right
    EXPECT_TRUE(near_color(image.at({200.5f, 6.5f}), Color::gray(0.7f)));  // volume 1 line
    EXPECT_TRUE(near_color(image.at({200.5f, 63.5f}), Color::gray(0.7f))); // volume 0 line
    EXPECT_TRUE(near_color(image.at({45.5f, 50.5f}), Color::gray(0.9f)));  // a minor grid line
    EXPECT_TRUE(near_color(image.at({93.5f, 20.5f}), Color::gray(0.7f)));  // 1.0s: a major one
    EXPECT_TRUE(near_color(image.at({5.5f, 40.5f}), Color::white()));      // left mask
    EXPECT_TRUE(near_color(image.at(attack), Color::white()));             // handle, Normal
    EXPECT_TRUE(has_dark_pixel(image, 80.0f, 70.0f, 110.0f, 84.0f));       // "1.0s" under the canvas
    EXPECT_FALSE(has_dark_pixel(image, 0.0f, 70.0f, 40.0f, 84.0f));        // the first line has none

    // Pointing at a handle fills it black.
    auto sim = testing::simulate(e);
    sim.move_to(testing::at(attack));
    ASSERT_EQ(e.attack_handle().status, DraggerStatus::Hover);
    const tk::Image hovered = render_envelope(e, "envelope_hover.png");
    EXPECT_TRUE(near_color(hovered.at(attack), Color::black()));
    EXPECT_TRUE(near_color(hovered.at({attack.x, attack.y - 5.0f}), Color::gray(0.5f), 0.15f)); // outline
}

TEST(CanvasLooks, EnvelopeMasksHideCurvesScrolledPastThePlot) {
    Envelope e(1, {0.3f, 1.0f, 0.3f, 0.2f, 0.4f});
    e.set_view(0.125f, -0.15f); // the attack lies left of the plot area
    const tk::Image image = render_envelope(e, "envelope_scrolled.png");
    for (float y = 1.5f; y < 69.0f; y += 1.0f) {
        EXPECT_TRUE(near_color(image.at({6.5f, y}), Color::white())) << y;
        EXPECT_TRUE(near_color(image.at({259.5f, y}), Color::white())) << y;
    }
    // The attack handle lies outside the view and is not drawn.
    EXPECT_LT(e.attack_handle().centre.x, 14.5f);
    EXPECT_GT(e.decay_handle().centre.x, 14.5f);
    EXPECT_TRUE(near_color(image.at(e.decay_handle().centre), Color::white()));
}

TEST(CanvasLooks, ModulationMatrixBackgroundCirclesSquaresAndLines) {
    ModulationMatrixValues values; // operator 1 at volume 0.5; 3 -> 2 and 4 -> 3
    values.volumes[3] = 1.0;       // operator 4 modulates at full strength: black
    values.volumes[2] = 0.5;
    values.additive[2] = 1.0; // operator 3 goes straight to the output: green
    ModulationMatrix m(values);
    const tk::Size size{87.0f, 98.0f};
    ASSERT_TRUE(tk::render_to_png(m.view(), size, 4.0f, tk::artifact_path("modulation_matrix.png")));
    const tk::Image image = tk::render_to_image(m.view(), size, scale);

    EXPECT_TRUE(near_color(image.at({20.5f, 60.5f}), Color::gray(0.9f)));          // background
    EXPECT_TRUE(near_color(image.at({0.5f, 40.5f}), Color::black()));              // its outline
    EXPECT_TRUE(near_color(image.at({33.5f, 13.5f}), Color::black()));             // 4 -> 3 active
    EXPECT_TRUE(near_color(image.at({53.5f, 13.5f}), Color::white()));             // 4 -> 2 not
    EXPECT_TRUE(near_color(image.at({53.5f, 34.5f}), Color::black()));             // 3 -> 2 active
    EXPECT_TRUE(near_color(image.at({73.5f, 54.5f}), Color::black()));             // 2 -> 1 always
    EXPECT_TRUE(near_color(image.at({79.5f, 68.5f}), Color::white()));             // operator 1 square
    EXPECT_TRUE(near_color(image.at({73.5f, 86.5f}), {0.0f, 0.537f, 0.0f, 1.0f})); // operator 1 to output
    EXPECT_TRUE(near_color(image.at({33.5f, 60.5f}), {0.0f, 0.537f, 0.0f, 1.0f})); // operator 3 to output
    EXPECT_TRUE(near_color(image.at({24.5f, 13.5f}), Color::black()));             // operator 4 to 3
    EXPECT_TRUE(near_color(image.at({40.5f, 91.5f}), Color::black()));             // output bar
    EXPECT_TRUE(has_dark_pixel(image, 69.0f, 68.0f, 78.0f, 80.0f));                // label "1"

    // Pointing at a square greys it; pressing it darkens it further.
    auto sim = testing::simulate(m);
    const Point square = m.operator_boxes()[0].centre;
    sim.move_to(testing::at({79.5f, 68.5f}));
    const tk::Image hover = tk::render_to_image(m.view(), size, scale);
    EXPECT_TRUE(near_color(hover.at({79.5f, 68.5f}), Color::gray(0.7f)));
    sim.press(testing::at({79.5f, 68.5f}));
    const tk::Image dragging = tk::render_to_image(m.view(), size, scale);
    EXPECT_TRUE(near_color(dragging.at({79.5f, 68.5f}), Color::gray(0.5f)));
    EXPECT_TRUE(m.operator_boxes()[0].square.contains(square));
}

} // namespace
} // namespace quenmira
