#pragma once
// Every widget of one operator, laid out as one horizontal strip 84 high:
// number, wave, volume, pan, additive | mod index, feedback | ratio, free,
// fine | envelope editor and its view buttons. The mod-out parameters of
// operators 3 and 4 have no widget here (the modulation matrix edits them).
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "gui/radio_picker.hpp"
#include "gui/envelope.hpp"
#include "gui/message.hpp"
#include "gui/quenmira_knob.hpp"
#include "gui/toolkit/element.hpp"
#include "parameters/parameter_values.hpp"

namespace quenmira {

struct SyncState;

class OperatorWidgets {
public:
    static constexpr float height = 84.0f;

    // operator_index 0-3; every widget reads its value from the current preset.
    OperatorWidgets(const SyncState& state, std::size_t operator_index);
    OperatorWidgets(const OperatorWidgets&) = delete;
    OperatorWidgets& operator=(const OperatorWidgets&) = delete;

    // A parameter update from the editor; answers whether one of this strip's
    // widgets shows the parameter.
    bool set_value(std::size_t parameter_index, double value);
    // Whether the user is dragging a knob or an envelope handle that changes
    // the parameter.
    bool is_dragging(std::size_t parameter_index) const;

    toolkit::Element view();

    std::size_t index() const { return index_; }
    const QuenmiraKnob& volume() const { return volume_; }
    const QuenmiraKnob& panning() const { return panning_; }
    const BooleanPicker<OperatorWaveTypeValue>& wave_type() const { return wave_type_; }
    const QuenmiraKnob& modulation_index() const { return modulation_index_; }
    const QuenmiraKnob& feedback() const { return feedback_; }
    const QuenmiraKnob& frequency_ratio() const { return frequency_ratio_; }
    const QuenmiraKnob& frequency_free() const { return frequency_free_; }
    const QuenmiraKnob& frequency_fine() const { return frequency_fine_; }
    const std::optional<QuenmiraKnob>& additive() const { return additive_; }
    const Envelope& envelope() const { return envelope_; }
    Envelope& envelope() { return envelope_; }

private:
    toolkit::Element view_buttons();
    const QuenmiraKnob* knob_for(std::size_t parameter_index) const;
    QuenmiraKnob* knob_for(std::size_t parameter_index);

    std::size_t index_;
    QuenmiraKnob volume_;
    QuenmiraKnob panning_;
    BooleanPicker<OperatorWaveTypeValue> wave_type_;
    QuenmiraKnob modulation_index_;
    QuenmiraKnob feedback_;
    QuenmiraKnob frequency_ratio_;
    QuenmiraKnob frequency_free_;
    QuenmiraKnob frequency_fine_;
    std::optional<QuenmiraKnob> additive_;
    Envelope envelope_;
    std::optional<toolkit::Element> number_;
    std::optional<toolkit::Element> divider_;
    std::optional<toolkit::Element> no_additive_;
    std::optional<toolkit::Element> view_buttons_; // for the envelope view view_buttons_for_
    std::pair<float, float> view_buttons_for_;
};

// Element ids of a strip and of its envelope view buttons ("out", "in",
// "fit", "dist"), for finding them in a laid-out tree.
std::string operator_strip_id(std::size_t operator_index);
std::string envelope_button_id(std::size_t operator_index, const char* button);

} // namespace quenmira
