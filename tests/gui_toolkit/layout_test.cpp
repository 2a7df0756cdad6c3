// Layout numbers: the sizes and positions the editor's layout depends on.
#include <gtest/gtest.h>

#include <string_view>
#include <variant>

#include "gui/toolkit/toolkit.hpp"

namespace tk = quenmira::toolkit;

namespace {

// A message without content. No test here dispatches an event, so it only gives the widgets
// something to be built with.
struct Noop {};
using Msg = std::variant<Noop, float>;

// Passed to layout() for every Laid. A width of 924 divides into three parts of exactly 308, which
// the header test counts on.
const tk::Size window{924, 812};

// A tree laid out in the window, kept together with the elements its nodes point into.
struct Laid : tk::LayoutNode {
    // The element is moved into its member first and laid out from there, so the nodes point into
    // the kept element and not into the argument. This has to happen in the body: base classes are
    // initialised before members, so a layout in the initialiser list would read an element that
    // does not exist yet.
    explicit Laid(tk::Element e) : element(std::move(e)) {
        static_cast<tk::LayoutNode&>(*this) = tk::layout(element, window);
    }
    tk::Element element;
};

// An unknown id records a failure but does not stop the test. The caller then gets a default
// rectangle instead of following a null pointer.
tk::Rectangle bounds(const tk::LayoutNode& root, const char* id) {
    const tk::LayoutNode* n = tk::find_by_id(root, id);
    EXPECT_NE(n, nullptr) << id;
    return n != nullptr ? n->bounds : tk::Rectangle{};
}

} // namespace

// The height is the number of lines times the font size, so two lines at 14 give 28. An empty
// string still counts as one line and keeps its 14 units.
TEST(TextLayout, EveryLineIsExactlyAsHighAsItsFontSize) {
    struct Case {
        const char* content;
        float size;
        tk::FontFace face;
        float height;
    };
    const Case cases[] = {
        {"INFO", 14, tk::FontFace::Regular, 14},
        {"Quenmira", 35, tk::FontFace::Bold, 35},
        {"LFO 1", 21, tk::FontFace::Bold, 21},
        {"notice line\nBuild: v0.5.1 (abcdef0)", 14, tk::FontFace::Regular, 28},
        {"", 14, tk::FontFace::Regular, 14},
    };
    for (const Case& c : cases) {
        const Laid root(tk::Text(c.content).size(c.size).face(c.face));
        EXPECT_FLOAT_EQ(root.bounds.height, c.height) << c.content;
        // The string with a line break is left out, since the width of such a text is that of its
        // widest line. WidthsFollowSizeAndFace covers that case.
        if (std::string_view(c.content).find('\n') == std::string_view::npos) {
            EXPECT_NEAR(root.bounds.width, tk::text_width(c.content, c.size, c.face), 1e-3) << c.content;
        }
    }
}

TEST(TextLayout, WidthsFollowSizeAndFace) {
    const float regular = tk::text_width("VOLUME", 14);
    // The two bounds are wide on purpose of scale alone: they catch a zero or badly scaled width
    // without fixing the exact metrics of the font. The checks after them are relative to this
    // value.
    EXPECT_GT(regular, 30.0f);
    EXPECT_LT(regular, 70.0f);
    EXPECT_NEAR(tk::text_width("VOLUME", 28), 2.0f * regular, 0.01f) << "unhinted metrics scale linearly";
    // A bold or semibold face that fell back to the regular one would give equal widths and fail
    // here.
    EXPECT_GT(tk::text_width("VOLUME", 14, tk::FontFace::Bold), regular);
    EXPECT_GT(tk::text_width("VOLUME", 14, tk::FontFace::Semibold), regular);
    // Multi-line text is as wide as its widest line.
    const Laid root(tk::Text("A\nVOLUME\nB"));
    EXPECT_NEAR(root.bounds.width, regular, 1e-3);
}

TEST(FlexLayout, ColumnsStackWithPaddingSpacingAndAlignment) {
    struct Case {
        tk::Alignment align;
        // The expected x of the narrow child: 14 at the start, 14 + (40 - 20) / 2 = 24 in the
        // middle and 14 + (40 - 20) = 34 at the end.
        float small_x;
    };
    // Children 40 and 20 wide inside padding 14: the narrow one sits left,
    // in the middle or right of the 40 units.
    for (const Case& c :
         {Case{tk::Alignment::Start, 14}, Case{tk::Alignment::Center, 24}, Case{tk::Alignment::End, 34}}) {
        const Laid root(tk::Column()
                            .padding(14)
                            .spacing(4)
                            .align_items(c.align)
                            .push(tk::Space(40, 10).id("wide"))
                            .push(tk::Space(20, 5).id("narrow")));
        // The column has no size of its own and shrinks to its content: 14 + 40 + 14 = 68 wide and
        // 47 high. Spacing stands between the children only, so 4 counts once.
        EXPECT_EQ(root.bounds, (tk::Rectangle{0, 0, 68, 14 + 10 + 4 + 5 + 14}));
        EXPECT_EQ(bounds(root, "wide"), (tk::Rectangle{14, 14, 40, 10}));
        // The y of 28 is the padding of 14, the first child's 10 and the spacing of 4.
        EXPECT_EQ(bounds(root, "narrow"), (tk::Rectangle{c.small_x, 28, 20, 5}));
    }
}

TEST(FlexLayout, RowsPlaceChildrenSideBySideAndCentreThemVertically) {
    const Laid root(tk::Row()
                        .align_items(tk::Alignment::Center)
                        .push(tk::Button<Msg>("INFO").on_press(Noop{}).id("info"))
                        .push(tk::Space::with_width(14))
                        .push(tk::Text("line one\nline two").id("version")));
    const auto info = bounds(root, "info");
    const auto version = bounds(root, "version");
    EXPECT_FLOAT_EQ(info.height, 24.0f) << "a 14-unit label plus padding 5 on both sides";
    EXPECT_NEAR(info.width, tk::text_width("INFO", 14) + 10.0f, 1e-3);
    EXPECT_FLOAT_EQ(version.height, 28.0f);
    EXPECT_FLOAT_EQ(root.bounds.height, 28.0f);
    // The two-line text makes the row 28 high, which leaves (28 - 24) / 2 = 2 above the button.
    EXPECT_FLOAT_EQ(info.y, 2.0f) << "centred in the 28-unit row";
    // The row sets no spacing, so the whole gap of 14 comes from the Space between the two.
    EXPECT_FLOAT_EQ(version.x, info.width + 14.0f);
}

TEST(FlexLayout, FillChildrenShareWhatFixedChildrenLeave) {
    const Laid root(tk::Row()
                        .width(400)
                        .spacing(10)
                        .push(tk::Space(70, 10))
                        .push(tk::Space(tk::Length::fill(), 10).id("a"))
                        .push(tk::Space(tk::Length::fill(2), 10).id("b")));
    // 400 - 70 - 2 x 10 spacing = 310, split 1 : 2.
    EXPECT_NEAR(bounds(root, "a").width, 310.0f / 3.0f, 1e-3);
    // The shares are about 103.33 and 206.67. Thirds have no exact float value, hence the
    // tolerance.
    EXPECT_NEAR(bounds(root, "b").width, 620.0f / 3.0f, 1e-3);
    // The parts add up to the full row: 70 + 10 + 103.33 + 10 + 206.67 = 400, with nothing lost or
    // left over.
    EXPECT_NEAR(bounds(root, "b").right(), 400.0f, 1e-3);
}

TEST(FlexLayout, FillReachesThroughShrinkingContainersToTheWindow) {
    // The editor's header: three equal parts across a column that otherwise
    // shrinks to its content.
    const Laid root(
        tk::Container(tk::Column()
                          .push(tk::Row()
                                    .height(56)
                                    .align_items(tk::Alignment::Center)
                                    .push(tk::Column().width(tk::Length::fill()).push(tk::Space(10, 10)).id("left"))
                                    .push(tk::Container(tk::Text("Quenmira").size(35))
                                              .width(tk::Length::fill())
                                              .center_x()
                                              .id("middle"))
                                    .push(tk::Column()
                                              .width(tk::Length::fill())
                                              .align_items(tk::Alignment::End)
                                              .push(tk::Space(168, 24).id("picker"))
                                              .id("right")))
                          .push(tk::Space(500, 84))));
    // Neither the container nor the column sets a width; the fill children inside the row make
    // both take the window's 924. Without that, the 500-unit Space would decide the width and each
    // part would get about 166.67 instead of 308.
    EXPECT_FLOAT_EQ(root.bounds.width, 924.0f);
    EXPECT_FLOAT_EQ(root.bounds.height, 56.0f + 84.0f);
    EXPECT_FLOAT_EQ(bounds(root, "left").width, 308.0f);
    EXPECT_FLOAT_EQ(bounds(root, "middle").x, 308.0f);
    // Only the width of the middle part fills. Its height stays that of the title, 35, and the row
    // centres it at (56 - 35) / 2 = 10.5.
    EXPECT_FLOAT_EQ(bounds(root, "middle").y, (56.0f - 35.0f) / 2.0f);
    EXPECT_FLOAT_EQ(bounds(root, "right").x, 616.0f);
    // The right part covers 616 to 924, so the picker, 168 wide and aligned to the end, runs from
    // 756 to the window's edge.
    EXPECT_FLOAT_EQ(bounds(root, "picker").right(), 924.0f);
    const auto* title = tk::find_text(root, "Quenmira");
    ASSERT_NE(title, nullptr);
    // The middle part starts at 308 and is 308 wide, so its centre is 308 + 154 = 462, the centre
    // of the window too. That holds only while the three parts are equally wide.
    EXPECT_NEAR(title->bounds.center().x, 462.0f, 1e-3);
}

TEST(ElementLayout, WidgetSizesTheEditorBuildsOn) {
    // The widget states are declared before the tree that is built with them, so they outlive it.
    tk::KnobState knob;
    tk::PickListState picks;
    const Laid root(tk::Row()
                        .push(tk::Column()
                                  .width(56)
                                  .align_items(tk::Alignment::Center)
                                  .push(tk::Text("VOLUME").face(tk::FontFace::Semibold))
                                  .push(tk::Space::with_height(14))
                                  .push(tk::Knob<Msg>(knob, [](float p) { return p; }).id("knob"))
                                  .push(tk::Space::with_height(14))
                                  .push(tk::Text("0.0 dB"))
                                  .id("knob column"))
                        .push(tk::Container(tk::Rule::vertical(14).id("rule")).height(84))
                        .push(tk::PickList<Msg>(picks, {"SINE", "NOISE"}, 0, [](std::size_t) { return Noop{}; })
                                  .width(165)
                                  .id("picks"))
                        .push(tk::Radio<Msg>("LOOP", true, Noop{}).id("radio"))
                        .push(tk::Container(tk::Text("1")).size(56, 84).center_x().center_y().id("number")));
    EXPECT_EQ(bounds(root, "knob column").size(), (tk::Size{56, 84})) << "14 + 14 + 28 + 14 + 14";
    // Centred in the column of 56, the knob starts at (56 - 28) / 2 = 14. Its y is the label's 14
    // plus the space of 14.
    EXPECT_EQ(bounds(root, "knob"), (tk::Rectangle{14, 28, 28, 28}));
    // The rule is given only its width of 14 and takes its height from the container's 84.
    EXPECT_EQ(bounds(root, "rule"), (tk::Rectangle{56, 0, 14, 84}));
    EXPECT_EQ(bounds(root, "picks").size(), (tk::Size{165, 24}));
    const auto radio = bounds(root, "radio");
    EXPECT_FLOAT_EQ(radio.height, 14.0f);
    // A fixed 14 + 4 units come before the label.
    EXPECT_NEAR(radio.width, 14.0f + 4.0f + tk::text_width("LOOP", 14), 1e-3);
    const auto* number = tk::find_text(root, "1");
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->bounds.center().x, bounds(root, "number").center().x, 1e-3);
    // One line of 14 centred in a height of 84 leaves (84 - 14) / 2 = 35 above it.
    EXPECT_FLOAT_EQ(number->bounds.y - bounds(root, "number").y, 35.0f);
}

TEST(ElementLayout, ContainersAlignTheirContentInsidePadding) {
    struct Case {
        tk::Alignment x, y;
        tk::Point at;
    };
    const Case cases[] = {
        {tk::Alignment::Start, tk::Alignment::Start, {5, 5}},
        {tk::Alignment::Center, tk::Alignment::Center, {40, 20}},
        {tk::Alignment::End, tk::Alignment::End, {75, 35}},
    };
    // Padding 5 leaves an inner area of 90 x 40. The centred content lies at 5 + (90 - 20) / 2 =
    // 40 and 5 + (40 - 10) / 2 = 20; at the end it lies at 100 - 5 - 20 = 75 and 50 - 5 - 10 = 35.
    for (const Case& c : cases) {
        const Laid root(
            tk::Container(tk::Space(20, 10).id("content")).size(100, 50).padding(5).align_x(c.x).align_y(c.y));
        // The padding is taken from inside the fixed size and not added to it.
        EXPECT_EQ(root.bounds.size(), (tk::Size{100, 50}));
        EXPECT_EQ(bounds(root, "content").position(), c.at);
    }
}
