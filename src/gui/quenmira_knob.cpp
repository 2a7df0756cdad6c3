/*
 * Keeps a parameter's knob position and display text in step and builds the elements that show
 * them. A sync value takes two paths: clamped, it becomes the position, and unchanged, it goes
 * through the parameter's own text function. The column view and the inline view are cached apart
 * but share one knob element, and moving the knob sends a SetParameter message with its index and
 * position.
 */
#include "gui/quenmira_knob.hpp"

#include <algorithm>
#include <cmath>

#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

namespace tk = toolkit;

std::vector<tk::TickMark> tick_marks_from_min_max_and_value(float default_position) {
    const float middle = std::clamp(default_position, 0.0f, 1.0f);
    return {{0.0f, tk::TickTier::Two}, {middle, tk::TickTier::Two}, {1.0f, tk::TickTier::Two}};
}

std::vector<tk::TickMark> tick_marks(const TickMarkKind& kind, float default_position) {
    switch (kind.kind) {
    case TickMarkKind::Kind::MinMaxAndDefault: return tick_marks_from_min_max_and_value(default_position);
    case TickMarkKind::Kind::MinMax: return {{0.0f, tk::TickTier::Two}, {1.0f, tk::TickTier::Two}};
    case TickMarkKind::Kind::Custom: break;
    }
    std::vector<tk::TickMark> marks;
    // Custom positions are taken in the given order and are not clamped.
    for (float position : kind.custom_positions) {
        marks.push_back({position, tk::TickTier::Two});
    }
    return marks;
}

float knob_position(double sync_value) {
    // Tested before the clamp, since comparisons with NaN are false and std::clamp would hand the
    // NaN back.
    if (std::isnan(sync_value)) {
        return 0.0f;
    }
    return static_cast<float>(std::clamp(sync_value, 0.0, 1.0));
}

QuenmiraKnob::QuenmiraKnob(const SyncState& state, std::size_t parameter_index, std::string title,
                           const TickMarkKind& tick_mark_kind)
    : tick_marks_(tick_marks(tick_mark_kind, static_cast<float>(row_value(parameter_index).default_sync))),
      title_(std::move(title)),
      parameter_index_(parameter_index) {
    const SyncParameter& parameter = state.bank.current_preset().parameters[parameter_index];
    text_from_value_ = parameter.text_from_value;
    const double stored = parameter.value.get();
    // The knob state is set here, before any element refers to it. A default above 1.0 is capped
    // at 1.0.
    knob_ = tk::KnobState(knob_position(stored),
                          std::min(static_cast<float>(row_value(parameter_index).default_sync), 1.0f));
    value_text_ = text_from_value_(stored);
}

void QuenmiraKnob::set_value(double sync_value) {
    // Moving the knob during a drag would pull it away from the user's hand.
    if (!knob_.is_dragging()) {
        knob_.set_position(knob_position(sync_value));
    }
    // The text gets the unclamped value: for 1.2 the knob stands at 1.0 while the text function
    // receives 1.2.
    value_text_ = text_from_value_(sync_value);
    // Both views contain the value text, so both caches must go.
    element_.invalidate();
    inline_element_.invalidate();
}

void QuenmiraKnob::set_column_width(float column_width) {
    column_width_ = column_width;
    // Only the column view uses this width; the inline view keeps its text box at 56.
    element_.invalidate();
}

tk::Element QuenmiraKnob::view() {
    return element_.get([this] { return build_view(); });
}

// Only the value text changes: the title, the gaps and the knob (which reads
// its position when painted) are made once.
const tk::Element& QuenmiraKnob::knob_element() {
    if (!knob_element_) {
        const std::size_t index = parameter_index_;
        // The index is captured by value, so the callback doesn't depend on this object.
        auto on_change = [index](float position) {
            return message::SetParameter{index, static_cast<double>(position)};
        };
        knob_element_ =
            tk::Knob<Message>(knob_, on_change).diameter(diameter).tick_marks(tick_marks_).id(knob_id(index));
    }
    return *knob_element_;
}

tk::Element QuenmiraKnob::build_view() {
    // One gap element serves all knobs, since it holds nothing that belongs to a single one.
    static const tk::Element gap = tk::Space::with_height(14.0f);
    if (!title_element_) {
        title_element_ = tk::Text(title_).face(tk::FontFace::Semibold).align_x(tk::Alignment::Center);
    }
    return tk::Column()
        .width(column_width_)
        .align_items(tk::Alignment::Center)
        .push(*title_element_)
        .push(gap)
        .push(knob_element())
        .push(gap)
        .push(tk::Text(value_text_).align_x(tk::Alignment::Center));
}

tk::Element QuenmiraKnob::inline_view() {
    return inline_element_.get([this] { return build_inline_view(); });
}

tk::Element QuenmiraKnob::build_inline_view() {
    return tk::Row()
        .align_items(tk::Alignment::Center)
        .push(knob_element())
        .push(tk::Space::with_width(7.0f))
        .push(tk::Text(value_text_).width(width));
}

std::string knob_id(std::size_t parameter_index) { return "knob-" + std::to_string(parameter_index); }

} // namespace quenmira
