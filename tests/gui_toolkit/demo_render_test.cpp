// Renders a tree using every element to a PNG, for looking at the toolkit's
// drawing as a whole, and checks a few of its pixels.
#include <gtest/gtest.h>

#include <variant>

#include "gui/toolkit/toolkit.hpp"

namespace tk = quenmira::toolkit;

namespace {

// Draws one tree of many elements twice, once straight to a PNG and once through a simulator with
// its pick list opened. The demo object owns the knob, menu and canvas state, and its view()
// builds a new tree around that state on each call, so the object has to outlive whatever draws
// it. In the second test a click opens the menu, the menu's bounds are then read, and the pointer
// and the sampled pixels are placed from those bounds.
struct Choose {
    std::size_t index;
};
using Msg = std::variant<Choose, float>;

class Curve : public tk::CanvasProgram<Msg> {
public:
    void draw(tk::Frame& frame, tk::Rectangle) const override {
        // The drawing depends on nothing but the frame's size, so the cache is never cleared here.
        frame.draw(cache_.draw(frame.size(), [](tk::Frame& f) {
            f.fill_rectangle({0, 0}, f.size(), tk::Color::gray(0.9f));
            tk::Path curve;
            curve.move_to({10.5f, 60.5f}).bezier_curve_to({40, 0}, {80, 0}, {120.5f, 40.5f});
            f.stroke(curve, {tk::Color::black(), 1.0f});
            // Drawn after the curve, so the white disc covers the curve's end at the same point;
            // the outline comes last to stay whole on top of the disc.
            f.fill(tk::Path::circle_path({120.5f, 40.5f}, 5.0f), tk::Color::white());
            f.stroke(tk::Path::circle_path({120.5f, 40.5f}, 5.0f), {tk::Color::gray(0.5f), 1.0f});
            f.fill_text({"1.0s", {10, 70}, 14, tk::FontFace::Regular, tk::Color::black()});
        }));
    }

private:
    tk::Cache cache_;
};

struct Demo {
    tk::KnobState knob{0.25f, 0.5f};
    tk::PickListState picks;
    Curve curve;

    tk::Element view() {
        // Builds a title, knob and value stacked in a column 56 wide. It reaches the knob state
        // through this and is called while view() runs, so it holds nothing beyond that.
        auto knob_column = [this](const char* title) {
            return tk::Column()
                .width(56)
                .align_items(tk::Alignment::Center)
                .push(tk::Text(title).face(tk::FontFace::Semibold))
                .push(tk::Space::with_height(14))
                .push(tk::Knob<Msg>(knob, [](float p) { return Msg(p); })
                          .tick_marks(
                              {{0.0f, tk::TickTier::Two}, {0.5f, tk::TickTier::Two}, {1.0f, tk::TickTier::Two}}))
                .push(tk::Space::with_height(14))
                .push(tk::Text("25 %"));
        };
        // The menu test clicks at a fixed point in the top row. Changes to the padding, the texts
        // or the widths before the pick list can move the list away from that point. Entry 1 is
        // the chosen one, which the same test also relies on.
        return tk::Container(tk::Column()
                                 .padding(14)
                                 .spacing(14)
                                 .push(tk::Row()
                                           .align_items(tk::Alignment::Center)
                                           .push(tk::Button<Msg>("INFO").on_press(Choose{0}))
                                           .push(tk::Space::with_width(14))
                                           .push(tk::Text("Quenmira").size(35).face(tk::FontFace::Bold))
                                           .push(tk::Space::with_width(14))
                                           .push(tk::PickList<Msg>(picks, {"Init", "Bell", "Bass"}, 1,
                                                                   [](std::size_t i) { return Choose{i}; })
                                                     .width(165)))
                                 .push(tk::Row()
                                           .push(knob_column("VOLUME"))
                                           .push(tk::Container(tk::Rule::vertical(14)).height(84))
                                           .push(tk::Column()
                                                     .spacing(4)
                                                     .push(tk::Radio<Msg>("SINE", true, Choose{0}))
                                                     .push(tk::Radio<Msg>("NOISE", false, Choose{1})))
                                           .push(tk::Space::with_width(14))
                                           .push(tk::Canvas(curve, 140, 70)))
                                 .push(tk::Text("Two lines\nof text").color(tk::Color::gray(0.3f))))
            .style({tk::Color::gray(0.98f), tk::Color::gray(0.7f), 1.0f, 0.0f});
    }
};

} // namespace

TEST(DemoRender, RendersEveryElementIntoAPng) {
    Demo demo;
    const tk::Size window{520, 260};
    const auto path = tk::artifact_path("toolkit_demo.png");
    // At scale 2 the 520 by 260 window becomes an image of 1040 by 520 pixels.
    ASSERT_TRUE(tk::render_to_png(demo.view(), window, 2.0f, path));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(DemoRender, DrawsTheOpenMenuOverTheTree) {
    Demo demo;
    // The simulator takes a function and not a tree, so that it can build the view again after
    // events. The demo is captured by reference, which lets the test see the menu state those
    // events change.
    tk::Simulator<Msg> sim([&demo] { return demo.view(); }, {520, 260});
    sim.click({330, 33});
    ASSERT_TRUE(demo.picks.is_open());
    // The bounds exist only while a menu is open, hence the assertion before they are read.
    const auto menu = *sim.user_interface().menu_bounds();
    // Past the 1-unit border and two entries of 24, then half an entry: 61 units below the menu's
    // top.
    sim.move_to({menu.x + 20, menu.y + 1 + 24 * 2 + 12}); // hover the third entry
    const auto image = sim.render(2.0f);
    ASSERT_TRUE(image.write_png(tk::artifact_path("toolkit_demo_menu.png")));
    // Sampled 4 units inside the right edge, where the entry's background shows and not its text.
    const tk::Color lit = image.at({menu.right() - 4, menu.y + 1 + 24 * 2 + 12});
    EXPECT_NEAR(lit.r, 0.4f, 0.01f) << "the entry under the pointer has the selected background";
    // The middle of the second entry, 37 units below the menu's top.
    const tk::Color chosen = image.at({menu.right() - 4, menu.y + 1 + 24 + 12});
    EXPECT_NEAR(chosen.r, 0.87f, 0.01f) << "while the pointer is elsewhere the chosen entry is not lit";
}
