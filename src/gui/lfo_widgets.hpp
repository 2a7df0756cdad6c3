#pragma once
// Every widget of one LFO, laid out as a block 168 wide: title, target list,
// then bpm sync, ratio, free and mode, shape, amount in two rows of three.
#include <cstddef>

#include "gui/radio_picker.hpp"
#include "gui/lfo_target_picker.hpp"
#include "gui/quenmira_knob.hpp"
#include "gui/toolkit/element.hpp"
#include "parameters/parameter_values.hpp"

namespace quenmira {

struct SyncState;

class LfoWidgets {
public:
    static constexpr float width = 168.0f;

    // lfo_index 0-3; every widget reads its value from the current preset.
    LfoWidgets(const SyncState& state, std::size_t lfo_index);
    LfoWidgets(const LfoWidgets&) = delete;
    LfoWidgets& operator=(const LfoWidgets&) = delete;

    // A parameter update from the editor; answers whether this block shows it.
    bool set_value(std::size_t parameter_index, double value);
    // Whether the user is dragging the knob of the parameter.
    bool is_dragging(std::size_t parameter_index) const;

    toolkit::Element view();

    std::size_t index() const { return index_; }
    const LfoTargetPicker& target() const { return target_; }
    const QuenmiraKnob& shape() const { return shape_; }
    const BooleanPicker<LfoModeValue>& mode() const { return mode_; }
    const BooleanPicker<LfoBpmSyncValue>& bpm_sync() const { return bpm_sync_; }
    const QuenmiraKnob& frequency_ratio() const { return frequency_ratio_; }
    const QuenmiraKnob& frequency_free() const { return frequency_free_; }
    const QuenmiraKnob& amount() const { return amount_; }

private:
    const QuenmiraKnob* knob_for(std::size_t parameter_index) const;
    QuenmiraKnob* knob_for(std::size_t parameter_index);

    std::size_t index_;
    LfoTargetPicker target_;
    QuenmiraKnob shape_;
    BooleanPicker<LfoModeValue> mode_;
    BooleanPicker<LfoBpmSyncValue> bpm_sync_;
    QuenmiraKnob frequency_ratio_;
    QuenmiraKnob frequency_free_;
    QuenmiraKnob amount_;
};

} // namespace quenmira
