// The whole editor repainted the way the window does it: only where something
// changed, with the pixels a whole draw gives; a knob drag repaints that knob
// and its value text; and no view of an envelope paints outside its canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "editor_fixture.hpp"
#include "gui/lfo_target_picker.hpp"
#include "gui/modulation_source_picker.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/toolkit/simulator.hpp"

namespace quenmira::testing {
namespace {

namespace tk = toolkit;

// Pixels of a that differ from b, outside the given logical areas.
long differing_pixels(const tk::Image& a, const tk::Image& b, const std::vector<tk::Rectangle>& skipped = {}) {
    // Only the size and scale of a are consulted, so b must have been drawn at the same size and
    // scale; otherwise the shared index would address different places or run past its end.
    long count = 0;
    const float s = a.scale();
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // The logical square that a device pixel covers. At scale 1.25 the pixel at x = 10
            // spans 8.0 to 8.8.
            const tk::Rectangle pixel{x / s, y / s, 1.0f / s, 1.0f / s};
            bool skip = false;
            for (const tk::Rectangle& area : skipped) {
                // A pixel that an area only partly covers is skipped as well, so blended edges at
                // fractional scales do not count as differences.
                skip = skip || area.intersects(pixel);
            }
            // Rows lie one after another without padding. The cast comes before the multiplication
            // so that the product is formed in std::size_t.
            const std::size_t at = static_cast<std::size_t>(y) * a.width() + x;
            count += !skip && a.data()[at] != b.data()[at] ? 1 : 0;
        }
    }
    return count;
}

// Gives the box around all rectangles in logical units: at scale 2, a pixel rectangle at 100, 50
// of size 20 by 20 becomes 50, 25 of size 10 by 10. An empty list gives an empty rectangle.
tk::Rectangle covered(const std::vector<tk::PixelRect>& rects, float scale) {
    tk::Rectangle all{};
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const tk::PixelRect& r = rects[i];
        const tk::Rectangle logical{r.x / scale, r.y / scale, r.width / scale, r.height / scale};
        // The first rectangle replaces the empty start value instead of being united with it, so
        // the origin does not become part of the box.
        all = i == 0 ? logical : tk::united(all, logical);
    }
    return all;
}

// "0.8", "1", "1.25".
std::string scale_text(float scale) {
    // std::to_string writes six decimals: 0.8 becomes "0.800000" and is cut to "0.8", while 1
    // becomes "1.000000", then "1.", and loses its point below.
    std::string text = std::to_string(scale);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// "x0_8", "x1", "x1_25", for test names.
std::string scale_name(float scale) {
    std::string name = "x" + scale_text(scale);
    // GoogleTest accepts only letters, digits and underscores in test names, so the point has to
    // go.
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// Plays the part of the window: shown is the picture that stays on screen between frames, and each
// repaint draws only the changed areas into it. The parameter is the display scale.
class EditorRepaint : public EditorTest, public ::testing::WithParamInterface<float> {
protected:
    // The first repaint fills the empty picture, so later ones return only what changed since. sim
    // is bound to *app here, which means the base constructor must already have made it, and a
    // test must not replace app afterwards.
    EditorRepaint() : sim(*app), shown(tk::editor_window_size, GetParam()) { sim.user_interface().repaint(shown); }

    // As the window's frame: the host's writes reach the widgets.
    void host_sets(std::initializer_list<std::pair<std::int32_t, float>> values) {
        // All values are written before the one frame, so they reach the widgets together and are
        // repainted as a single change.
        for (const auto& [index, value] : values) {
            state->set_parameter(index, value);
        }
        sim.frame();
    }
    std::vector<tk::PixelRect> repaint() { return sim.user_interface().repaint(shown); }

    tk::Simulator<Message> sim;
    // Must carry over from step to step. A fresh image for each repaint would hide areas that were
    // wrongly left out.
    tk::Image shown;
};

TEST_P(EditorRepaint, EveryKindOfChangeRepaintsToTheWholeDrawsPixels) {
    // Both references are held through every step and used to find the canvases, so the editor has
    // to keep these objects when values or presets change.
    const Envelope& envelope = app->operator_widgets(0).envelope();
    const ModulationMatrix& matrix = app->modulation_matrix();
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    // The steps build on one another and cannot be reordered: a release needs the press before it,
    // and a menu entry needs the menu opened by an earlier step.
    const Step steps[] = {
        {"knobs set by the host",
         [&] {
             host_sets({{0, 0.9f}, {3, 0.1f}, {61, 0.8f}});
         }},
        {"radios and lists set by the host",
         [&] {
             host_sets({{17, 1.0f}, {60, 1.0f}, {59, 0.5f}, {63, 1.0f}});
         }},
        {"envelope and matrix set by the host",
         [&] {
             host_sets({{10, 0.2f}, {13, 0.3f}, {48, 0.0f}, {15, 0.7f}});
         }},
        {"the version text shown", [&] { sim.click(centre_of(sim, info_button_id)); }},
        {"a hovered knob", [&] { sim.move_to(centre_of(sim, knob_id(8))); }},
        {"a knob dragged",
         [&] {
             const tk::Point knob = centre_of(sim, knob_id(8));
             sim.press(knob);
             // Only the press and the move belong to this step; the button stays down so that the
             // dragged look is compared too, and the next step releases it.
             sim.move_to({knob.x, knob.y - 12});
         }},
        {"the drag let go", [&] { sim.release(centre_of(sim, knob_id(8))); }},
        {"a held button", [&] { sim.press(centre_of(sim, envelope_button_id(0, "in"))); }},
        {"the button clicked: the envelope zoomed",
         [&] { sim.release(centre_of(sim, envelope_button_id(0, "in"))); }},
        {"the envelope scrolled",
         [&] {
             // A drag of 80 units to the left in four moves. It has to scroll the view, since a
             // step that repaints nothing fails.
             sim.drag(on_canvas(sim, envelope, {200, 35}), on_canvas(sim, envelope, {120, 35}), 4);
         }},
        {"a hovered handle", [&] { sim.move_to(on_canvas(sim, envelope, envelope.release_handle().centre)); }},
        {"a hovered matrix square", [&] { sim.move_to(on_canvas(sim, matrix, operator_square(1).center())); }},
        {"a hovered matrix circle",
         [&] { sim.move_to(on_canvas(sim, matrix, modulation_box_rectangle(3, 2).center())); }},
        {"the preset menu open", [&] { sim.click(centre_of(sim, preset_picker_id)); }},
        {"an entry lit",
         [&] {
             const tk::Rectangle menu = sim.user_interface().menu_bounds().value();
             // Entries are 24 units high, so 4 * 24 + 12 = 108 is the middle of the fifth visible
             // row, which spans 96 to 120.
             sim.move_to({menu.x + 20, menu.y + 4 * 24 + 12});
         }},
        {"a preset chosen and shown",
         [&] {
             // Asked for again, not kept from the step before. value() throws if the menu is no
             // longer open, which ends the test at once.
             const tk::Rectangle menu = sim.user_interface().menu_bounds().value();
             sim.click({menu.x + 20, menu.y + 4 * 24 + 12});
             // The click only selects the preset in the bank; its values reach the widgets with
             // the frame.
             sim.frame();
         }},
        {"the pointer gone",
         [&] {
             sim.send(tk::Event::cursor_left({-1, -1}));
         }},
    };
    for (const Step& step : steps) {
        step.apply();
        const auto rects = repaint();
        // A step that had no effect would pass the pixel comparison without testing anything, so
        // each one must repaint something.
        EXPECT_FALSE(rects.empty()) << step.what << " repainted nothing";
        // The reference is drawn whole from the present state. An area that changed but was left
        // out of the repaint keeps its old pixels in shown and is counted here.
        EXPECT_EQ(differing_pixels(shown, sim.render(GetParam())), 0) << step.what;
    }
    EXPECT_TRUE(repaint().empty()) << "nothing changed since";
    // Gives each scale its own pictures: none at 1, "@1.25x" at 1.25, so that one run's files are
    // not overwritten by another scale's.
    const std::string suffix = GetParam() == 1.0f ? "" : "@" + scale_text(GetParam()) + "x";
    EXPECT_TRUE(shown.write_png(tk::artifact_path("editor_repainted" + suffix + ".png")));
    EXPECT_TRUE(sim.render(GetParam()).write_png(tk::artifact_path("editor_drawn_whole" + suffix + ".png")));
}

// The second view and its widgets: shown by the tab, moved by the host and
// by the pointer, its menus open and chosen from, and the way back.
TEST_P(EditorRepaint, TheSecondViewRepaintsToTheWholeDrawsPixels) {
    // The lookup gives an optional because not every operator has every row. It is dereferenced
    // unchecked, so only rows that the operator has may be passed.
    const auto index = [](std::size_t op, OperatorRow row) {
        return static_cast<std::int32_t>(*operator_parameter_index(op, row));
    };
    const auto slot = [](std::size_t s, SlotRow row) { return static_cast<std::int32_t>(slot_parameter_index(s, row)); };
    // Serves as parameter index and, through knob_id, as the way to find the knob on screen.
    const std::size_t amount = slot_parameter_index(0, SlotRow::Amount);
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"the second view shown", [&] { sim.click(centre_of(sim, view_tab_id)); }},
        {"knobs set by the host",
         [&] {
             host_sets({{index(0, OperatorRow::VelocitySensitivity), 0.7f},
                        {index(3, OperatorRow::LevelScalingHigh), 0.1f},
                        {static_cast<std::int32_t>(master_parameter_index(MasterRow::BendRange)), 0.5f},
                        {static_cast<std::int32_t>(lfo_parameter_index(2, LfoRow::Delay)), 0.3f},
                        {slot(2, SlotRow::Amount), 0.9f}});
         }},
        {"radios and lists set by the host",
         [&] {
             host_sets({{index(1, OperatorRow::VelocityCurve), 1.0f},
                        {index(2, OperatorRow::ReleaseRange), 1.0f},
                        {static_cast<std::int32_t>(lfo_parameter_index(0, LfoRow::Polarity)), 1.0f},
                        {slot(1, SlotRow::Source), 0.1f},
                        {slot(1, SlotRow::Target), 0.5f}});
         }},
        {"a hovered amount knob", [&] { sim.move_to(centre_of(sim, knob_id(amount))); }},
        {"the amount dragged",
         [&] {
             const tk::Point knob = centre_of(sim, knob_id(amount));
             sim.press(knob);
             sim.move_to({knob.x, knob.y - 20});
         }},
        {"the drag let go", [&] { sim.release(centre_of(sim, knob_id(amount))); }},
        {"a target menu open", [&] { sim.click(centre_of(sim, slot_target_picker_id(0))); }},
        {"an entry of its fifth column lit",
         [&] {
             const tk::Rectangle menu = sim.user_interface().menu_bounds().value();
             // The menu's six columns share its width less 2 units. At a width of 602 each is 100
             // wide, and 4.5 columns put the pointer at 450, the middle of the fifth; 3 * 24 + 12
             // = 84 is the middle of the fourth row.
             sim.move_to({menu.x + (menu.width - 2.0f) / 6.0f * 4.5f, menu.y + 3 * 24 + 12});
         }},
        {"the entry chosen",
         [&] {
             const tk::Rectangle menu = sim.user_interface().menu_bounds().value();
             sim.click({menu.x + (menu.width - 2.0f) / 6.0f * 4.5f, menu.y + 3 * 24 + 12});
             sim.frame();
         }},
        {"a source chosen",
         [&] {
             // Opening and choosing happen in one step, so a single repaint must cover both the
             // menu that came and went and the new selection.
             sim.click(centre_of(sim, slot_source_picker_id(0)));
             const tk::Rectangle menu = sim.user_interface().menu_bounds().value();
             sim.click({menu.x + 20, menu.y + 3 * 24 + 12});
             sim.frame();
         }},
        {"the MIDI channel chosen",
         [&] {
             sim.click(centre_of(sim, midi_channel_picker_id));
             const tk::Rectangle menu = sim.user_interface().menu_bounds().value();
             // The third row, at 1 + 2 * 24 + 12 = 61 units down; choosing it must give channel
             // number 2, as checked at the end.
             sim.click({menu.x + 20, menu.y + 1 + 24 * 2 + 12});
             sim.frame();
         }},
        {"the first view again", [&] { sim.click(centre_of(sim, view_tab_id)); }},
        {"the pointer gone", [&] { sim.send(tk::Event::cursor_left({-1, -1})); }},
    };
    for (const Step& step : steps) {
        step.apply();
        const auto rects = repaint();
        EXPECT_FALSE(rects.empty()) << step.what << " repainted nothing";
        EXPECT_EQ(differing_pixels(shown, sim.render(GetParam())), 0) << step.what;
    }
    // Matching pixels alone would not show that the clicks hit their entries, so the values they
    // were meant to set are checked as well.
    EXPECT_EQ(stored(slot_parameter_index(0, SlotRow::Source)), ModulationSourceValue(ModulationSource::ModWheel).to_sync());
    EXPECT_NE(stored(slot_parameter_index(0, SlotRow::Target)), 0.0);
    EXPECT_EQ(state->midi_channel().number(), 2u);
}

TEST_P(EditorRepaint, AKnobDragRepaintsThatKnobAndItsValueTextOnly) {
    const tk::Rectangle knob = sim.bounds_of(knob_id(0)).value();
    sim.press(knob.center());
    // The press alone alters the knob's look. Repainting it here keeps that change out of the
    // areas measured in the loop.
    repaint(); // the dragged look
    for (int step = 1; step <= 5; ++step) {
        sim.move_to({knob.center().x, knob.center().y - 4.0f * step});
        // The text is found by its content, so it has to be looked up after each move, when the
        // value has changed.
        const tk::Rectangle value_text = sim.bounds_of_text(app->master_volume().value_text()).value();
        const auto rects = repaint();
        ASSERT_FALSE(rects.empty());
        const tk::Rectangle area = covered(rects, GetParam());
        // One box around knob and text with a margin of 10 units on each side. The gap between the
        // two is allowed as well, because the repainted rectangles are also compared as one box.
        const tk::Rectangle allowed = tk::united(knob, value_text).expanded(10.0f);
        EXPECT_GE(area.x, allowed.x);
        EXPECT_GE(area.y, allowed.y);
        EXPECT_LE(area.right(), allowed.right());
        EXPECT_LE(area.bottom(), allowed.bottom());
    }
    EXPECT_EQ(differing_pixels(shown, sim.render(GetParam())), 0);
}

// A long envelope on every operator, viewed as closely and as widely as the
// buttons allow and scrolled both ways: everything outside the four canvases
// (and their label strips) stays as it was.
TEST_P(EditorRepaint, NoEnvelopeViewPaintsOutsideItsCanvas) {
    for (std::size_t op = 0; op < 4; ++op) {
        const auto index = [op](OperatorRow row) {
            return static_cast<std::int32_t>(*operator_parameter_index(op, row));
        };
        host_sets({{index(OperatorRow::AttackDuration), 1.0f},
                   {index(OperatorRow::AttackVolume), 1.0f},
                   {index(OperatorRow::DecayDuration), 1.0f},
                   {index(OperatorRow::DecayVolume), 0.5f},
                   {index(OperatorRow::ReleaseDuration), 1.0f}});
    }
    const tk::Image before = sim.render(GetParam());
    std::vector<tk::Rectangle> canvases;
    for (std::size_t op = 0; op < 4; ++op) {
        // The canvas is found by the address of its envelope and dereferenced directly, so the
        // view with the envelopes has to be the one laid out.
        const tk::Rectangle b =
            tk::find_canvas(sim.user_interface().layout(), &app->operator_widgets(op).envelope())->bounds;
        canvases.push_back({b.x, b.y, b.width, b.height + Envelope::label_strip_height});
    }
    // All four canvases are left out of the comparison, not just the one being moved, because
    // operators already handled keep their changed zoom.
    const auto outside_unchanged = [&](const char* what) {
        sim.send(tk::Event::cursor_left({-1, -1})); // no hover looks left behind
        EXPECT_EQ(differing_pixels(sim.render(GetParam()), before, canvases), 0) << what;
    };
    for (std::size_t op = 0; op < 4; ++op) {
        const Envelope& e = app->operator_widgets(op).envelope();
        // Eight steps are enough to arrive at the limit from the opening zoom; the assertion below
        // confirms that the value rests exactly on min_zoom.
        for (int i = 0; i < 8; ++i) {
            app->update(message::ZoomEnvelopeIn{op});
        }
        // The zoom messages went straight to app, past the simulator, so it has to catch up before
        // anything is drawn or clicked.
        sim.refresh();
        ASSERT_EQ(e.zoom(), Envelope::min_zoom);
        outside_unchanged("zoomed in fully");
        // Scrolled back to the start, where the attack begins, and then to the end.
        sim.drag(on_canvas(sim, e, {40, 35}), on_canvas(sim, e, {260, 35}), 2);
        outside_unchanged("dragged to the right");
        // The pointer ends far outside the canvas, so the drag asks for much more than the
        // envelope's length and the view is pushed to its far end.
        sim.drag(on_canvas(sim, e, {260, 35}), on_canvas(sim, e, {-2000, 35}), 2);
        outside_unchanged("dragged far to the left");
        for (int i = 0; i < 8; ++i) {
            app->update(message::ZoomEnvelopeOut{op});
        }
        sim.refresh();
        ASSERT_EQ(e.zoom(), 1.0f);
        outside_unchanged("zoomed out fully");
    }
    EXPECT_TRUE(sim.render(GetParam()).write_png(tk::artifact_path("editor_envelopes_zoomed_out.png")));
}

// Whole and fractional display scales, below and above 1.
INSTANTIATE_TEST_SUITE_P(Scales, EditorRepaint, ::testing::Values(0.75f, 0.8f, 1.0f, 1.25f, 1.5f, 2.0f),
                         [](const auto& info) { return scale_name(info.param); });

} // namespace
} // namespace quenmira::testing
