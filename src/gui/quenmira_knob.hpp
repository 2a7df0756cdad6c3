#pragma once
// A titled rotary knob for one parameter: title above, value text below. The
// knob never formats numbers itself: its text is the parameter's display text
// of the sync value, as the host shows it.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "gui/message.hpp"
#include "gui/toolkit/cached_element.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/toolkit/knob_state.hpp"
#include "parameters/parameter_catalogue.hpp"

namespace quenmira {

struct SyncState;

// Which small dots surround a knob (all in the toolkit's middle tier).
struct TickMarkKind {
    enum class Kind { MinMaxAndDefault, MinMax, Custom };
    Kind kind = Kind::MinMaxAndDefault;
    std::vector<float> custom_positions; // Custom only

    static TickMarkKind min_max_and_default() { return {Kind::MinMaxAndDefault, {}}; }
    static TickMarkKind min_max() { return {Kind::MinMax, {}}; }
    static TickMarkKind custom(std::vector<float> positions) { return {Kind::Custom, std::move(positions)}; }
};

// Marks at 0.0, at the default (clamped to 0.0-1.0) and at 1.0, in that order,
// duplicates kept.
std::vector<toolkit::TickMark> tick_marks_from_min_max_and_value(float default_position);
std::vector<toolkit::TickMark> tick_marks(const TickMarkKind& kind, float default_position);

// A sync value as a knob position: clamped to 0.0-1.0, NaN at 0.
float knob_position(double sync_value);

class QuenmiraKnob {
public:
    static constexpr float width = 56.0f;
    static constexpr float diameter = 28.0f;

    // Reads the parameter's stored value from the bank's current preset; its
    // default (a tick mark, the double-click reset) is the catalogue's.
    QuenmiraKnob(const SyncState& state, std::size_t parameter_index, std::string title,
                 const TickMarkKind& tick_mark_kind);
    // The state is referred to by the element tree: keep the knob in place.
    QuenmiraKnob(const QuenmiraKnob&) = delete;
    QuenmiraKnob& operator=(const QuenmiraKnob&) = delete;

    // A new value from the editor. A knob being dragged keeps its position;
    // the value text always follows.
    void set_value(double sync_value);

    // Column 56 wide: title, 14 blank, the 28-unit knob, 14 blank, value text.
    toolkit::Element view();
    // A wider column, for value texts longer than a knob's width.
    void set_column_width(float column_width);
    float column_width() const { return column_width_; }
    // Where a caption names the knob (a row of a table): the knob and its
    // value text beside it, 7 apart, the text in a box 56 wide.
    toolkit::Element inline_view();

    std::size_t parameter_index() const { return parameter_index_; }
    const std::string& title() const { return title_; }
    const std::string& value_text() const { return value_text_; }
    float position() const { return knob_.position(); }
    float default_position() const { return knob_.default_position(); }
    bool is_dragging() const { return knob_.is_dragging(); }
    const std::vector<toolkit::TickMark>& marks() const { return tick_marks_; }

private:
    toolkit::Element build_view();
    toolkit::Element build_inline_view();
    const toolkit::Element& knob_element();

    toolkit::KnobState knob_;
    std::vector<toolkit::TickMark> tick_marks_;
    std::string title_;
    std::string value_text_;
    std::size_t parameter_index_;
    float column_width_ = width;
    TextFromValue text_from_value_;
    toolkit::CachedElement element_;
    toolkit::CachedElement inline_element_;
    std::optional<toolkit::Element> title_element_;
    std::optional<toolkit::Element> knob_element_;
};

// The element id of the knob of a parameter, for finding it in a laid-out tree.
std::string knob_id(std::size_t parameter_index);

} // namespace quenmira
