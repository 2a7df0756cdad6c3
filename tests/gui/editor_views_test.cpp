// The editor's two views behind the header's tab: the first exactly as it was
// before the tab (a picture of it is kept beside this file), the second with
// every setting the first leaves out, each in the program's look at scales 1
// and 2, and every target list on screen whole.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor_fixture.hpp"
#include "host/editor_layout.hpp"
#include "gui/lfo_target_picker.hpp"
#include "gui/modulation_source_picker.hpp"
#include "gui/radio_picker.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/toolkit/simulator.hpp"

namespace quenmira::testing {
namespace {

namespace tk = toolkit;

// One 8-bit step is 1/255, about 0.0039, so a channel may be off by one step but not by two
// (0.0078).
constexpr float tolerance = 0.006f; // one 8-bit step, plus rounding

// Rows lie one after another with no padding, so pixel (x, y) is at y * width + x. Empty pixels
// mean that the file could not be read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // ARGB, opaque
};

// A missing or unreadable file gives an empty Picture instead of a failure here, so the caller has
// to check for it.
Picture read_png(const std::filesystem::path& path) {
    Picture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        // The stride counts bytes and may be larger than a row of pixels, so the row address is
        // worked out on the byte pointer before the cast, and only width pixels are copied from
        // each row.
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < picture.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
        }
    }
    // Runs on the failed path too: cairo hands back an error surface, not null, and destroying
    // that is allowed.
    cairo_surface_destroy(surface);
    return picture;
}

// Pixels that differ, inside or outside a logical area.
struct Differences {
    long inside = 0;
    long outside = 0;
};

// Both pictures must have the same size, since one index made from a's width reads both; the
// caller asserts this first. Pixels are compared exactly, without the tolerance used for sampled
// colours.
Differences compare(const Picture& a, const Picture& b, float scale, tk::Rectangle area) {
    Differences d;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * a.width + x;
            if (a.pixels[at] == b.pixels[at]) {
                continue;
            }
            // The pixel's square in logical units: at scale 2, pixel (21, 10) starts at (10.5, 5)
            // and is 0.5 wide. A pixel that only partly overlaps the area counts as inside, so a
            // soft edge of the tab isn't taken for a change around it.
            const tk::Rectangle pixel{x / scale, y / scale, 1.0f / scale, 1.0f / scale};
            (area.intersects(pixel) ? d.inside : d.outside) += 1;
        }
    }
    return d;
}

// Holds each channel to the same level, so a tint fails as well as a wrong brightness. The checks
// don't stop the test, and `what` tells which spot was sampled.
void expect_gray(tk::Color c, float level, const std::string& what) {
    EXPECT_NEAR(c.r, level, tolerance) << what;
    EXPECT_NEAR(c.g, level, tolerance) << what;
    EXPECT_NEAR(c.b, level, tolerance) << what;
}

// The parameter is the render scale. The simulator is made in the constructor, so it relies on
// EditorTest having `app` ready once its own constructor is done; creating it in SetUp would be
// too late.
class EditorViews : public EditorTest, public ::testing::WithParamInterface<float> {
protected:
    EditorViews() : sim(*app) {}
    // An unknown id is recorded as a failure and gives a default rectangle, so the test goes on
    // without reading an empty optional.
    tk::Rectangle bounds(const std::string& id) {
        const auto b = sim.bounds_of(id);
        EXPECT_TRUE(b) << id;
        return b.value_or(tk::Rectangle{});
    }
    // Clicks the tab, which changes to the other view, so call it only while `view` is not the one
    // shown. The assertion leaves this helper alone; the calling test carries on after a failure.
    void show(EditorView view) {
        sim.click(centre_of(sim, view_tab_id));
        ASSERT_EQ(app->shown_view(), view);
    }
    std::string suffix() const { return GetParam() == 1.0f ? "" : "@2x"; }
    tk::Simulator<Message> sim;
};

// Relies on the first view being the one shown at the start, as nothing is clicked. The fresh
// render is written out and read back, so both pictures come through the same decoder and can be
// compared bit for bit.
TEST_P(EditorViews, TheFirstViewIsTheEditorBeforeTheTabButPixelsOfTheTab) {
    const float scale = GetParam();
    const Picture before = read_png(std::filesystem::path(QUENMIRA_SOURCE_DIR) / "tests/gui/reference" /
                                    ("first-view" + suffix() + ".png"));
    ASSERT_FALSE(before.pixels.empty()) << "the reference picture";
    const auto path = tk::artifact_path("editor-sound" + suffix() + ".png");
    ASSERT_TRUE(tk::render_to_png(*app, tk::editor_window_size, scale, path));
    const Picture now = read_png(path);
    // The sizes must agree before compare() runs, or its shared index would hit the wrong pixels
    // or run past the end of one picture.
    ASSERT_EQ(now.width, before.width);
    ASSERT_EQ(now.height, before.height);
    const Differences d = compare(now, before, scale, bounds(view_tab_id));
    EXPECT_EQ(d.outside, 0) << "pixels changed outside the tab button";
    // Guards against an empty pass: if the tab were missing, nothing would differ outside it
    // either.
    EXPECT_GT(d.inside, 100) << "the tab button is drawn";
}

// Samples a few points instead of comparing with a stored picture. The points are logical at both
// scales, taken from the simulator's layout, and the image size alone grows: 924 by 812 becomes
// 1848 by 1624 at scale 2.
TEST_P(EditorViews, TheSecondViewShowsItsWidgetsInTheProgramsLook) {
    const float scale = GetParam();
    show(EditorView::Expression);
    const tk::Image image = sim.render(scale);
    EXPECT_EQ(image.width(), static_cast<int>(924 * scale));
    EXPECT_EQ(image.height(), static_cast<int>(812 * scale));
    ASSERT_TRUE(image.write_png(tk::artifact_path("editor-expression" + suffix() + ".png")));

    // Operators, LFOs and slots count from 0 here, so 3 is the fourth LFO. The operator lookup
    // gives an optional, and dereferencing it requires that this operator has such a row.
    const std::size_t velocity = *operator_parameter_index(0, OperatorRow::VelocitySensitivity);
    const std::size_t delay = lfo_parameter_index(3, LfoRow::Delay);
    const std::size_t bend = master_parameter_index(MasterRow::BendRange);
    // One knob of each kind: operator, LFO, master and slot.
    for (const std::size_t index : {velocity, delay, bend, slot_parameter_index(5, SlotRow::Amount)}) {
        expect_gray(image.at(bounds(knob_id(index)).center()), 0.97f, "knob " + std::to_string(index));
    }
    for (const std::string& id : {slot_source_picker_id(0), slot_target_picker_id(5)}) {
        const tk::Rectangle list = bounds(id);
        // 2.5 units down is past the border; 0.5 in the next check falls within the border's first
        // unit at either scale.
        expect_gray(image.at({list.x + list.width * 0.4f, list.y + 2.5f}), 0.87f, id + " background");
        expect_gray(image.at({list.x + list.width * 0.3f, list.y + 0.5f}), 0.7f, id + " border");
    }
    // A chosen radio button has its dark dot, the other not.
    const std::size_t curve = *operator_parameter_index(2, OperatorRow::VelocityCurve);
    // The dot is looked for 7 units in from the button's top left corner, not at the middle of its
    // bounds. Option 0 is expected to be chosen because the test sets nothing beforehand.
    const auto circle_centre = [&](std::size_t option) {
        const tk::Rectangle radio = bounds(radio_id(curve, option));
        return tk::Point{radio.x + 7.0f, radio.y + 7.0f};
    };
    expect_gray(image.at(circle_centre(0)), 0.3f, "chosen curve");
    expect_gray(image.at(circle_centre(1)), 0.95f, "other curve");
    // The tuning spot: its light frame, where the next control goes.
    expect_gray(image.at({tuning_spot.center().x, tuning_spot.y + 0.5f}), 0.8f, "tuning spot frame");
    expect_gray(image.at({tuning_spot.x + 4.0f, tuning_spot.center().y}), 1.0f, "tuning spot inside");
}

// The tab's label names the view a click leads to, so EXPRESSION is on screen while the sound view
// is shown. Positions are taken before the click to have something to compare with.
TEST_P(EditorViews, TheTabSwitchesViewsAndTheHeaderStaysWhereItIs) {
    const tk::Rectangle preset = bounds(preset_picker_id);
    const tk::Rectangle tab = bounds(view_tab_id);
    EXPECT_TRUE(sim.bounds_of_text("EXPRESSION"));
    show(EditorView::Expression);
    EXPECT_TRUE(sim.bounds_of_text("SOUND"));
    EXPECT_EQ(bounds(preset_picker_id), preset);
    // Only the right edge is compared, because the label changes and the width may change with it.
    EXPECT_EQ(bounds(view_tab_id).right(), tab.right()) << "the tab's right edge stays";
    EXPECT_FALSE(sim.bounds_of(knob_id(2))) << "operator 1's volume belongs to the first view";
    EXPECT_EQ(bounds(tuning_spot_id), tuning_spot) << "the tuning control's place";
    EXPECT_TRUE(host.automations().empty()) << "changing views is no change of the sound";
    show(EditorView::Sound);
    EXPECT_TRUE(sim.bounds_of(knob_id(2)));
}

// GoogleTest allows only letters, digits and underscores in these names, so the scale can't be
// written as 1.0.
INSTANTIATE_TEST_SUITE_P(Scales, EditorViews, ::testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 1.0f ? "x1" : "x2"; });

// Every parameter is shown in one view or the other, so a player can see and
// set it: a knob, a radio button or a list of its own, or the matrix's routing.
TEST_F(EditorTest, EveryParameterHasAWidgetInOneOfTheViews) {
    // Collects the parameters found in the first view, switches, and joins them with those of the
    // second. Parameters set through a canvas or a list have no knob or radio id and are marked by
    // hand.
    tk::Simulator<Message> sim(*app);
    // Looks only at the view shown at the moment of the call, so the same lambda gives another
    // answer after the tab is clicked. Finding option 0 is enough to prove a radio group.
    const auto ids_of = [&] {
        std::vector<bool> shown(parameter_count, false);
        for (std::size_t index = 0; index < parameter_count; ++index) {
            shown[index] = sim.bounds_of(knob_id(index)) || sim.bounds_of(radio_id(index, 0));
        }
        return shown;
    };
    std::vector<bool> shown = ids_of();
    // Has to run before the tab is clicked, while the envelopes are still in the layout.
    for (std::size_t k = 0; k < operator_count; ++k) {
        // The envelope's handles set its times and levels.
        ASSERT_TRUE(tk::find_canvas(sim.user_interface().layout(), &app->operator_widgets(k).envelope()));
        for (const OperatorRow row : {OperatorRow::AttackDuration, OperatorRow::AttackVolume,
                                      OperatorRow::DecayDuration, OperatorRow::DecayVolume,
                                      OperatorRow::ReleaseDuration}) {
            shown[*operator_parameter_index(k, row)] = true;
        }
    }
    sim.click(centre_of(sim, view_tab_id));
    const std::vector<bool> second = ids_of();
    for (std::size_t index = 0; index < parameter_count; ++index) {
        shown[index] = shown[index] || second[index];
    }
    for (std::size_t j = 0; j < lfo_count; ++j) {
        shown[lfo_parameter_index(j, LfoRow::Target)] = true; // its list, checked below
    }
    // Needs the second view, which the click above left on screen.
    for (std::size_t s = 0; s < modulation_slot_count; ++s) {
        EXPECT_TRUE(sim.bounds_of(slot_source_picker_id(s))) << s;
        EXPECT_TRUE(sim.bounds_of(slot_target_picker_id(s))) << s;
        shown[slot_parameter_index(s, SlotRow::Source)] = true;
        shown[slot_parameter_index(s, SlotRow::Target)] = true;
    }
    shown[*operator_parameter_index(2, OperatorRow::ModulationTarget)] = true; // the matrix's circles
    shown[*operator_parameter_index(3, OperatorRow::ModulationTarget)] = true;
    // Checks without stopping, so one run names every parameter that lacks a widget.
    for (std::size_t index = 0; index < parameter_count; ++index) {
        EXPECT_TRUE(shown[index]) << "parameter " << index << " has no widget";
    }
}

// Every target list opens whole inside the window, in columns of whole
// operators or LFOs, and a click on its last entry chooses that entry.
struct TargetList {
    // Goes into the test's name and the picture's file name, so keep to letters, digits and
    // underscores.
    const char* name;
    bool second_view;
    std::size_t block; // LFO or slot
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TargetList; without it a failure would print the raw bytes.
void PrintTo(const TargetList& list, std::ostream* os) { *os << list.name; }

class TargetMenus : public EditorTest, public ::testing::WithParamInterface<TargetList> {
protected:
    const LfoTargetPicker& picker() const {
        const TargetList& list = GetParam();
        return list.second_view ? app->expression_view().slot(list.block).target()
                                : app->lfo_widgets(list.block).target();
    }
};

// Opens the list with a click, checks the menu's box against the window, then works out where the
// last entry lies from the column starts and clicks there.
TEST_P(TargetMenus, OpenWholeOnScreenAndChooseTheEntryClicked) {
    const TargetList& list = GetParam();
    tk::Simulator<Message> sim(*app);
    if (list.second_view) {
        sim.click(centre_of(sim, view_tab_id));
    }
    const LfoTargetPicker& p = picker();
    const std::string id = list.second_view ? slot_target_picker_id(list.block) : lfo_target_picker_id(list.block);
    sim.click(centre_of(sim, id));
    const auto menu = sim.user_interface().menu_bounds();
    ASSERT_TRUE(menu);
    EXPECT_GE(menu->x, 0.0f);
    EXPECT_GE(menu->y, 0.0f);
    EXPECT_LE(menu->right(), 924.0f);
    EXPECT_LE(menu->bottom(), 812.0f);
    // Each entry is 24 units high, and the 2 are the border, one unit at the top and one at the
    // bottom.
    EXPECT_EQ(menu->height, LfoTargetPicker::menu_rows * 24.0f + 2.0f) << "every entry in sight, none scrolled";
    ASSERT_TRUE(sim.render().write_png(tk::artifact_path(std::string("menu-") + list.name + ".png")));

    // column_starts() leaves out the first column, which begins at entry 0: five starts mean six
    // columns.
    const std::size_t columns = p.column_starts().size() + 1;
    const float column_width = (menu->width - 2.0f) / static_cast<float>(columns);
    const std::size_t last = p.options().size() - 1;
    // The row within the last column: with a last start of 41, entry 48 would be in row 7, its
    // middle 1 + 24 * 7 + 12 = 181 units below the menu's top. back() needs at least one start.
    const std::size_t row = last - p.column_starts().back();
    const tk::Point cell{menu->x + 1.0f + column_width * (static_cast<float>(columns) - 0.5f),
                         menu->y + 1.0f + 24.0f * static_cast<float>(row) + 12.0f};
    const std::vector<Message> chosen = sim.click(cell);
    ASSERT_EQ(chosen.size(), 1u);
    const auto* set = std::get_if<message::SetParameter>(&chosen.front());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->index, p.parameter_index());
    EXPECT_EQ(set->value, p.sync_value_for(last));
    // The message carries an encoded value, not the entry's position, so the way back must lead to
    // the same entry.
    EXPECT_EQ(p.position_for(set->value), last);
    EXPECT_FALSE(sim.user_interface().menu_bounds()) << "the choice closes the menu";
}

// Names count from 1 and blocks from 0, so LFO_4 is block 3.
const TargetList target_lists[] = {
    {"LFO_1", false, 0},
    {"LFO_4", false, 3},
    {"slot_1", true, 0},
    {"slot_6", true, 5},
};

INSTANTIATE_TEST_SUITE_P(Lists, TargetMenus, ::testing::ValuesIn(target_lists),
                         [](const auto& info) { return std::string(info.param.name); });

// The first column holds nine entries, 0 to 8, and the following starts are eight apart. ForSlot
// picks the list of a slot, while a plain number picks that of an LFO: LFO 0 has four columns, LFO
// 3 six.
TEST_F(EditorTest, TargetMenusHoldWholeOperatorsAndLfosInTheirColumns) {
    const LfoTargetPicker slot(*state, LfoTargetPicker::ForSlot{0});
    // Master and operator 1 | operator 2 | 3 | 4 | LFO 1 and 2 | LFO 3 and 4.
    EXPECT_EQ(slot.column_starts(), (std::vector<std::size_t>{9, 17, 25, 33, 41}));
    const LfoTargetPicker first(*state, 0);
    EXPECT_EQ(first.column_starts(), (std::vector<std::size_t>{9, 17, 25}));
    const LfoTargetPicker last(*state, 3);
    EXPECT_EQ(last.column_starts(), (std::vector<std::size_t>{9, 17, 25, 33, 41}));
}

// The points the window tests click to set a slot with the mouse alone.
TEST_F(EditorTest, TheWindowTestsPointsAreWhereTheSlotsWidgetsAre) {
    namespace t = quenmira::test;
    tk::Simulator<Message> sim(*app);
    const auto inside = [&](const std::string& id, int x, int y) {
        const auto b = sim.bounds_of(id);
        ASSERT_TRUE(b) << id;
        EXPECT_TRUE(b->contains({static_cast<float>(x), static_cast<float>(y)})) << id;
    };
    inside(view_tab_id, t::view_tab_x, t::view_tab_y);
    // Clicks the constant point itself, not the tab's centre, and so brings up the view in which
    // the slot's widgets have bounds.
    sim.click({static_cast<float>(t::view_tab_x), static_cast<float>(t::view_tab_y)});
    inside(slot_source_picker_id(0), t::slot_source_x, t::slot_source_y);
    inside(slot_target_picker_id(0), t::slot_target_x, t::slot_target_y);
    inside(knob_id(slot_parameter_index(0, SlotRow::Amount)), t::slot_amount_x, t::slot_amount_y);
    // Opens a list at one point and picks an entry at another. A lambda that returns a value can't
    // use ASSERT, so anything but a single SetParameter comes back as nullopt for the caller to
    // assert on.
    const auto choice = [&](int list_x, int list_y, int entry_x, int entry_y) -> std::optional<message::SetParameter> {
        sim.click({static_cast<float>(list_x), static_cast<float>(list_y)});
        const std::vector<Message> chosen = sim.click({static_cast<float>(entry_x), static_cast<float>(entry_y)});
        if (chosen.size() != 1 || !std::holds_alternative<message::SetParameter>(chosen.front())) {
            return std::nullopt;
        }
        return std::get<message::SetParameter>(chosen.front());
    };
    const auto source = choice(t::slot_source_x, t::slot_source_y, t::mod_wheel_entry_x, t::mod_wheel_entry_y);
    ASSERT_TRUE(source);
    // The entry points are checked by what they choose: the value sent is decoded and must be the
    // expected source, so a shift in the list's order or row height shows up here.
    EXPECT_EQ(ModulationSourceValue::from_sync(source->value).get(), ModulationSource::ModWheel);
    const auto target = choice(t::slot_target_x, t::slot_target_y, t::lfo1_amount_entry_x, t::lfo1_amount_entry_y);
    ASSERT_TRUE(target);
    EXPECT_EQ(ModulationTargetValue::from_sync(target->value).format(), "LFO 1 amount");
}

} // namespace
} // namespace quenmira::testing
