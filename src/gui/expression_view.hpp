#pragma once
// The editor's second view: everything that shapes how the instrument answers
// the player. Per operator its touch, keyboard scaling and stage ranges; the
// six modulation slots as one table (source -> target, amount); each LFO's
// polarity and delay; velocity to volume, bend range and the MIDI channel
// together; and the place of the tuning control.
#include <array>
#include <cstddef>
#include <optional>

#include "gui/lfo_expression_widgets.hpp"
#include "gui/midi_channel_picker.hpp"
#include "gui/modulation_slot_widgets.hpp"
#include "gui/operator_expression_widgets.hpp"
#include "gui/quenmira_knob.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/toolkit/geometry.hpp"
#include "gui/tuning_control.hpp"
#include "gui/vertical_rule.hpp"
#include "parameters/parameter_catalogue.hpp"

namespace quenmira {

struct SyncState;

// Where the tuning control sits (window units, scale 1), under its caption.
inline constexpr toolkit::Rectangle tuning_spot{686.0f, 318.0f, 224.0f, 70.0f};

class ExpressionView {
public:
    ExpressionView(const SyncState& state, TuningControl& tuning);
    ExpressionView(const ExpressionView&) = delete;
    ExpressionView& operator=(const ExpressionView&) = delete;

    // A parameter update from the editor; answers whether a widget here shows it.
    bool set_value(std::size_t parameter_index, double value);
    bool is_dragging(std::size_t parameter_index) const;

    // Everything below the header.
    toolkit::Element view();

    MidiChannelPicker& midi_channel_picker() { return midi_channel_picker_; }
    const MidiChannelPicker& midi_channel_picker() const { return midi_channel_picker_; }
    const OperatorExpressionWidgets& operator_widgets(std::size_t operator_index) const {
        return operators_[operator_index];
    }
    const ModulationSlotWidgets& slot(std::size_t slot) const { return slots_[slot]; }
    const LfoExpressionWidgets& lfo_widgets(std::size_t lfo_index) const { return lfos_[lfo_index]; }
    const QuenmiraKnob& velocity_to_volume() const { return velocity_to_volume_; }
    const QuenmiraKnob& bend_range() const { return bend_range_; }

private:
    toolkit::Element operator_section();
    toolkit::Element playing_block();
    toolkit::Element tuning_block();
    toolkit::Element slots_panel();
    toolkit::Element lfo_row();

    std::array<OperatorExpressionWidgets, operator_count> operators_;
    std::array<ModulationSlotWidgets, modulation_slot_count> slots_;
    std::array<LfoExpressionWidgets, lfo_count> lfos_;
    QuenmiraKnob velocity_to_volume_;
    QuenmiraKnob bend_range_;
    MidiChannelPicker midi_channel_picker_;
    VerticalRule upper_rule_;
    VerticalRule lower_rule_;
    std::optional<toolkit::Element> captions_;
    std::optional<toolkit::Element> slot_captions_;
    TuningControl& tuning_;
};

inline constexpr const char* expression_view_id = "expression";
inline constexpr const char* tuning_spot_id = "tuning-spot";
inline constexpr const char* playing_block_id = "playing";

} // namespace quenmira
