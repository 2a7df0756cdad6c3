#pragma once
// An LFO's polarity and delay, the settings it gained after the first view
// was laid out: a block 84 wide of its title, the polarity pair and the
// delay knob.
#include <cstddef>

#include "gui/quenmira_knob.hpp"
#include "gui/radio_picker.hpp"
#include "gui/toolkit/element.hpp"
#include "parameters/parameter_values.hpp"

namespace quenmira {

struct SyncState;

class LfoExpressionWidgets {
public:
    static constexpr float width = 84.0f;

    // lfo_index 0-3; every widget reads its value from the current preset.
    LfoExpressionWidgets(const SyncState& state, std::size_t lfo_index);
    LfoExpressionWidgets(const LfoExpressionWidgets&) = delete;
    LfoExpressionWidgets& operator=(const LfoExpressionWidgets&) = delete;

    bool set_value(std::size_t parameter_index, double value);
    bool is_dragging(std::size_t parameter_index) const;

    toolkit::Element view();

    const BooleanPicker<LfoPolarityValue>& polarity() const { return polarity_; }
    const QuenmiraKnob& delay() const { return delay_; }

private:
    std::size_t index_;
    BooleanPicker<LfoPolarityValue> polarity_;
    QuenmiraKnob delay_;
};

} // namespace quenmira
