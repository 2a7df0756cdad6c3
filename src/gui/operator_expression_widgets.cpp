/*
 * Builds one operator's expression strip from five knobs and four radio pickers, each bound to a
 * parameter index that the catalogue gives for the operator and row. The constructor lets each
 * widget read its starting value from the current preset. Later values enter through set_value,
 * which finds the widget by parameter index and hands the value on, and view then collects the
 * widgets' elements into one row. The number and the divider do not depend on any value, so they
 * are made on the first view and reused.
 */
#include "gui/operator_expression_widgets.hpp"

#include <utility>

#include "parameters/parameter_catalogue.hpp"

namespace quenmira {

namespace tk = toolkit;

namespace {

// The optional is dereferenced unchecked, so the catalogue must have this row for the operator.
std::size_t index_of(std::size_t operator_index, OperatorRow row) {
    return *operator_parameter_index(operator_index, row);
}

// The two positions become radio options 0 and 1 in that order, which also fixes their element
// ids.
template <class Range>
BooleanPicker<Range> range_picker(const SyncState& state, std::size_t index, const char* title) {
    return BooleanPicker<Range>(state, index, title, {Range::at_position(0), Range::at_position(1)});
}

} // namespace

OperatorExpressionWidgets::OperatorExpressionWidgets(const SyncState& state, std::size_t operator_index)
    : index_(operator_index),
      velocity_(state, index_of(operator_index, OperatorRow::VelocitySensitivity), "VELOCITY",
                TickMarkKind::min_max()),
      velocity_curve_(state, index_of(operator_index, OperatorRow::VelocityCurve), "CURVE",
                      {VelocityCurveValue(VelocityCurve::Linear), VelocityCurveValue(VelocityCurve::Steep),
                       VelocityCurveValue(VelocityCurve::Gentle)}),
      break_key_(state, index_of(operator_index, OperatorRow::BreakKey), "BREAK KEY",
                 TickMarkKind::min_max_and_default()),
      scale_low_(state, index_of(operator_index, OperatorRow::LevelScalingLow), "LOW",
                 TickMarkKind::min_max_and_default()),
      scale_high_(state, index_of(operator_index, OperatorRow::LevelScalingHigh), "HIGH",
                  TickMarkKind::min_max_and_default()),
      rate_scale_(state, index_of(operator_index, OperatorRow::RateScaling), "RATE", TickMarkKind::min_max()),
      attack_range_(range_picker<AttackRangeValue>(state, index_of(operator_index, OperatorRow::AttackRange),
                                                   "ATTACK")),
      decay_range_(range_picker<DecayRangeValue>(state, index_of(operator_index, OperatorRow::DecayRange),
                                                 "DECAY")),
      release_range_(range_picker<ReleaseRangeValue>(state, index_of(operator_index, OperatorRow::ReleaseRange),
                                                     "RELEASE")) {
    // Two columns of 84 and two knobs of 56 make the 280 of keyboard_width, so captions line up
    // only while both level knobs use this width.
    scale_low_.set_column_width(level_knob_width);
    scale_high_.set_column_width(level_knob_width);
}

// is_dragging is const and repeats this list, so a new knob has to be added in both places.
std::array<QuenmiraKnob*, 5> OperatorExpressionWidgets::knobs() {
    return {&velocity_, &break_key_, &scale_low_, &scale_high_, &rate_scale_};
}

// Knobs are tried first, then the pickers. False means that no widget here shows the parameter,
// and nothing has been changed.
bool OperatorExpressionWidgets::set_value(std::size_t parameter_index, double value) {
    for (QuenmiraKnob* knob : knobs()) {
        if (knob->parameter_index() == parameter_index) {
            knob->set_value(value);
            return true;
        }
    }
    if (parameter_index == velocity_curve_.parameter_index()) {
        velocity_curve_.set_value(value);
    } else if (parameter_index == attack_range_.parameter_index()) {
        attack_range_.set_value(value);
    } else if (parameter_index == decay_range_.parameter_index()) {
        decay_range_.set_value(value);
    } else if (parameter_index == release_range_.parameter_index()) {
        release_range_.set_value(value);
    } else {
        return false;
    }
    return true;
}

bool OperatorExpressionWidgets::is_dragging(std::size_t parameter_index) const {
    for (const QuenmiraKnob* knob : {&velocity_, &break_key_, &scale_low_, &scale_high_, &rate_scale_}) {
        if (knob->parameter_index() == parameter_index) {
            return knob->is_dragging();
        }
    }
    // Pickers have no drag state, so their parameters end here too, as do unknown ones.
    return false;
}

tk::Element OperatorExpressionWidgets::view() {
    // number_ stands for both elements: they are made together, so divider_ is filled whenever
    // number_ is.
    if (!number_) {
        number_ = tk::Container(tk::Text(std::to_string(index_ + 1)).face(tk::FontFace::Bold).size(28.0f))
                      .size(number_width, height)
                      .center_x()
                      .center_y();
        divider_ = tk::Container(tk::Rule::vertical(divider_width)).height(height);
    }
    return tk::Row()
        .align_items(tk::Alignment::Start)
        .id(operator_expression_id(index_))
        .push(*number_)
        .push(velocity_.view())
        .push(velocity_curve_.view())
        .push(*divider_)
        .push(break_key_.view())
        .push(scale_low_.view())
        .push(scale_high_.view())
        .push(rate_scale_.view())
        .push(*divider_)
        .push(attack_range_.view())
        .push(decay_range_.view())
        .push(release_range_.view());
}

// Ids count from 0 while the strip shows a number from 1: the strip titled 1 is
// "operator-expression-0".
std::string operator_expression_id(std::size_t operator_index) {
    return "operator-expression-" + std::to_string(operator_index);
}

} // namespace quenmira
