#pragma once
// The element tree: plain values the application's view() builds every
// frame. Builders (Column, Row, Container, Space, Text, Button, Radio,
// PickList, Knob, Canvas, Rule) convert to Element; children are shared and
// immutable once pushed, so building and copying trees is cheap.
//
// Elements that send messages are templated on the application's message
// type, so every message they carry already has that type. Elements that
// keep interaction state (Knob, PickList, Canvas) refer to a state object
// the application owns; it must outlive the tree, which the runtime drops
// whenever the application may have changed (before update, after view).
#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "gui/toolkit/canvas.hpp"
#include "gui/toolkit/color.hpp"
#include "gui/toolkit/font.hpp"
#include "gui/toolkit/geometry.hpp"
#include "gui/toolkit/knob_state.hpp"
#include "gui/toolkit/pick_list_state.hpp"
#include "gui/toolkit/style.hpp"

namespace quenmira::toolkit {

// Width or height of an element: Shrink fits the content, Fill takes the
// space left in the parent (shared by portion among Fill siblings), a number
// is a fixed size in logical units.
struct Length {
    enum class Kind { Shrink, Fill, Fixed };
    Kind kind = Kind::Shrink;
    float value = 0.0f; // Fixed: the size; Fill: the portion

    constexpr Length() = default;
    constexpr Length(float fixed) : kind(Kind::Fixed), value(fixed) {}
    static constexpr Length shrink() { return {}; }
    static constexpr Length fill(float portion = 1.0f) { return Length(Kind::Fill, portion); }

private:
    constexpr Length(Kind k, float v) : kind(k), value(v) {}
};

namespace detail {
struct Node;
}

class Element {
public:
    Element(); // an empty space of size 0 x 0
    explicit Element(detail::Node node);
    const detail::Node& node() const { return *node_; }

private:
    std::shared_ptr<const detail::Node> node_;
};

namespace detail {

struct SpaceData {};

struct FlexData {
    bool horizontal = false;
    float spacing = 0.0f;
    Alignment align_items = Alignment::Start; // across the main axis
};

struct ContainerData {
    Alignment align_x = Alignment::Start;
    Alignment align_y = Alignment::Start;
    ContainerStyle style;
};

struct TextData {
    std::string content; // '\n' separates lines
    float size = default_text_size;
    FontFace face = FontFace::Regular;
    std::optional<Color> color;           // unset: the enclosing button's text colour, else black
    Alignment align_x = Alignment::Start; // within the element's box
    Alignment align_y = Alignment::Start;
};

struct ButtonData {
    std::optional<std::any> on_press; // unset: the button does nothing
    ButtonStyle style;
};

struct RadioData {
    std::string label;
    bool selected = false;
    std::any on_select;
    float circle_size = 14.0f;
    float spacing = 4.0f; // between circle and label
    float text_size = default_text_size;
    FontFace face = FontFace::Regular;
    RadioStyle style;
};

struct PickListData {
    PickListState* state = nullptr;
    std::vector<std::string> options;
    std::optional<std::size_t> selected;
    std::function<std::any(std::size_t)> on_select;
    float text_size = default_text_size;
    FontFace face = FontFace::Regular;
    std::string placeholder; // shown when nothing is selected
    PickListStyle style;
    // A menu in columns side by side: the first option of every column after
    // the first, in increasing order (empty: one column as wide as the box),
    // and the width of each column.
    std::vector<std::size_t> column_starts;
    float column_width = 0.0f;
};

struct KnobData {
    KnobState* state = nullptr;
    std::function<std::any(float)> on_change;
    std::vector<TickMark> tick_marks;
    KnobStyle style;
    TickMarkStyle tick_style;
    KnobSettings settings;
};

struct CanvasData {
    CanvasProgramBase* program = nullptr;
    Padding overflow; // room the drawing may use outside the bounds
};

struct RuleData {
    bool vertical = true;
    RuleStyle style;
};

using NodeData = std::variant<SpaceData, FlexData, ContainerData, TextData, ButtonData, RadioData, PickListData,
                              KnobData, CanvasData, RuleData>;

struct Node {
    NodeData data;
    Length width;
    Length height;
    Padding padding;
    std::vector<Element> children;
    std::string id; // for finding the element in tests; not shown
    // A shrinking row, column or container fills an axis when a child does
    // (worked out once, when the element is made).
    bool fills_width = false;
    bool fills_height = false;
};

} // namespace detail

// Settings every element has.
template <class Self>
class ElementBuilder {
public:
    Self& width(Length length) {
        node_.width = length;
        return self();
    }
    Self& height(Length length) {
        node_.height = length;
        return self();
    }
    Self& size(Length w, Length h) {
        node_.width = w;
        node_.height = h;
        return self();
    }
    Self& id(std::string name) {
        node_.id = std::move(name);
        return self();
    }

    operator Element() const& { return Element(node_); }
    operator Element() && { return Element(std::move(node_)); }

protected:
    template <class Data>
    explicit ElementBuilder(Data data) {
        node_.data = std::move(data);
    }
    template <class Data>
    Data& data() {
        return std::get<Data>(node_.data);
    }
    Self& self() { return static_cast<Self&>(*this); }

    detail::Node node_;
};

// Children one below the other (Column) or side by side (Row).
template <bool Horizontal>
class Flex : public ElementBuilder<Flex<Horizontal>> {
    using Base = ElementBuilder<Flex<Horizontal>>;

public:
    explicit Flex(std::vector<Element> children = {}) : Base(detail::FlexData{}) {
        this->template data<detail::FlexData>().horizontal = Horizontal;
        this->node_.children = std::move(children);
    }
    Flex& push(Element child) {
        this->node_.children.push_back(std::move(child));
        return *this;
    }
    Flex& spacing(float units) {
        this->template data<detail::FlexData>().spacing = units;
        return *this;
    }
    Flex& padding(Padding p) {
        this->node_.padding = p;
        return *this;
    }
    // Alignment of the children across the main axis (vertical for a row).
    Flex& align_items(Alignment a) {
        this->template data<detail::FlexData>().align_items = a;
        return *this;
    }
};

using Column = Flex<false>;
using Row = Flex<true>;

// One child with padding, alignment and an optional background and border.
class Container : public ElementBuilder<Container> {
public:
    explicit Container(Element content) : ElementBuilder(detail::ContainerData{}) {
        node_.children.push_back(std::move(content));
    }
    Container& padding(Padding p) {
        node_.padding = p;
        return *this;
    }
    Container& align_x(Alignment a) {
        data<detail::ContainerData>().align_x = a;
        return *this;
    }
    Container& align_y(Alignment a) {
        data<detail::ContainerData>().align_y = a;
        return *this;
    }
    Container& center_x() { return align_x(Alignment::Center); }
    Container& center_y() { return align_y(Alignment::Center); }
    Container& style(ContainerStyle s) {
        data<detail::ContainerData>().style = s;
        return *this;
    }
};

// Blank space.
class Space : public ElementBuilder<Space> {
public:
    Space(Length w = {}, Length h = {}) : ElementBuilder(detail::SpaceData{}) { size(w, h); }
    static Space with_width(Length w) { return Space(w, {}); }
    static Space with_height(Length h) { return Space({}, h); }
};

// Text lines, each exactly as high as the font size. With Shrink lengths the
// box fits the text; with a larger box the alignments place the text in it.
class Text : public ElementBuilder<Text> {
public:
    explicit Text(std::string content) : ElementBuilder(detail::TextData{}) {
        data<detail::TextData>().content = std::move(content);
    }
    Text& size(float s) {
        data<detail::TextData>().size = s;
        return *this;
    }
    Text& face(FontFace f) {
        data<detail::TextData>().face = f;
        return *this;
    }
    Text& color(Color c) {
        data<detail::TextData>().color = c;
        return *this;
    }
    Text& align_x(Alignment a) {
        data<detail::TextData>().align_x = a;
        return *this;
    }
    Text& align_y(Alignment a) {
        data<detail::TextData>().align_y = a;
        return *this;
    }
    Text& center() { return align_x(Alignment::Center).align_y(Alignment::Center); }
    using ElementBuilder::size;
};

// Sends its message when the left button is released over it after being
// pressed over it. Default padding 5; size fits the content plus padding.
template <class Message>
class Button : public ElementBuilder<Button<Message>> {
    using Base = ElementBuilder<Button<Message>>;

public:
    explicit Button(Element content) : Base(detail::ButtonData{}) {
        this->node_.padding = Padding(5.0f);
        this->node_.children.push_back(std::move(content));
    }
    explicit Button(std::string label) : Button(Element(Text(std::move(label)))) {}
    Button& on_press(Message message) {
        this->template data<detail::ButtonData>().on_press = std::any(std::move(message));
        return *this;
    }
    Button& padding(Padding p) {
        this->node_.padding = p;
        return *this;
    }
    Button& style(ButtonStyle s) {
        this->template data<detail::ButtonData>().style = s;
        return *this;
    }
};

// A round radio button with its label to the right; a left-button press on
// the circle or the label sends the message (also when already selected).
template <class Message>
class Radio : public ElementBuilder<Radio<Message>> {
    using Base = ElementBuilder<Radio<Message>>;

public:
    Radio(std::string label, bool selected, Message on_select) : Base(detail::RadioData{}) {
        d().label = std::move(label);
        d().selected = selected;
        d().on_select = std::any(std::move(on_select));
    }
    Radio& circle_size(float s) {
        d().circle_size = s;
        return *this;
    }
    Radio& spacing(float s) {
        d().spacing = s;
        return *this;
    }
    Radio& text_size(float s) {
        d().text_size = s;
        return *this;
    }
    Radio& face(FontFace f) {
        d().face = f;
        return *this;
    }
    Radio& style(RadioStyle s) {
        d().style = s;
        return *this;
    }

private:
    detail::RadioData& d() { return this->template data<detail::RadioData>(); }
};

// A closed box showing the selected option; a click opens a menu of all
// options over the window (below the box, or above when there is more room
// there), scrolled by the wheel or by dragging its scrollbar when it does not
// fit. A menu in columns is placed whole inside the window instead. Choosing an entry sends on_select(index) and closes the menu.
// Default padding 5; height = text size + vertical padding.
template <class Message>
class PickList : public ElementBuilder<PickList<Message>> {
    using Base = ElementBuilder<PickList<Message>>;

public:
    template <class OnSelect> // OnSelect: (std::size_t index) -> Message
    PickList(PickListState& state, std::vector<std::string> options, std::optional<std::size_t> selected,
             OnSelect on_select)
        : Base(detail::PickListData{}) {
        d().state = &state;
        d().options = std::move(options);
        d().selected = selected;
        d().on_select = [f = std::move(on_select)](std::size_t i) { return std::any(Message(f(i))); };
        this->node_.padding = Padding(5.0f);
    }
    PickList& padding(Padding p) {
        this->node_.padding = p;
        return *this;
    }
    PickList& text_size(float s) {
        d().text_size = s;
        return *this;
    }
    PickList& face(FontFace f) {
        d().face = f;
        return *this;
    }
    PickList& placeholder(std::string text) {
        d().placeholder = std::move(text);
        return *this;
    }
    PickList& style(PickListStyle s) {
        d().style = s;
        return *this;
    }
    // Opens the menu in columns (see PickListData) that need no scrolling.
    PickList& columns(std::vector<std::size_t> starts, float width) {
        d().column_starts = std::move(starts);
        d().column_width = width;
        return *this;
    }

private:
    detail::PickListData& d() { return this->template data<detail::PickListData>(); }
};

// A rotary knob: a filled circle with a notch at its position on a 300-degree
// sweep (minimum 30 degrees left of straight down, clockwise over the top to
// 30 degrees right of straight down) and tick dots around it. The state does
// the dragging (see KnobState); each move sends on_change(position).
template <class Message>
class Knob : public ElementBuilder<Knob<Message>> {
    using Base = ElementBuilder<Knob<Message>>;

public:
    template <class OnChange> // OnChange: (float position) -> Message
    Knob(KnobState& state, OnChange on_change) : Base(detail::KnobData{}) {
        d().state = &state;
        d().on_change = [f = std::move(on_change)](float p) { return std::any(Message(f(p))); };
        diameter(28.0f);
    }
    Knob& diameter(float units) {
        this->size(units, units);
        return *this;
    }
    Knob& tick_marks(std::vector<TickMark> marks) {
        d().tick_marks = std::move(marks);
        return *this;
    }
    Knob& style(KnobStyle s) {
        d().style = s;
        return *this;
    }
    Knob& tick_style(TickMarkStyle s) {
        d().tick_style = s;
        return *this;
    }
    Knob& settings(KnobSettings s) {
        d().settings = s;
        return *this;
    }

private:
    detail::KnobData& d() { return this->template data<detail::KnobData>(); }
};

// A canvas of the given size drawn and driven by a program (canvas.hpp). Its
// drawing is clipped to its bounds, grown by the overflow when the program
// draws beside its area on purpose (labels under a plot); the overflow takes
// no room in the layout and no events.
class Canvas : public ElementBuilder<Canvas> {
public:
    Canvas(CanvasProgramBase& program, Length w, Length h) : ElementBuilder(detail::CanvasData{}) {
        data<detail::CanvasData>().program = &program;
        size(w, h);
    }
    Canvas& overflow(Padding room) {
        data<detail::CanvasData>().overflow = room;
        return *this;
    }
};

// A divider: a thin line centred across a slot. A vertical rule is `width`
// wide and fills the height its parent gives it; a horizontal one the reverse.
class Rule : public ElementBuilder<Rule> {
public:
    static Rule vertical(float width) { return Rule(true, width); }
    static Rule horizontal(float height) { return Rule(false, height); }
    Rule& style(RuleStyle s) {
        data<detail::RuleData>().style = s;
        return *this;
    }

private:
    Rule(bool is_vertical, float thickness) : ElementBuilder(detail::RuleData{}) {
        data<detail::RuleData>().vertical = is_vertical;
        if (is_vertical) {
            size(thickness, Length::fill());
        } else {
            size(Length::fill(), thickness);
        }
    }
};

} // namespace quenmira::toolkit
