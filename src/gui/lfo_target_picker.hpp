#pragma once
// The drop-down list that chooses what one LFO or one modulation slot
// modulates. LFO j offers the first 33 + 4j entries of the LFO target list
// (master and operator parameters, then those of every earlier LFO), a slot
// all 49, titled in upper case. The open menu shows them in columns, one
// operator or two LFOs each, so that every entry is in sight at once.
#include <cstddef>
#include <string>
#include <vector>

#include "gui/message.hpp"
#include "gui/toolkit/cached_element.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/toolkit/pick_list_state.hpp"
#include "parameters/lfo_target.hpp"

namespace quenmira {

struct SyncState;

struct LfoTarget {
    LfoTargetParameter parameter;
    std::string title;
};

class LfoTargetPicker {
public:
    static constexpr float width = 168.0f;
    static constexpr float list_width = 165.0f;

    // Entries in the longest menu column (the master's two and operator 1's seven).
    static constexpr std::size_t menu_rows = 9;

    struct ForSlot {
        std::size_t slot; // 0-5
    };

    // lfo_index 0-3; the selection is read from the current preset.
    LfoTargetPicker(const SyncState& state, std::size_t lfo_index);
    LfoTargetPicker(const SyncState& state, ForSlot slot);
    LfoTargetPicker(const LfoTargetPicker&) = delete;
    LfoTargetPicker& operator=(const LfoTargetPicker&) = delete;

    void set_value(double sync_value);

    // Column 168 wide with the 165-wide pick list centred in it.
    toolkit::Element view();

    // The LFO, or for a slot's picker the slot.
    std::size_t lfo_index() const { return lfo_index_; }
    std::size_t parameter_index() const { return parameter_index_; }
    const std::vector<LfoTarget>& options() const { return options_; }
    std::size_t selected() const { return selected_; }
    const toolkit::PickListState& list_state() const { return list_state_; }
    // The first option of every menu column after the first.
    const std::vector<std::size_t>& column_starts() const { return column_starts_; }

    // The option a sync value selects, and the sync value an option stores.
    std::size_t position_for(double sync_value) const;
    double sync_value_for(std::size_t position) const;

private:
    LfoTargetPicker(const SyncState& state, std::size_t block, std::size_t parameter_index, std::size_t count,
                    std::string id);
    toolkit::Element build_view();

    toolkit::PickListState list_state_;
    std::vector<LfoTarget> options_;
    std::vector<std::size_t> column_starts_;
    float column_width_ = 0.0f;
    std::string id_;
    std::size_t selected_ = 0;
    std::size_t lfo_index_;
    std::size_t parameter_index_;
    toolkit::CachedElement element_;
};

std::string lfo_target_picker_id(std::size_t lfo_index);
std::string slot_target_picker_id(std::size_t slot);

} // namespace quenmira
