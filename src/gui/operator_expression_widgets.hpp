#pragma once
// How one operator answers the player, laid out as a strip 84 high: its
// number | touch (velocity sensitivity and curve) | keyboard scaling (break
// key, level below and above it, rate) | the time range of each stage.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "gui/quenmira_knob.hpp"
#include "gui/radio_picker.hpp"
#include "gui/toolkit/element.hpp"
#include "parameters/parameter_values.hpp"

namespace quenmira {

struct SyncState;

class OperatorExpressionWidgets {
public:
    static constexpr float height = 84.0f;
    // Widths of the three groups, for the captions above the strips.
    static constexpr float touch_width = 2 * QuenmiraKnob::width;
    // The level knobs' texts ("-24.00 dB/oct") need more than a knob's width.
    static constexpr float level_knob_width = 84.0f;
    static constexpr float keyboard_width = 2 * QuenmiraKnob::width + 2 * level_knob_width;
    static constexpr float ranges_width = 3 * QuenmiraKnob::width;
    static constexpr float number_width = 56.0f;
    static constexpr float divider_width = 14.0f;

    // operator_index 0-3; every widget reads its value from the current preset.
    OperatorExpressionWidgets(const SyncState& state, std::size_t operator_index);
    OperatorExpressionWidgets(const OperatorExpressionWidgets&) = delete;
    OperatorExpressionWidgets& operator=(const OperatorExpressionWidgets&) = delete;

    bool set_value(std::size_t parameter_index, double value);
    bool is_dragging(std::size_t parameter_index) const;

    toolkit::Element view();

    const QuenmiraKnob& velocity() const { return velocity_; }
    const RadioPicker<VelocityCurveValue, 3>& velocity_curve() const { return velocity_curve_; }
    const QuenmiraKnob& break_key() const { return break_key_; }
    const QuenmiraKnob& scale_low() const { return scale_low_; }
    const QuenmiraKnob& scale_high() const { return scale_high_; }
    const QuenmiraKnob& rate_scale() const { return rate_scale_; }
    const BooleanPicker<AttackRangeValue>& attack_range() const { return attack_range_; }
    const BooleanPicker<DecayRangeValue>& decay_range() const { return decay_range_; }
    const BooleanPicker<ReleaseRangeValue>& release_range() const { return release_range_; }

private:
    std::array<QuenmiraKnob*, 5> knobs();

    std::size_t index_;
    QuenmiraKnob velocity_;
    RadioPicker<VelocityCurveValue, 3> velocity_curve_;
    QuenmiraKnob break_key_;
    QuenmiraKnob scale_low_;
    QuenmiraKnob scale_high_;
    QuenmiraKnob rate_scale_;
    BooleanPicker<AttackRangeValue> attack_range_;
    BooleanPicker<DecayRangeValue> decay_range_;
    BooleanPicker<ReleaseRangeValue> release_range_;
    std::optional<toolkit::Element> number_;
    std::optional<toolkit::Element> divider_;
};

std::string operator_expression_id(std::size_t operator_index);

} // namespace quenmira
