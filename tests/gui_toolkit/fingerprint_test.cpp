// The window draws a frame only when the scene's fingerprint changed, so every
// visible change must change it and a rebuilt identical view must not.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "gui/toolkit/toolkit.hpp"

namespace tk = quenmira::toolkit;

namespace {

using Msg = std::variant<int, float>;

// A canvas program that draws one filled circle at height 10. The drawing goes through the cache,
// so code that moves x also clears the cache, as the canvas geometry case does in both directions.
class Dot : public tk::CanvasProgram<Msg> {
public:
    void draw(tk::Frame& frame, tk::Rectangle) const override
    {
        frame.draw(cache.draw(frame.size(), [this](tk::Frame& f) { f.fill(tk::Path::circle_path({x, 10}, 3), tk::Color::black()); }));
    }
    float x = 10;
    tk::Cache cache;
};

// Owns the state behind the widgets. A menu opened through the user interface shows up in picks,
// so the tree works on this state and not on a copy. The test declares the scene before the
// UserInterface, so it is destroyed after it.
struct Scene {
    std::string label = "0.50";
    tk::KnobState knob{0.5f, 0.5f};
    tk::PickListState picks;
    std::size_t chosen = 0;
    Dot dot;

    // Builds a fresh tree from the current state on each call. The order of the pushes matters:
    // the test finds the pick list as child 2.
    tk::Element view()
    {
        return tk::Column()
            .push(tk::Text(label))
            .push(tk::Knob<Msg>(knob, [](float p) { return p; }))
            .push(tk::PickList<Msg>(picks, {"A", "B"}, chosen, [](std::size_t i) { return static_cast<int>(i); }).width(60))
            .push(tk::Button<Msg>("GO").on_press(1))
            .push(tk::Canvas(dot, 40, 20));
    }
};

} // namespace

TEST(SceneFingerprint, ChangesWithEveryVisibleChangeOnly)
{
    Scene scene;
    tk::UserInterface ui({200, 200});
    ui.rebuild(scene.view());
    const auto initial = ui.fingerprint();
    ui.rebuild(scene.view());
    EXPECT_EQ(ui.fingerprint(), initial) << "an identical view is the same picture";

    // Every case ends with the undo step back at the initial picture, so the next one starts from
    // a known state. The second comparison also shows that the fingerprint depends on the content
    // and not on how often the tree was rebuilt.
    auto changes = [&](const char* what, auto change, auto undo) {
        change();
        ui.rebuild(scene.view());
        EXPECT_NE(ui.fingerprint(), initial) << what;
        undo();
        ui.rebuild(scene.view());
        EXPECT_EQ(ui.fingerprint(), initial) << what << " undone";
    };
    changes("text", [&] { scene.label = "0.51"; }, [&] { scene.label = "0.50"; });
    changes("knob position", [&] { scene.knob.set_position(0.6f); }, [&] { scene.knob.set_position(0.5f); });
    changes("pick-list choice", [&] { scene.chosen = 1; }, [&] { scene.chosen = 0; });
    changes(
        "canvas geometry", [&] { scene.dot.x = 20; scene.dot.cache.clear(); },
        [&] { scene.dot.x = 10; scene.dot.cache.clear(); });

    // Pointer movement changes hover looks; an open menu is drawn too.
    ui.dispatch(tk::Event::cursor_moved({5, 5}));
    // The pointer is now inside the window and no rebuild follows, so the later checks compare
    // with a fingerprint taken just before or after them, no longer with the initial one.
    const auto hovering = ui.fingerprint();
    EXPECT_NE(hovering, initial);
    const auto go = *ui.bounds_of_text("GO");
    ui.dispatch(tk::Event::button_pressed(go.center()));
    const auto pressed = ui.fingerprint();
    ui.dispatch(tk::Event::button_released(go.center()));
    EXPECT_NE(pressed, ui.fingerprint()) << "a held button looks different";
    // Child 0 is the text, 1 the knob and 2 the pick list.
    const tk::Point picks = ui.layout().children[2].bounds.center();
    const auto before_open = ui.fingerprint();
    ui.dispatch(tk::Event::button_pressed(picks));
    // Checked on the state itself, because the pointer moving here from the button could change
    // the fingerprint without a menu.
    ASSERT_TRUE(scene.picks.is_open());
    EXPECT_NE(ui.fingerprint(), before_open) << "the open menu";
}
