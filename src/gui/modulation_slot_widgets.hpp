#pragma once
// The widgets of one modulation slot, laid out as one row of the slots'
// table: its number, the source list, an arrow, the target list and the
// amount knob with its value beside it.
#include <cstddef>
#include <string>

#include "gui/lfo_target_picker.hpp"
#include "gui/message.hpp"
#include "gui/modulation_source_picker.hpp"
#include "gui/quenmira_knob.hpp"
#include "gui/toolkit/canvas.hpp"
#include "gui/toolkit/element.hpp"

namespace quenmira {

struct SyncState;

// The arrow from a slot's source to its target.
class SlotArrow final : public toolkit::CanvasProgram<Message> {
public:
    static constexpr float width = 28.0f;
    static constexpr float height = 14.0f;

    // The canvas refers to this object: keep it in place while the tree lives.
    toolkit::Element view();
    void draw(toolkit::Frame& frame, toolkit::Rectangle bounds) const override;
};

class ModulationSlotWidgets {
public:
    // A row's height: the knob with its tick marks, and a little air.
    static constexpr float row_height = 40.0f;
    static constexpr float number_width = 21.0f;

    // slot 0-5; every widget reads its value from the current preset.
    ModulationSlotWidgets(const SyncState& state, std::size_t slot);
    ModulationSlotWidgets(const ModulationSlotWidgets&) = delete;
    ModulationSlotWidgets& operator=(const ModulationSlotWidgets&) = delete;

    // A parameter update from the editor; answers whether this row shows it.
    bool set_value(std::size_t parameter_index, double value);
    bool is_dragging(std::size_t parameter_index) const;

    toolkit::Element view();

    std::size_t slot() const { return slot_; }
    const ModulationSourcePicker& source() const { return source_; }
    const LfoTargetPicker& target() const { return target_; }
    const QuenmiraKnob& amount() const { return amount_; }

private:
    std::size_t slot_;
    ModulationSourcePicker source_;
    LfoTargetPicker target_;
    QuenmiraKnob amount_;
    SlotArrow arrow_;
};

std::string modulation_slot_id(std::size_t slot);

} // namespace quenmira
