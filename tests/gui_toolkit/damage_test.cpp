// The window repaints only what changed: every visible change repaints the
// element's own area, an unchanged frame repaints nothing, and the picture
// after any mix of partial repaints is the one a whole draw gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>

#include "gui/toolkit/toolkit.hpp"

namespace tk = quenmira::toolkit;

namespace {

using Msg = std::variant<int, float>;

// Checks that a window image kept from frame to frame and repainted in part ends up the same as a
// fresh whole render. A scene holding several kinds of element builds a tree, the interface is
// rebuilt from it, repaint() updates the kept image and returns the pixel rectangles it painted,
// and a separate render at the same scale is compared byte for byte. A change has to reach the
// scene or the interface before the rebuild and repaint that are to show it. The last two tests
// need no interface: they feed hand-made items straight to the functions that work out the areas.
class Dot : public tk::CanvasProgram<Msg> {
public:
    void draw(tk::Frame& frame, tk::Rectangle) const override {
        frame.draw(cache.draw(frame.size(), [this](tk::Frame& f) {
            f.fill(tk::Path::circle_path({x, 10}, 3), tk::Color::black());
        }));
    }
    float x = 10;
    // Keeps the recorded circle, so a new x shows only after the cache is cleared.
    tk::Cache cache;
};

struct Scene {
    std::string label = "0.50";
    // The knob and pick list states live here and not in the tree, because view() builds a new
    // tree on each call while an open menu has to last across rebuilds.
    tk::KnobState knob{0.5f, 0.5f};
    tk::PickListState picks;
    std::size_t chosen = 0;
    bool radio_on = false;
    tk::Color box{0.9f, 0.9f, 0.9f, 1.0f};
    Dot dot;

    // The order of the children matters: the pointer test reaches the pick list as child 2 of the
    // layout.
    tk::Element view() {
        return tk::Column()
            .padding(10)
            .spacing(10)
            .push(tk::Text(label).id("label"))
            .push(tk::Knob<Msg>(knob, [](float p) { return p; }).id("knob"))
            .push(tk::PickList<Msg>(picks, {"A", "B"}, chosen, [](std::size_t i) { return static_cast<int>(i); })
                      .width(60))
            .push(tk::Button<Msg>("GO").on_press(1))
            .push(tk::Radio<Msg>("ON", radio_on, 2).id("radio"))
            .push(tk::Container(tk::Space(30, 10)).style({box}).id("box"))
            .push(tk::Canvas(dot, 40, 20).id("canvas"));
    }
};

bool same_pixels(const tk::Image& a, const tk::Image& b) {
    // The sizes are compared first, so memcmp runs only on images of equal size. The byte count
    // comes from a's stride, which relies on b having the same one.
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), static_cast<std::size_t>(a.stride_bytes()) * a.height()) == 0;
}

// The union of the rectangles, in logical units.
tk::Rectangle covered(const std::vector<tk::PixelRect>& rects, float scale) {
    // Starts from the first rectangle so that the origin is not drawn into the union. There must
    // be at least one; the caller asserts that before the call.
    tk::Rectangle all{static_cast<float>(rects[0].x), static_cast<float>(rects[0].y),
                      static_cast<float>(rects[0].width), static_cast<float>(rects[0].height)};
    for (const auto& r : rects) {
        all = tk::united(all, {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                               static_cast<float>(r.height)});
    }
    // Back from pixels to logical units: at scale 2 a union of {20, 40, 60, 20} becomes {10, 20,
    // 30, 10}.
    return {all.x / scale, all.y / scale, all.width / scale, all.height / scale};
}

// Shared edges count as inside.
bool inside(const tk::Rectangle& inner, const tk::Rectangle& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

class Damage : public ::testing::TestWithParam<float> {
protected:
    // The interface gets its size in logical units. The scale enters only through the kept image
    // and the render calls, so one layout serves each scale.
    Damage() : ui({200, 260}), shown({200, 260}, GetParam()) {}

    // A repaint after the change: what it painted, checked against a whole draw.
    std::vector<tk::PixelRect> repaint_matches_full_draw(const char* what) {
        // The rebuild must come first, as repaint() works from the new tree. The kept image
        // carries its pixels over from call to call, so a spot left stale by one step also fails
        // the comparisons after it.
        ui.rebuild(scene.view());
        auto rects = ui.repaint(shown);
        EXPECT_TRUE(same_pixels(shown, ui.render(GetParam()))) << what;
        return rects;
    }

    Scene scene;
    tk::UserInterface ui;
    tk::Image shown;
};

TEST_P(Damage, EveryVisibleChangeRepaintsItsElementOnlyWithTheWholeDrawsPixels) {
    ui.rebuild(scene.view());
    const auto first = ui.repaint(shown);
    ASSERT_EQ(first.size(), 1u) << "the first repaint paints everything";
    EXPECT_EQ(first[0], (tk::PixelRect{0, 0, shown.width(), shown.height()}));
    EXPECT_TRUE(repaint_matches_full_draw("nothing changed").empty()) << "an identical view repaints nothing";

    // The name goes into failure messages, the element is the id looked up after the repaint, and
    // apply changes the scene.
    struct Change {
        const char* what;
        const char* element;
        std::function<void()> apply;
    };
    // The changes add up: each one stays in force for those after it, so a repaint has only the
    // newest to show.
    const Change changes[] = {
        {"text", "label", [&] { scene.label = "0.51"; }},
        {"knob position", "knob", [&] { scene.knob.set_position(0.6f); }},
        {"radio choice", "radio", [&] { scene.radio_on = true; }},
        {"container colour", "box",
         [&] {
             scene.box = tk::Color{0.5f, 0.2f, 0.2f, 1.0f};
         }},
        {"canvas geometry", "canvas",
         [&] {
             // The circle of radius 3 moves from x 7-13 to x 17-23, so its old place has to be
             // repainted as well as its new one.
             scene.dot.x = 20;
             scene.dot.cache.clear();
         }},
    };
    for (const Change& change : changes) {
        change.apply();
        const auto rects = repaint_matches_full_draw(change.what);
        ASSERT_FALSE(rects.empty()) << change.what;
        const tk::Rectangle element = *ui.bounds_of(change.element);
        // Painted areas are whole pixels rounded outward. At scale 0.75 a pixel is 1.33 units
        // wide, and the margin allowed below has to hold that too.
        const tk::Rectangle area = covered(rects, GetParam());
        EXPECT_TRUE(element.intersects(area)) << change.what;
        // The element and what it draws around itself (a knob's tick dots), no more.
        EXPECT_TRUE(inside(area, element.expanded(12.0f))) << change.what;
    }
}

TEST_P(Damage, PointerLooksRepaintOnlyWhenTheyChange) {
    ui.rebuild(scene.view());
    ui.repaint(shown);
    const tk::Rectangle label = *ui.bounds_of("label");
    ui.dispatch(tk::Event::cursor_moved(label.center()));
    EXPECT_TRUE(repaint_matches_full_draw("over plain text").empty()) << "text has no hover look";

    const tk::Rectangle go = *ui.bounds_of_text("GO");
    ui.dispatch(tk::Event::cursor_moved(go.center()));
    EXPECT_FALSE(repaint_matches_full_draw("hovering the button").empty());
    // The pointer has not moved since the hover, so only the held look can differ. The check
    // rebuilds the tree, which the held state must survive for the release to find it.
    ui.dispatch(tk::Event::button_pressed(go.center()));
    EXPECT_FALSE(repaint_matches_full_draw("holding the button").empty());
    // The pointer is still over the button, so its look changes here from held to hovered; the
    // hover look goes only when the pointer leaves.
    ui.dispatch(tk::Event::button_released(go.center()));
    EXPECT_FALSE(repaint_matches_full_draw("letting go").empty());
    ui.dispatch(tk::Event::cursor_left({-1, -1}));
    EXPECT_FALSE(repaint_matches_full_draw("the pointer leaving").empty());

    // The pick list has no id, so it is found by its place after the label and the knob.
    const tk::Point picks = ui.layout().children[2].bounds.center();
    ui.dispatch(tk::Event::button_pressed(picks));
    // The event itself changes the state, so the menu counts as open before the rebuild that shows
    // it.
    ASSERT_TRUE(scene.picks.is_open());
    const auto opened = repaint_matches_full_draw("the open menu");
    ASSERT_FALSE(opened.empty());
    // Entries are 24 high below the 24-high box; the second is B, not the chosen A.
    const tk::Point entry_b{picks.x, picks.y + 12 + 24 + 12};
    ui.dispatch(tk::Event::cursor_moved(entry_b));
    EXPECT_FALSE(repaint_matches_full_draw("another entry lit in the menu").empty());
    // The press alone chooses and closes; no release is needed.
    ui.dispatch(tk::Event::button_pressed(entry_b));
    ASSERT_FALSE(scene.picks.is_open());
    // Closing has to bring back whatever the menu covered, which the pixel comparison checks.
    EXPECT_FALSE(repaint_matches_full_draw("the menu closed").empty());
}

// Whole and fractional scales, below and above 1.
INSTANTIATE_TEST_SUITE_P(Scales, Damage, ::testing::Values(0.75f, 0.8f, 1.0f, 1.25f, 1.5f, 2.0f));

TEST(DamageAreas, PairItemsByPlaceAndMergeWhatMeets) {
    // The members are the painted area, a number that differs between the items, and the area of
    // text, empty here. Items are paired by their index in the two lists, so b is compared with
    // b_moved.
    const tk::PaintedItem a{{0, 0, 10, 10}, 1, {}};
    const tk::PaintedItem b{{20, 0, 10, 10}, 2, {}};
    const tk::PaintedItem b_moved{{40, 0, 10, 10}, 2, {}};
    EXPECT_TRUE(tk::changed_areas({a, b}, {a, b}).empty());
    EXPECT_EQ(tk::changed_areas({a, b}, {a, b_moved}), (std::vector<tk::Rectangle>{b.ink, b_moved.ink}))
        << "a moved item repaints where it was and where it is";
    EXPECT_EQ(tk::changed_areas({a}, {a, b}), (std::vector<tk::Rectangle>{b.ink})) << "an item only one side has";

    // The first area ends at 9.5 and rounds out to 0-10, which overlaps 9-11 and merges to 0-11.
    // The last would reach 105 and is cut at 100, leaving 5.
    const auto rects =
        tk::pixel_rects({{0.5f, 0.5f, 9, 9}, {9, 9, 2, 2}, {50, 50, 5, 5}, {95, 95, 10, 10}}, 1.0f, {100, 100});
    EXPECT_EQ(rects, (std::vector<tk::PixelRect>{{0, 0, 11, 11}, {50, 50, 5, 5}, {95, 95, 5, 5}}))
        << "whole pixels outward, merged where they meet, cut to the image";
}

// Text is repainted whole or not at all (cairo may cut a hinted glyph's edge
// row under a clip that cuts the glyph).
TEST(DamageAreas, ARectangleThatCutsATextGrowsToHoldIt) {
    // Here the text area equals the painted area; the box has none.
    const tk::PaintedItem label{{10, 10, 30, 10}, 1, {10, 10, 30, 10}};
    const tk::PaintedItem box{{60, 0, 20, 20}, 2, {}};
    const tk::PaintedItem second_label{{40, 27, 20, 5}, 3, {40, 27, 20, 5}};
    const tk::PixelSize image{100, 100};
    using Rects = std::vector<tk::PixelRect>;
    // The rectangle covers y 15-25 and cuts the label at y 10-20, so it grows to x 10-40 and y
    // 10-25.
    EXPECT_EQ(tk::pixel_rects({{20, 15, 5, 10}}, 1.0f, image, {label, box}), (Rects{{10, 10, 30, 15}}));
    EXPECT_EQ(tk::pixel_rects({{20, 0, 5, 10}}, 1.0f, image, {label}), (Rects{{20, 0, 5, 10}}))
        << "a rectangle that only touches the text";
    EXPECT_EQ(tk::pixel_rects({{65, 5, 5, 5}}, 1.0f, image, {label, box}), (Rects{{65, 5, 5, 5}}))
        << "an item without text is cut as before";
    // The first grows to x 10-40, y 10-25. The second cuts the other label and grows to x 38-60, y
    // 24-32. These overlap, and their union is x 10-60, y 10-32.
    EXPECT_EQ(tk::pixel_rects({{20, 15, 5, 10}, {38, 24, 4, 4}}, 1.0f, image, {label, box, second_label}),
              (Rects{{10, 10, 50, 22}}))
        << "grown rectangles that meet merge, and a merged one that cuts a text grows again";
    // At 0.8 the area is pixels 10-12 both ways, and the label is pixels 8-32 by 8-16, which is
    // what it grows to.
    EXPECT_EQ(tk::pixel_rects({{12.5f, 12.5f, 2.5f, 2.5f}}, 0.8f, image, {label}), (Rects{{8, 8, 24, 8}}))
        << "in whole pixels at a fractional scale, rounded outward";
}

} // namespace
