// Renders the whole editor without any X server and checks the colours the
// look fixes; the PNGs are kept as test artefacts for looking at.
#include <gtest/gtest.h>

#include "editor_fixture.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/toolkit/simulator.hpp"
#include "parameters/parameter_catalogue.hpp"

namespace quenmira::testing {
namespace {

namespace tk = toolkit;

// One 8-bit step, plus rounding.
constexpr float tolerance = 0.006f;

void expect_gray(tk::Color c, float level, const std::string& what) {
    EXPECT_NEAR(c.r, level, tolerance) << what;
    EXPECT_NEAR(c.g, level, tolerance) << what;
    EXPECT_NEAR(c.b, level, tolerance) << what;
    EXPECT_NEAR(c.a, 1.0f, tolerance) << what;
}

// Whether any pixel of the area is darker than mid grey.
bool has_ink(const tk::Image& image, tk::Rectangle area) {
    for (float y = area.y; y < area.bottom(); y += 1.0f) {
        for (float x = area.x; x < area.right(); x += 1.0f) {
            if (image.at({x + 0.5f, y + 0.5f}).r < 0.5f) {
                return true;
            }
        }
    }
    return false;
}

class EditorLooks : public EditorTest {
protected:
    EditorLooks() : sim(*app) {}
    tk::Rectangle bounds(const std::string& id) { return sim.bounds_of(id).value_or(tk::Rectangle{}); }
    tk::Simulator<Message> sim;
};

TEST_F(EditorLooks, TheWholeEditorRendersToPng) {
    for (float scale : {1.0f, 2.0f}) {
        const auto path = tk::artifact_path(scale == 1.0f ? "editor.png" : "editor@2x.png");
        ASSERT_TRUE(tk::render_to_png(*app, tk::editor_window_size, scale, path)) << path;
        EXPECT_GT(std::filesystem::file_size(path), 10000u) << path;
    }
    const tk::Image image = sim.render();
    EXPECT_EQ(image.width(), 924);
    EXPECT_EQ(image.height(), 812);
}

// As the README and the manual show it: slot 1 set to mod wheel -> LFO 1 amount.
TEST_F(EditorLooks, TheExpressionViewRendersToPng) {
    state->bank.set_parameter_from_host(slot_parameter_index(0, SlotRow::Source),
                                        ModulationSourceValue(ModulationSource::ModWheel).to_sync());
    state->bank.set_parameter_from_host(slot_parameter_index(0, SlotRow::Target),
                                        ModulationTargetValue::at_position(36).to_sync()); // LFO 1 amount
    state->bank.set_parameter_from_host(slot_parameter_index(0, SlotRow::Amount),
                                        ModulationAmountValue(0.231).to_sync());
    app->update(message::SelectView{EditorView::Expression});
    sim.frame();
    for (float scale : {1.0f, 2.0f}) {
        const auto path = tk::artifact_path(scale == 1.0f ? "editor-expression.png" : "editor-expression@2x.png");
        ASSERT_TRUE(tk::render_to_png(*app, tk::editor_window_size, scale, path)) << path;
    }
}

TEST_F(EditorLooks, KnobsRulesListsAndButtonsHaveTheirColours) {
    const tk::Image image = sim.render();

    const tk::Rectangle knob = bounds(knob_id(0));
    expect_gray(image.at(knob.center()), 0.97f, "knob fill");
    expect_gray(image.at({knob.center().x - 6.0f, knob.center().y + 4.0f}), 0.97f, "knob fill, off centre");

    const tk::Rectangle lfo = bounds("lfo-1");
    // The rule's pixel column in the slot after the block, below its 42 blank.
    expect_gray(image.at({lfo.right() + 13.5f, lfo.y + 42.0f + 100.0f}), 0.8f, "vertical rule");
    expect_gray(image.at({lfo.right() + 12.5f, lfo.y + 42.0f + 100.0f}), 1.0f, "beside the rule");

    for (const std::string& id : {std::string(preset_picker_id), lfo_target_picker_id(2)}) {
        const tk::Rectangle list = bounds(id);
        expect_gray(image.at({list.x + list.width * 0.6f, list.y + 2.5f}), 0.87f, "pick list background");
        expect_gray(image.at({list.x + list.width * 0.3f, list.y + 0.5f}), 0.7f, "pick list border");
    }

    const tk::Rectangle info = bounds(info_button_id);
    expect_gray(image.at({info.center().x, info.y + 0.5f}), 0.7f, "INFO border, top");
    expect_gray(image.at({info.x + 0.5f, info.center().y}), 0.7f, "INFO border, left");
    expect_gray(image.at({info.center().x, info.y + 2.5f}), 0.87f, "INFO background");
}

TEST_F(EditorLooks, AHoveredKnobIsSlightlyDarker) {
    const tk::Rectangle knob = bounds(knob_id(0));
    sim.move_to(knob.center());
    const tk::Image image = sim.render();
    expect_gray(image.at({knob.center().x - 6.0f, knob.center().y + 4.0f}), 0.96f, "hovered knob fill");
}

TEST_F(EditorLooks, TheVersionTextShowsOnlyAfterInfo) {
    const tk::Rectangle text = bounds(version_text_id);
    ASSERT_GT(text.width, 100.0f);
    EXPECT_FALSE(has_ink(sim.render(), text));
    sim.click(bounds(info_button_id).center());
    const tk::Image shown = sim.render();
    EXPECT_TRUE(has_ink(shown, text));
    ASSERT_TRUE(shown.write_png(tk::artifact_path("editor-info.png")));
    sim.click(bounds(info_button_id).center());
    EXPECT_FALSE(has_ink(sim.render(), text));
}

TEST_F(EditorLooks, AnOpenMenuUsesTheProgramsStyleAndScrolls) {
    const tk::Rectangle list = bounds(preset_picker_id);
    sim.click(list.center());
    const auto menu = sim.user_interface().menu_bounds();
    ASSERT_TRUE(menu);
    // 128 entries of 24 do not fit: the menu takes the room below the list.
    EXPECT_LT(menu->height, 128 * 24.0f);
    EXPECT_EQ(menu->y, list.bottom());
    const tk::Image image = sim.render();
    ASSERT_TRUE(image.write_png(tk::artifact_path("editor-menu.png")));
    // The chosen entry (the first) is marked; the others sit on the list grey.
    expect_gray(image.at({menu->x + 4.0f, menu->y + 1.0f + 3.0f}), 0.4f, "selected entry");
    expect_gray(image.at({menu->x + 4.0f, menu->y + 1.0f + 24.0f * 5 + 3.0f}), 0.87f, "menu background");
    expect_gray(image.at({menu->x + 0.5f, menu->center().y}), 0.7f, "menu border");
    // The wheel scrolls the menu; a press elsewhere closes it without a message.
    sim.scroll_lines({menu->x + 20.0f, menu->center().y}, -3.0f);
    expect_gray(sim.render().at({menu->x + 4.0f, menu->y + 1.0f + 3.0f}), 0.87f, "scrolled away");
    EXPECT_TRUE(sim.click({300.0f, 300.0f}).empty());
    EXPECT_FALSE(sim.user_interface().menu_bounds());
}

// The target list of LFO 4 opens in columns side by side, each entry in the
// program's style, the chosen one marked.
TEST_F(EditorLooks, ATargetMenuOpensInColumns) {
    const tk::Rectangle list = bounds(lfo_target_picker_id(3));
    sim.click(list.center());
    const auto menu = sim.user_interface().menu_bounds();
    ASSERT_TRUE(menu);
    const auto& columns = app->lfo_widgets(3).target().column_starts();
    ASSERT_EQ(columns.size(), 5u);
    const float column_width = (menu->width - 2.0f) / 6.0f;
    const tk::Image image = sim.render();
    ASSERT_TRUE(image.write_png(tk::artifact_path("editor-target-menu.png")));
    expect_gray(image.at({menu->x + 4.0f, menu->y + 1.0f + 3.0f}), 0.4f, "selected entry");
    for (int c = 1; c < 6; ++c) {
        expect_gray(image.at({menu->x + 1.0f + column_width * c + 2.0f, menu->y + 1.0f + 3.0f}), 0.87f,
                    "column " + std::to_string(c) + " background");
    }
    expect_gray(image.at({menu->x + 0.5f, menu->center().y}), 0.7f, "menu border");
    // The pointer lights the entry under it, in any column.
    sim.move_to({menu->x + 1.0f + column_width * 4.5f, menu->y + 1.0f + 24.0f * 2 + 12.0f});
    expect_gray(sim.render().at({menu->x + 1.0f + column_width * 4 + 2.0f, menu->y + 1.0f + 24.0f * 2 + 3.0f}), 0.4f,
                "lit entry");
}

TEST_F(EditorLooks, TheVersionTextStaysClearOfTheTitle) {
    const auto title = sim.bounds_of_text("Quenmira");
    ASSERT_TRUE(title);
    const std::string text = version_text();
    const float left = bounds(version_text_id).x;
    for (const std::string& line : {text.substr(0, text.find('\n')), text.substr(text.find('\n') + 1)}) {
        const float title_left =
            title->x + (title->width - tk::text_width("Quenmira", 35.0f, tk::FontFace::Bold)) / 2;
        EXPECT_LT(left + tk::text_width(line, 14.0f) + 14.0f, title_left) << line;
    }
}

} // namespace
} // namespace quenmira::testing
