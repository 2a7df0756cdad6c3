#pragma once
// The drop-down list that chooses what one modulation slot reads: Off, the
// key's velocity and number, the controllers, pressures, pitch bend or a
// random value per note, titled in upper case.
#include <cstddef>
#include <string>
#include <vector>

#include "gui/message.hpp"
#include "gui/toolkit/cached_element.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/toolkit/pick_list_state.hpp"

namespace quenmira {

struct SyncState;

class ModulationSourcePicker {
public:
    static constexpr float list_width = 140.0f;

    // slot 0-5; the selection is read from the current preset.
    ModulationSourcePicker(const SyncState& state, std::size_t slot);
    ModulationSourcePicker(const ModulationSourcePicker&) = delete;
    ModulationSourcePicker& operator=(const ModulationSourcePicker&) = delete;

    void set_value(double sync_value);
    toolkit::Element view();

    std::size_t parameter_index() const { return parameter_index_; }
    // Position of the shown source among the sources (0 is Off).
    std::size_t selected() const { return selected_; }
    const std::vector<std::string>& titles() const { return titles_; }
    const toolkit::PickListState& list_state() const { return list_state_; }

private:
    toolkit::PickListState list_state_;
    std::vector<std::string> titles_;
    std::size_t selected_ = 0;
    std::size_t slot_;
    std::size_t parameter_index_;
    toolkit::CachedElement element_;
};

std::string slot_source_picker_id(std::size_t slot);

} // namespace quenmira
