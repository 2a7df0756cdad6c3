/*
 * Shows a slot's modulation source as a drop-down list and turns a pick into a parameter message.
 * Titles are built once in the constructor; set_value picks the selected one and drops the cached
 * element, which view then rebuilds. A pick does not move the selection itself: that waits for
 * set_value.
 */
#include "gui/modulation_source_picker.hpp"

#include "gui/quenmira_style.hpp"
#include "gui/text_case.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

namespace tk = toolkit;

ModulationSourcePicker::ModulationSourcePicker(const SyncState& state, std::size_t slot)
    : slot_(slot),
      parameter_index_(slot_parameter_index(slot, SlotRow::Source)) {
    for (const ModulationSource source : modulation_source_steps) {
        titles_.push_back(to_upper_ascii(ModulationSourceValue(source).format()));
    }
    set_value(state.bank.current_preset().parameters[parameter_index_].value.get());
}

void ModulationSourcePicker::set_value(double sync_value) {
    // A stored position not yet given to a source reads as Off, as the engine hears it.
    selected_ = static_cast<std::size_t>(ModulationSourceValue::from_sync(sync_value).get());
    element_.invalidate();
}

tk::Element ModulationSourcePicker::view() {
    return element_.get([this] {
        // Copied so that the callback holds the index itself and not a pointer to this picker.
        const std::size_t index = parameter_index_;
        auto on_select = [index](std::size_t position) {
            return message::SetParameter{index, ModulationSourceValue(modulation_source_steps[position]).to_sync()};
        };
        return tk::Element(tk::PickList<Message>(list_state_, titles_, selected_, on_select)
                               .width(list_width)
                               .padding(5.0f)
                               .text_size(14.0f)
                               .style(QuenmiraStyle::pick_list())
                               .id(slot_source_picker_id(slot_)));
    });
}

std::string slot_source_picker_id(std::size_t slot) { return "slot-source-" + std::to_string(slot); }

} // namespace quenmira
