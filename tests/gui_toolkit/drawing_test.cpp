// Pixels of rendered trees: fills, borders, strokes and text land where and
// in the colours they should, at scale 1 and 2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "gui/toolkit/toolkit.hpp"

namespace tk = quenmira::toolkit;

namespace {

// Renders small trees to images and compares single pixels, or the amount and centre of the ink,
// with what the geometry predicts. Sample points and expected places are in logical units, so the
// same numbers hold at each scale. Canvas tests hand a drawing function to a small program that
// runs it on the frame, while text tests reduce the whole image to an ink summary, since exact
// glyph pixels are not fixed. The last tests cover writing PNG files and which image owns its
// pixels after a copy or a move.
struct Noop {};
using Msg = std::variant<Noop, float>;

// The default tolerance is one and a half steps of an 8-bit channel, enough for rounding: 0.87 is
// stored as 222 of 255 and reads back as 0.8706.
void expect_color(tk::Color actual, tk::Color expected, const char* what, float tolerance = 1.5f / 255.0f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << what;
}

// A colour with alpha painted over white.
tk::Color over_white(tk::Color c) {
    // Each channel is weighted by alpha and the rest filled with white: blue at alpha 0.5 gives
    // red 0.5, green 0.5 and blue 1. The result is opaque because the white below is.
    auto mix = [&c](float v) { return v * c.a + (1.0f - c.a); };
    return {mix(c.r), mix(c.g), mix(c.b), 1.0f};
}

// Runs the function on each draw without a cache, so nothing is kept between the renders at
// different scales.
class Drawing : public tk::CanvasProgram<Msg> {
public:
    explicit Drawing(std::function<void(tk::Frame&)> f) : f_(std::move(f)) {}
    void draw(tk::Frame& frame, tk::Rectangle) const override { f_(frame); }

private:
    std::function<void(tk::Frame&)> f_;
};

struct Ink {
    int dark = 0;                     // nearly black pixels
    int partial = 0;                  // anti-aliased edge pixels
    float centre_x = 0, centre_y = 0; // ink-weighted, logical units
};

// Expects dark ink on white. Darkness is read from the red channel alone, so ink with full red
// would count as none.
Ink ink_in(const tk::Image& image) {
    Ink ink;
    double weight = 0, sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const float v = 1.0f - image.pixel(x, y).r;
            // Pixels of 0.1 or less count as neither dark nor partial but still add their weight
            // to the centre.
            if (v > 0.9f)
                ++ink.dark;
            else if (v > 0.1f)
                ++ink.partial;
            weight += v;
            // The half moves from a pixel's corner to its centre; without it the result would lie
            // half a pixel too far left and up.
            sx += v * (x + 0.5);
            sy += v * (y + 0.5);
        }
    }
    // A blank image has no weight, so the centre stays at 0, 0 instead of dividing by zero.
    if (weight > 0) {
        ink.centre_x = static_cast<float>(sx / weight / image.scale());
        ink.centre_y = static_cast<float>(sy / weight / image.scale());
    }
    return ink;
}

} // namespace

TEST(Drawing, CanvasFillsAndStrokesLandOnTheirPixels) {
    Drawing program([](tk::Frame& f) {
        f.fill_rectangle({10, 10}, {20, 10}, tk::Color{0.2f, 0.4f, 0.6f, 1.0f});
        f.stroke(tk::Path::line({50.5f, 0}, {50.5f, 40}), {tk::Color{1, 0, 0, 1}, 1.0f});
        f.fill(tk::Path::circle_path({80, 20}, 8), tk::Color::gray(0.5f));
        tk::Path curve;
        // All four points lie on y 39.5, so the curve is a straight line and its place at x 30 is
        // known.
        curve.move_to({0, 39.5f}).bezier_curve_to({30, 39.5f}, {60, 39.5f}, {100, 39.5f});
        f.stroke(curve, {tk::Color{0, 0, 1, 0.5f}, 1.0f});
    });
    for (float scale : {1.0f, 2.0f}) {
        const auto image = tk::render_to_image(tk::Canvas(program, 100, 50), {100, 50}, scale);
        ASSERT_EQ(image.width(), static_cast<int>(100 * scale));
        expect_color(image.at({20, 15}), {0.2f, 0.4f, 0.6f, 1.0f}, "rectangle inside");
        expect_color(image.at({9.5f, 15}), tk::Color::white(), "left of the rectangle");
        expect_color(image.at({50.5f, 20}), {1, 0, 0, 1}, "a 1-unit line on a pixel centre is solid");
        expect_color(image.at({49.5f, 20}), tk::Color::white(), "and one pixel wide");
        expect_color(image.at({80, 20}), tk::Color::gray(0.5f), "circle centre");
        // The circle's top is at y 12, so this point is just above it.
        expect_color(image.at({80, 11}), tk::Color::white(), "outside the circle");
        expect_color(image.at({30, 39.5f}), over_white({0, 0, 1, 0.5f}), "half-transparent Bézier");
    }
}

TEST(Drawing, ContainersButtonsRulesAndRadiosUseTheirStyleColours) {
    tk::ContainerStyle framed;
    framed.background = tk::Color::gray(0.87f);
    framed.border_width = 1;
    framed.border_color = tk::Color{0.7f, 0.0f, 0.0f, 1.0f};
    // The row has no spacing, so the children stand end to end: the container at x 0-40, the
    // rule's slot at 40-54, the button at 54-104 and the radio from 104. The sample points below
    // depend on these widths.
    const auto image = tk::render_to_image(tk::Row()
                                               .push(tk::Container(tk::Space(40, 40)).style(framed))
                                               .push(tk::Container(tk::Rule::vertical(14)).height(84))
                                               .push(tk::Button<Msg>(tk::Element(tk::Space(40, 20))).on_press(Noop{}))
                                               .push(tk::Radio<Msg>("", true, Noop{}).circle_size(14)),
                                           {200, 100}, 1.0f);
    expect_color(image.at({20, 20}), tk::Color::gray(0.87f), "container background");
    expect_color(image.at({0, 20}), {0.7f, 0, 0, 1}, "container border, left column");
    expect_color(image.at({39, 20}), {0.7f, 0, 0, 1}, "container border, right column");
    // The rule: 1 unit wide, 90 % of 84 high, centred in its 14-unit slot.
    expect_color(image.at({47, 42}), over_white({0.6f, 0.6f, 0.6f, 0.51f}), "rule line");
    // The line is 75.6 high, which leaves 4.2 units free above it, so y 2 is still background.
    expect_color(image.at({47, 2}), tk::Color::white(), "rule ends 5 % from the top");
    expect_color(image.at({46, 42}), tk::Color::white(), "rule is one unit wide");
    // Default button: (0.87) background with a (0.7) border.
    expect_color(image.at({74, 15}), tk::Color::gray(0.87f), "button background");
    expect_color(image.at({54, 15}), tk::Color::gray(0.7f), "button border");
    // Radio circle at x 104-118 at the top of the row, chosen dot (0.3) in the middle.
    expect_color(image.at({111, 7}), tk::Color::gray(0.3f), "radio dot");
    // Two units inside the circle's left edge, between its outline and the dot.
    expect_color(image.at({106, 7}), tk::Color::gray(0.95f), "radio background");
}

TEST(Drawing, KnobShowsItsFillBorderNotchAndTickDots) {
    tk::KnobState knob(0.5f, 0.0f); // 0.5 points straight up
    const auto image =
        tk::render_to_image(tk::Container(tk::Knob<Msg>(knob, [](float p) { return p; })
                                              .tick_marks({{0.0f, tk::TickTier::One}, {1.0f, tk::TickTier::One}}))
                                .padding(10),
                            {48, 48}, 2.0f);
    // The padding of 10 leaves 28 of the 48 units for the knob, so its radius is 14 around the
    // middle of the image.
    const tk::Point c{24, 24};
    expect_color(image.at({c.x, c.y + 8}), tk::Color::gray(0.97f), "knob fill below the centre");
    expect_color(image.at({c.x, c.y - 9}), tk::Color::gray(0.315f), "notch points up", 0.05f);
    expect_color(image.at({c.x + 6, c.y - 9}), tk::Color::gray(0.97f), "beside the notch");
    // Just inside the rim at 14, where the thin border is anti-aliased; hence the wider tolerance.
    expect_color(image.at({c.x + 13.9f, c.y}), tk::Color::gray(0.315f), "border on the rim", 0.08f);
    // Tier-one dots (diameter 4) 3.5 units outside the rim at 0.0: 30 degrees
    // left of straight down.
    const float d = 14.0f + 3.5f;
    // With y pointing down, 90 degrees is straight down and 120 lies 30 further to the left. The
    // dot's centre comes to about x 15.3, y 39.2.
    const float a = 120.0f * 3.14159265f / 180.0f;
    expect_color(image.at({c.x + d * std::cos(a), c.y + d * std::sin(a)}), over_white(tk::Color::gray(0.56f, 0.93f)),
                 "minimum tick dot", 0.03f);
}

TEST(Drawing, TextIsAntiAliasedAndPlacedByItsAlignment) {
    const tk::Size box{200, 60};
    const auto centred =
        tk::render_to_image(tk::Text("Quenmira").size(35).face(tk::FontFace::Bold).center().size(200, 60), box, 1.0f);
    const Ink ink = ink_in(centred);
    // These are lower limits only, since the exact counts depend on how the glyphs are rasterised.
    EXPECT_GT(ink.dark, 100) << "glyphs are drawn";
    EXPECT_GT(ink.partial, 40) << "with anti-aliased edges";
    EXPECT_NEAR(ink.centre_x, 100.0f, 4.0f);
    EXPECT_NEAR(ink.centre_y, 30.0f, 5.0f) << "the glyphs sit in the middle of the line box";

    const Ink left =
        ink_in(tk::render_to_image(tk::Text("Quenmira").size(35).face(tk::FontFace::Bold).size(200, 60), box, 1.0f));
    // Compared with the centred text and not with a fixed place, so the check does not depend on
    // how wide the font draws the word.
    EXPECT_LT(left.centre_x, ink.centre_x - 10.0f) << "start alignment moves the text left";

    const Ink hidden = ink_in(tk::render_to_image(tk::Text("Quenmira").color(tk::Color::transparent()), box, 1.0f));
    EXPECT_EQ(hidden.dark + hidden.partial, 0) << "fully transparent text leaves no mark";

    Drawing program([](tk::Frame& f) {
        // With both alignments centred, the given point is the middle of the text and not its
        // corner.
        f.fill_text({"1.0s",
                     {100, 30},
                     14,
                     tk::FontFace::Regular,
                     tk::Color::black(),
                     tk::Alignment::Center,
                     tk::Alignment::Center});
    });
    // Drawn at scale 2, but ink_in divides by the scale, so the centre is still expected at 100,
    // 30.
    const Ink canvas_text = ink_in(tk::render_to_image(tk::Canvas(program, 200, 60), box, 2.0f));
    EXPECT_GT(canvas_text.dark + canvas_text.partial, 50);
    EXPECT_NEAR(canvas_text.centre_x, 100.0f, 3.0f);
    EXPECT_NEAR(canvas_text.centre_y, 30.0f, 3.0f);
}

TEST(Drawing, WritesAPngOfTheSameImage) {
    const auto path = tk::artifact_path("toolkit_drawing.png");
    tk::ContainerStyle style;
    style.background = tk::Color{0.0f, 0.5f, 0.0f, 1.0f};
    ASSERT_TRUE(tk::render_to_png(tk::Container(tk::Space(30, 30)).style(style), {30, 30}, 1.0f, path));
    EXPECT_GT(std::filesystem::file_size(path), 50u);
    // A file that cannot be created is reported by the result, not by an exception.
    EXPECT_FALSE(tk::render_to_png(tk::Space(1, 1), {1, 1}, 1.0f, "/nonexistent-dir/x.png"));
}

// An image over its own storage and one over pixels kept elsewhere: a copy
// always gets storage of its own, a move keeps the pixels where they are.
TEST(Drawing, ImagesCopyAndMoveTheirPixels) {
    // Room for exactly 3 by 2 pixels. It is declared outside the loop so that it outlives the
    // images laid over it.
    std::vector<std::uint32_t> elsewhere(6, 0u);
    for (const bool external : {false, true}) {
        SCOPED_TRACE(external ? "over pixels kept elsewhere" : "over its own storage");
        // Both branches create a temporary, so the image is built in place and no copy or move
        // happens before the ones under test.
        const auto make = [&] {
            return external ? tk::Image({3, 2}, 1.0f, elsewhere.data()) : tk::Image({3, 2}, 1.0f);
        };
        tk::Image original = make();
        // At three pixels to a row, index 4 is the middle of the second row, so the check also
        // reaches past the first row.
        original.data()[4] = 0xff102030u;
        // Taken before any copy or move, as the address the later checks compare with.
        const std::uint32_t* pixels = original.data();

        tk::Image copy(original);
        EXPECT_NE(copy.data(), pixels) << "a copy has storage of its own";
        EXPECT_EQ(copy.data()[4], 0xff102030u);
        copy.data()[4] = 0u;
        EXPECT_EQ(original.data()[4], 0xff102030u) << "writing the copy leaves the original";

        // Starts at another size, so the assignment has to replace the dimensions and the storage,
        // not just the pixel values.
        tk::Image assigned({1, 1}, 1.0f);
        assigned = original;
        EXPECT_NE(assigned.data(), pixels);
        EXPECT_EQ(assigned.width(), 3);
        EXPECT_EQ(assigned.data()[4], 0xff102030u);

        // The original is not read after this; from here on the pixels are reached through the
        // image they moved to.
        tk::Image moved(std::move(original));
        EXPECT_EQ(moved.data(), pixels) << "a move keeps the pixels where they are";
        EXPECT_EQ(moved.data()[4], 0xff102030u);

        tk::Image move_assigned({1, 1}, 1.0f);
        // The pixels move a second time and must still be at the address noted at the start, even
        // when they belong to the vector.
        move_assigned = std::move(moved);
        EXPECT_EQ(move_assigned.data(), pixels);
        EXPECT_EQ(move_assigned.width(), 3);
        EXPECT_EQ(move_assigned.height(), 2);
        EXPECT_EQ(move_assigned.data()[4], 0xff102030u);
    }
}
