#pragma once
// The drop-down list that chooses what one LFO modulates. LFO j offers the
// first 33 + 4j entries of the LFO target list (master and operator
// parameters, then those of every earlier LFO), titled in upper case.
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

    // lfo_index 0-3; the selection is read from the current preset.
    LfoTargetPicker(const SyncState& state, std::size_t lfo_index);
    LfoTargetPicker(const LfoTargetPicker&) = delete;
    LfoTargetPicker& operator=(const LfoTargetPicker&) = delete;

    void set_value(double sync_value);

    // Column 168 wide with the 165-wide pick list centred in it.
    toolkit::Element view();

    std::size_t lfo_index() const { return lfo_index_; }
    std::size_t parameter_index() const { return parameter_index_; }
    const std::vector<LfoTarget>& options() const { return options_; }
    std::size_t selected() const { return selected_; }
    const toolkit::PickListState& list_state() const { return list_state_; }

    // The option a sync value selects, and the sync value an option stores.
    std::size_t position_for(double sync_value) const;
    double sync_value_for(std::size_t position) const;

private:
    toolkit::Element build_view();

    toolkit::PickListState list_state_;
    std::vector<LfoTarget> options_;
    std::size_t selected_ = 0;
    std::size_t lfo_index_;
    std::size_t parameter_index_;
    toolkit::CachedElement element_;
};

std::string lfo_target_picker_id(std::size_t lfo_index);

} // namespace quenmira
