/*
 * Offers the modulation targets of one LFO or one slot as a pick list and translates between list
 * positions and sync values. Both public constructors delegate to a private one, differing in the
 * parameter, the number of entries and the id. A choice leaves as a SetParameter message and does
 * not touch the selection here; the selection changes through set_value(), which also drops the
 * cached element so that the next view() is rebuilt.
 */
#include "gui/lfo_target_picker.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gui/quenmira_style.hpp"
#include "gui/text_case.hpp"
#include "gui/toolkit/font.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "parameters/parameter_tables.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

namespace tk = toolkit;

namespace {

constexpr float padding = 5.0f;
constexpr float text_size = 14.0f;

// Whether two entries belong to one operator, one LFO or the master.
bool same_group(LfoTargetParameter a, LfoTargetParameter b) {
    return a.kind() == b.kind() && a.index() == b.index();
}

// Whole groups packed into columns of at most `rows` entries, in list order.
std::vector<std::size_t> group_columns(const std::vector<LfoTarget>& options, std::size_t rows) {
    // A group is never split: it opens a new column when its end would pass the row limit. With 9
    // rows and groups of 2, 7 and 8 entries, the first two end at 9 and share a column; the third
    // would end at 17, so 9 is recorded as a start. The first column's start at 0 is implied.
    std::vector<std::size_t> starts;
    std::size_t column_start = 0;
    for (std::size_t group = 0; group < options.size();) {
        std::size_t end = group + 1;
        while (end < options.size() && same_group(options[end].parameter, options[group].parameter)) {
            ++end;
        }
        if (end - column_start > rows) {
            starts.push_back(group);
            column_start = group;
        }
        group = end;
    }
    return starts;
}

} // namespace

LfoTargetPicker::LfoTargetPicker(const SyncState& state, std::size_t lfo_index)
    : LfoTargetPicker(state, lfo_index, lfo_parameter_index(lfo_index, LfoRow::Target), lfo_target_count(lfo_index),
                      lfo_target_picker_id(lfo_index)) {}

LfoTargetPicker::LfoTargetPicker(const SyncState& state, ForSlot slot)
    : LfoTargetPicker(state, slot.slot, slot_parameter_index(slot.slot, SlotRow::Target), modulation_target_count,
                      slot_target_picker_id(slot.slot)) {}

LfoTargetPicker::LfoTargetPicker(const SyncState& state, std::size_t block, std::size_t parameter_index,
                                 std::size_t count, std::string id)
    : id_(std::move(id)),
      lfo_index_(block),
      parameter_index_(parameter_index) {
    options_.reserve(count);
    float widest = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        // Options are a prefix of the shared target list in unchanged order, so a position here is
        // also an index into that list.
        options_.push_back({lfo_target_list[i].target, to_upper_ascii(lfo_target_list[i].text)});
        widest = std::max(widest, tk::text_width(options_.back().title, text_size));
    }
    column_starts_ = group_columns(options_, menu_rows);
    // The label's padding either side, as in the closed list.
    column_width_ = std::ceil(widest) + 2.0f * padding;
    // This must come after the options are filled, since the selected position is computed from
    // their count.
    set_value(state.bank.current_preset().parameters[parameter_index_].value.get());
}

std::size_t LfoTargetPicker::position_for(double sync_value) const {
    // The option count is part of the mapping, so one sync value can select different targets in
    // lists of different length. Values must not be carried from one picker to another without
    // converting them.
    return stepped_position(sync_value, options_.size());
}

double LfoTargetPicker::sync_value_for(std::size_t position) const {
    return stepped_sync(position, options_.size());
}

void LfoTargetPicker::set_value(double sync_value) {
    selected_ = position_for(sync_value);
    element_.invalidate();
}

tk::Element LfoTargetPicker::view() {
    return element_.get([this] { return build_view(); });
}

tk::Element LfoTargetPicker::build_view() {
    std::vector<std::string> titles;
    titles.reserve(options_.size());
    for (const LfoTarget& option : options_) {
        titles.push_back(option.title);
    }
    const std::size_t index = parameter_index_;
    // The handler captures the index and count by value, so it does not depend on this picker when
    // it is called.
    auto on_select = [index, count = options_.size()](std::size_t position) {
        return message::SetParameter{index, stepped_sync(position, count)};
    };
    // Centred to the whole unit: a list on a half-unit position would blur
    // its borders over two pixel columns.
    return tk::Column()
        .width(width)
        .padding(tk::Padding(0.0f, 0.0f, 0.0f, std::floor((width - list_width) / 2.0f)))
        .push(tk::PickList<Message>(list_state_, std::move(titles), selected_, on_select)
                  .width(list_width)
                  .padding(padding)
                  .text_size(text_size)
                  .style(QuenmiraStyle::pick_list())
                  .columns(column_starts_, column_width_)
                  .id(id_));
}

std::string lfo_target_picker_id(std::size_t lfo_index) { return "lfo-target-" + std::to_string(lfo_index); }

std::string slot_target_picker_id(std::size_t slot) { return "slot-target-" + std::to_string(slot); }

} // namespace quenmira
