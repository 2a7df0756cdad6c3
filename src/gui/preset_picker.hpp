#pragma once
// The drop-down list that chooses the current preset, a snapshot of the
// bank's 128 names and current index. The editor builds a new one whenever
// the bank reports that the preset list changed.
#include <cstddef>
#include <string>
#include <vector>

#include "gui/message.hpp"
#include "gui/toolkit/cached_element.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/toolkit/pick_list_state.hpp"

namespace quenmira {

struct SyncState;

struct PresetOption {
    std::size_t index = 0; // 0-127
    std::string title;     // the stored name, unchanged
};

class PresetPicker {
public:
    static constexpr float list_width = 165.0f;

    explicit PresetPicker(const SyncState& state);
    PresetPicker(const PresetPicker&) = delete;
    PresetPicker& operator=(const PresetPicker&) = delete;

    // "PRESET", 7 blank and the 165-wide pick list in a row.
    toolkit::Element view();

    const std::vector<PresetOption>& options() const { return options_; }
    std::size_t selected() const { return selected_; }
    const toolkit::PickListState& list_state() const { return list_state_; }

private:
    toolkit::Element build_view();

    toolkit::PickListState list_state_;
    std::vector<PresetOption> options_;
    std::size_t selected_ = 0;
    toolkit::CachedElement element_;
};

inline constexpr const char* preset_picker_id = "preset-picker";

} // namespace quenmira
