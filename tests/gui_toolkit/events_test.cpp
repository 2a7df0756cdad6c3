// Events routed through laid-out trees: which element reacts and which
// messages come out, driven through the Simulator as the editor tests do.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "gui/toolkit/toolkit.hpp"

namespace tk = quenmira::toolkit;

namespace {

// Sends pointer, wheel and key input through laid-out trees and checks the messages that come out.
// Most tests give the simulator a function that builds the view: each input call returns the
// messages it caused and nothing applies them, so a test changes the chosen value or the knob's
// position itself. Knob, menu and canvas state is held outside the tree and outlasts the rebuilds.
// The last test gives the simulator an application instead, which applies its own messages and has
// its view built again.
struct Pressed {
    int which;
    friend bool operator==(const Pressed&, const Pressed&) = default;
};
struct Chosen {
    std::size_t index;
    friend bool operator==(const Chosen&, const Chosen&) = default;
};
struct Turned {
    float position;
    friend bool operator==(const Turned&, const Turned&) = default;
};
// Equality covers all three members, so comparing lists also checks the exact bounds and cursor of
// each event.
struct Seen {
    tk::Event::Kind kind;
    tk::Rectangle bounds;
    tk::Point cursor;
    friend bool operator==(const Seen&, const Seen&) = default;
};
using Msg = std::variant<Pressed, Chosen, Turned, Seen>;

// Keeps the messages of one type in their order and drops the rest.
template <class T>
std::vector<T> only(const std::vector<Msg>& messages) {
    std::vector<T> out;
    for (const Msg& m : messages) {
        if (const T* t = std::get_if<T>(&m))
            out.push_back(*t);
    }
    return out;
}

// Reports every event it receives, with its bounds and the cursor.
class Recorder : public tk::CanvasProgram<Msg> {
public:
    void draw(tk::Frame& frame, tk::Rectangle) const override {
        frame.draw(cache.draw(frame.size(), [this](tk::Frame& f) {
            // Counted inside the cache's function, so this is the number of times the drawing was
            // recorded, not the number of draws.
            ++builds;
            f.fill_rectangle({0, 0}, f.size(), tk::Color::gray(0.5f));
        }));
    }
    // Answers each event with a message, so an event that does not arrive shows as a missing
    // entry.
    std::optional<Msg> on_event(const tk::Event& e, tk::Rectangle bounds, tk::Point cursor) override {
        return Seen{e.kind, bounds, cursor};
    }
    tk::Cache cache;
    // Mutable because draw() is const and still has to count.
    mutable int builds = 0;
};

// Builds a new tree on each call, as the simulator needs. The third button has no message to send.
tk::Element two_buttons() {
    return tk::Row()
        .spacing(10)
        .push(tk::Button<Msg>("ONE").on_press(Pressed{1}).id("one"))
        .push(tk::Button<Msg>("TWO").on_press(Pressed{2}).id("two"))
        .push(tk::Button<Msg>("OFF").id("off"));
}

} // namespace

TEST(ButtonEvents, APressAndReleaseOverTheSameButtonSendsItsMessage) {
    tk::Simulator<Msg> sim(two_buttons);
    const auto one = *sim.bounds_of("one");
    const auto two = *sim.bounds_of("two");
    // A click is a press and a release at one point, and the result holds the messages of both.
    EXPECT_EQ(sim.click(one.center()), (std::vector<Msg>{Pressed{1}}));
    EXPECT_EQ(sim.click(two.center()), (std::vector<Msg>{Pressed{2}}));
    EXPECT_TRUE(sim.click(sim.bounds_of("off")->center()).empty()) << "a button without a message does nothing";

    EXPECT_TRUE(sim.press(one.center()).empty()) << "nothing on the press itself";
    // Neither button sends: the first was pressed but not released on, the second the other way
    // round.
    EXPECT_TRUE(sim.release(two.center()).empty()) << "released over another button";
    // This press starts afresh, as the release before it ended the first one without a message.
    sim.press(one.center());
    EXPECT_TRUE(sim.release({one.x, one.bottom() + 20}).empty()) << "released outside";
    sim.press({one.x, one.bottom() + 20});
    EXPECT_TRUE(sim.release(one.center()).empty()) << "pressed outside";
    EXPECT_TRUE(sim.click(one.center(), tk::MouseButton::Right).empty()) << "only the left button presses";
}

TEST(RadioEvents, ClickingARadioButtonOrItsLabelChoosesIt) {
    tk::Simulator<Msg> sim([] {
        return tk::Column()
            .spacing(4)
            .push(tk::Radio<Msg>("SINE", true, Chosen{0}).id("sine"))
            .push(tk::Radio<Msg>("NOISE", false, Chosen{1}).id("noise"));
    });
    const auto noise = *sim.bounds_of("noise");
    EXPECT_EQ(sim.click({noise.x + 7, noise.center().y}), (std::vector<Msg>{Chosen{1}})) << "on the circle";
    // The whole width of the element takes the click, up to 2 units from the label's right end.
    EXPECT_EQ(sim.click({noise.right() - 2, noise.center().y}), (std::vector<Msg>{Chosen{1}})) << "on the label";
    EXPECT_EQ(sim.click(sim.bounds_of("sine")->center()), (std::vector<Msg>{Chosen{0}})) << "also when chosen";
    EXPECT_TRUE(sim.click({noise.x + 7, noise.bottom() + 3}).empty()) << "below both";
}

// The view reads these members whenever it is built. A choice comes back only as a message and
// does not change the selected index, so a test that needs another one sets it and refreshes.
class PickListEvents : public ::testing::Test {
protected:
    tk::PickListState state;
    std::vector<std::string> options;
    std::size_t selected = 0;

    tk::Element view() {
        return tk::Column()
            .padding(10)
            .push(tk::PickList<Msg>(state, options, selected, [](std::size_t i) { return Chosen{i}; })
                      .width(165)
                      .id("picks"))
            .push(tk::Button<Msg>("BELOW").on_press(Pressed{9}).id("below"));
    }
    // Numbered from 0, so an entry's text carries its own index.
    static std::vector<std::string> numbered(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back("Preset " + std::to_string(i));
        return out;
    }
};

TEST_F(PickListEvents, AClickOpensTheMenuAndAClickOnAnEntryChoosesIt) {
    // Filled before the simulator is made, because the bounds are read from its first layout
    // straight after.
    options = {"SINE", "NOISE", "SQUARE"};
    tk::Simulator<Msg> sim([this] { return view(); }, {300, 300});
    const auto box = *sim.bounds_of("picks");
    EXPECT_TRUE(sim.click(box.center()).empty());
    ASSERT_TRUE(state.is_open());
    const auto menu = *sim.user_interface().menu_bounds();
    EXPECT_EQ(menu.y, box.bottom()) << "the menu opens below the box";
    // Three entries of 24 plus the border at top and bottom give 74.
    EXPECT_FLOAT_EQ(menu.height, 3 * 24.0f + 2.0f) << "three entries of text size + padding, in a 1-unit border";

    // The entry over the BELOW button takes the click; the button does not.
    const tk::Point third{menu.center().x, menu.y + 1 + 2 * 24 + 12};
    // The list has exactly one message, which shows that the covered button sent nothing.
    EXPECT_EQ(sim.click(third), (std::vector<Msg>{Chosen{2}}));
    EXPECT_FALSE(state.is_open());

    sim.click(box.center());
    ASSERT_TRUE(state.is_open());
    // Close to the window's corner, away from both the box and the menu.
    EXPECT_TRUE(sim.click({290, 290}).empty()) << "a click elsewhere closes without choosing";
    EXPECT_FALSE(state.is_open());
    sim.click(box.center());
    EXPECT_TRUE(sim.click(box.center()).empty()) << "a click on the box closes it again";
    EXPECT_FALSE(state.is_open());
}

TEST_F(PickListEvents, ALongMenuScrollsByWheelAndByDraggingItsScrollbar) {
    options = numbered(128);
    selected = 0;
    tk::Simulator<Msg> sim([this] { return view(); }, {300, 400});
    const auto box = *sim.bounds_of("picks");
    sim.click(box.center());
    const auto menu = *sim.user_interface().menu_bounds();
    // 128 entries would need 3074 units, far more than the window's 400, so the menu ends at the
    // window's bottom edge.
    EXPECT_FLOAT_EQ(menu.bottom(), 400.0f) << "a menu that does not fit takes the room below the box";
    // The middle of the top row: 1 unit of border and half of an entry.
    const tk::Point first_row{menu.x + 40, menu.y + 1 + 12};

    // Opened at preset 0: the top row is entry 0. Three wheel lines down
    // scroll by 3 x 3 entries.
    sim.scroll_lines(first_row, -3.0f);
    // The click also closes the menu, which is why it has to be opened again before the next
    // check.
    EXPECT_EQ(sim.click(first_row), (std::vector<Msg>{Chosen{9}}));

    // The chosen entry is scrolled into view when the menu opens again.
    selected = 100;
    // The index was changed behind the simulator's back, so the view has to be built again before
    // the menu opens.
    sim.refresh();
    sim.click(box.center());
    // The conversion drops the row cut off at the bottom. With the box ending at y 34 the menu is
    // 366 high, and 364 / 24 gives 15 whole rows.
    const auto visible_rows = static_cast<int>((menu.height - 2) / 24);
    // Clicking the top row tells which entry stands there, and so how far the menu is scrolled.
    // For entry 100 to be in view with 15 rows, that has to be one of 86 to 100.
    const auto top = only<Chosen>(sim.click(first_row));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_LE(top[0].index, 100u);
    EXPECT_GT(top[0].index + visible_rows, 100u);

    // Dragging the scrollbar's thumb to the bottom shows the last entries;
    // wheel up past the top stops at entry 0.
    selected = 0;
    sim.refresh();
    sim.click(box.center());
    // On the scrollbar at the right edge and near its top, where the thumb is while the menu shows
    // the first entries.
    const tk::Point thumb{menu.right() - 5, menu.y + 5};
    // The drag ends 50 units below the menu, so the scroll position has to stop at its end. No
    // entry may be chosen on the way.
    EXPECT_TRUE(sim.drag(thumb, {thumb.x, menu.bottom() + 50}, 5).empty());
    ASSERT_TRUE(state.is_open()) << "dragging the scrollbar keeps the menu open";
    // At the end of the list the last entry rests on the bottom border, so its middle is 13 units
    // above the menu's edge.
    EXPECT_EQ(sim.click({menu.x + 40, menu.bottom() - 1 - 12}), (std::vector<Msg>{Chosen{127}}));
    sim.click(box.center());
    sim.scroll_pixels(first_row, 100000.0f);
    EXPECT_EQ(sim.click(first_row), (std::vector<Msg>{Chosen{0}}));
}

TEST_F(PickListEvents, TheMenuOpensAboveWhenThereIsMoreRoomThere) {
    // The menu needs 122 units. The space puts the box at y 250, which leaves too little room
    // below it in a window of 300 but enough above.
    options = numbered(5);
    tk::Simulator<Msg> sim(
        [this] {
            return tk::Column()
                .push(tk::Space(10, 250))
                .push(tk::PickList<Msg>(state, options, 0, [](std::size_t i) { return Chosen{i}; })
                          .width(165)
                          .id("picks"));
        },
        {300, 300});
    const auto box = *sim.bounds_of("picks");
    sim.click(box.center());
    const auto menu = *sim.user_interface().menu_bounds();
    EXPECT_FLOAT_EQ(menu.bottom(), box.y);
    EXPECT_FLOAT_EQ(menu.height, 5 * 24.0f + 2.0f);
}

TEST(KnobEvents, DragsWheelAndDoubleClickMoveTheKnob) {
    // The first value is the position and the second the default that a double click returns to.
    tk::KnobState knob(0.5f, 0.25f);
    tk::Simulator<Msg> sim([&knob] {
        return tk::Container(tk::Knob<Msg>(knob, [](float p) { return Turned{p}; }).id("knob")).padding(20);
    });
    const auto b = *sim.bounds_of("knob");
    const tk::Point c = b.center();
    EXPECT_TRUE(sim.press(c).empty());
    EXPECT_TRUE(knob.is_dragging());
    auto up = only<Turned>(sim.move_to({c.x, c.y - 10}));
    ASSERT_EQ(up.size(), 1u);
    // Each unit upward adds 0.00385, so 10 units move the knob from 0.5 to 0.5385.
    EXPECT_NEAR(up[0].position, 0.5f + 10 * 0.00385f, 1e-6);
    sim.key_press(tk::Key::Shift);
    // Only the 10 units since the last move count, and at a fiftieth of the speed: 0.5385 becomes
    // 0.53927. The 300 units sideways add nothing.
    auto fine = only<Turned>(sim.move_to({c.x + 300, c.y - 20})); // leaves the knob: still dragging
    ASSERT_EQ(fine.size(), 1u);
    EXPECT_NEAR(fine[0].position, up[0].position + 10 * 0.00385f * 0.02f, 1e-6);
    // Released before the long move: at the fine speed 980 units would add only about 0.075 and
    // not reach the limit, while at full speed they add 3.77.
    sim.key_release(tk::Key::Shift);
    auto clamped = only<Turned>(sim.move_to({c.x, c.y - 1000}));
    ASSERT_EQ(clamped.size(), 1u);
    EXPECT_EQ(clamped[0].position, 1.0f);
    EXPECT_EQ(only<Turned>(sim.move_to({c.x, c.y - 1100})), (std::vector<Turned>{{1.0f}}))
        << "sent also when clamped";
    sim.release({c.x, c.y - 1100});
    EXPECT_FALSE(knob.is_dragging());
    EXPECT_TRUE(sim.move_to(c).empty()) << "no drag after the release";

    // Set directly, which sends no message and gives the wheel checks a round starting value.
    knob.set_position(0.5f);
    // Each line is worth 0.01. The pixel scroll after it starts from the 0.52 reached here and
    // goes down one step, whatever its length.
    EXPECT_EQ(only<Turned>(sim.scroll_lines(c, 2.0f)), (std::vector<Turned>{{0.52f}}));
    EXPECT_EQ(only<Turned>(sim.scroll_pixels(c, -37.0f)), (std::vector<Turned>{{0.51f}})) << "pixels count as a line";
    EXPECT_TRUE(sim.scroll_lines({b.right() + 5, c.y}, 1.0f).empty()) << "wheel outside the knob";

    // Two presses within 300 ms at one position reset to the default.
    sim.advance(1000);
    sim.click(c);
    // Exactly 300 still counts and the 301 used further down does not, so the two together pin the
    // limit.
    sim.advance(300);
    // The reset comes with the second press, before its release, and that press starts no drag.
    EXPECT_EQ(only<Turned>(sim.press(c)), (std::vector<Turned>{{0.25f}}));
    EXPECT_FALSE(knob.is_dragging());
    sim.release(c);
    // Too late, or elsewhere: an ordinary press that starts a drag.
    sim.advance(1000);
    sim.click(c);
    sim.advance(301);
    EXPECT_TRUE(only<Turned>(sim.press(c)).empty());
    EXPECT_TRUE(knob.is_dragging());
    sim.release(c);
    sim.advance(1000);
    sim.click(c);
    sim.advance(100);
    // Soon enough, but one unit to the side, so it is not a double click.
    EXPECT_TRUE(only<Turned>(sim.press({c.x + 1, c.y})).empty());
    sim.release({c.x + 1, c.y});
}

TEST(CanvasEvents, EveryEventReachesTheCanvasWithItsWindowBounds) {
    Recorder recorder;
    tk::Simulator<Msg> sim([&recorder] {
        return tk::Column().padding(14).push(tk::Space(10, 30)).push(tk::Canvas(recorder, 266, 70).id("canvas"));
    });
    // The padding puts the canvas at x 14, and the padding plus the 30-unit space at y 44.
    const tk::Rectangle expected{14, 44, 266, 70};
    ASSERT_EQ(*sim.bounds_of("canvas"), expected);
    using K = tk::Event::Kind;
    EXPECT_EQ(sim.move_to({20, 50}), (std::vector<Msg>{Seen{K::CursorMoved, expected, {20, 50}}}));
    EXPECT_EQ(sim.press({20, 50}), (std::vector<Msg>{Seen{K::ButtonPressed, expected, {20, 50}}}));
    // The button is still held from the press before, but the canvas gets the move whether or not
    // it is.
    EXPECT_EQ(sim.move_to({500, 600}), (std::vector<Msg>{Seen{K::CursorMoved, expected, {500, 600}}}))
        << "moves outside the canvas arrive too, for drags";
    EXPECT_EQ(sim.release({500, 600}), (std::vector<Msg>{Seen{K::ButtonReleased, expected, {500, 600}}}));
    // The wheel arrives from outside the canvas even with no button held, so a program has to
    // check the cursor against the bounds itself.
    EXPECT_EQ(sim.scroll_lines({500, 600}, 1.0f), (std::vector<Msg>{Seen{K::WheelScrolled, expected, {500, 600}}}));
}

TEST(CanvasCache, KeepsTheDrawingUntilClearedOrResized) {
    Recorder recorder;
    tk::UserInterface ui({300, 100});
    ui.rebuild(tk::Canvas(recorder, 100, 50));
    ui.render();
    ui.render();
    // Two renders but one recording: the second one used the cache again.
    EXPECT_EQ(recorder.builds, 1);
    EXPECT_FALSE(recorder.cache.is_empty());
    recorder.cache.clear();
    const auto image = ui.render();
    EXPECT_EQ(recorder.builds, 2);
    EXPECT_NEAR(image.at({50, 25}).r, 0.5f, 0.01f) << "the cached geometry is what gets drawn";
    // The width goes from 100 to 120 without a clear, so the new size alone has to make the cache
    // record again.
    ui.rebuild(tk::Canvas(recorder, 120, 50));
    ui.render();
    EXPECT_EQ(recorder.builds, 3) << "a new size draws again";
}

namespace {

// A small application: the simulator applies its messages and rebuilds.
class Counter : public tk::Application<Msg> {
public:
    // Only presses and turns change anything; a message of another kind is accepted and ignored.
    void update(Msg m) override {
        if (std::holds_alternative<Pressed>(m))
            ++count;
        if (const auto* t = std::get_if<Turned>(&m))
            last = t->position;
    }
    // A fixed message, so the test can recognise it as the result of the simulator's frame call.
    std::optional<Msg> frame_message() override { return Chosen{7}; }
    tk::Element view() override {
        return tk::Column()
            .push(tk::Text("count " + std::to_string(count)))
            .push(tk::Button<Msg>("ADD").on_press(Pressed{0}));
    }
    int count = 0;
    float last = -1;
};

} // namespace

TEST(SimulatedApplication, MessagesAreAppliedAndTheViewIsRebuilt) {
    Counter app;
    tk::Simulator<Msg> sim(app, {200, 100});
    ASSERT_TRUE(sim.bounds_of_text("count 0"));
    // Read once for both clicks: the text above changes its number but stays one line high, so the
    // button keeps its place.
    const auto add = *sim.bounds_of_text("ADD");
    sim.click(add.center());
    sim.click(add.center());
    EXPECT_EQ(app.count, 2);
    EXPECT_TRUE(sim.bounds_of_text("count 2")) << "the view shows the new state";
    EXPECT_EQ(sim.frame(), (std::optional<Msg>{Chosen{7}}));
    const auto png = tk::artifact_path("toolkit_counter.png");
    // The application is drawn from its own view, so the picture shows the count after the two
    // clicks.
    EXPECT_TRUE(tk::render_to_png(app, {200, 100}, 2.0f, png));
}
