#include "gui/lfo_target_picker.hpp"

#include <cmath>

#include "gui/quenmira_style.hpp"
#include "gui/text_case.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "parameters/parameter_tables.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

namespace tk = toolkit;

namespace {

// Sync value of one step of an n-entry list: the step is the reciprocal of
// n - 1, taken as the exact constant for each list length.
constexpr double step_for_count(std::size_t count) {
    switch (count) {
    case 33: return 1.0 / 32.0;
    case 37: return 1.0 / 36.0;
    case 41: return 1.0 / 40.0;
    default: return 1.0 / 44.0;
    }
}

} // namespace

LfoTargetPicker::LfoTargetPicker(const SyncState& state, std::size_t lfo_index)
    : lfo_index_(lfo_index),
      parameter_index_(lfo_parameter_index(lfo_index, LfoRow::Target)) {
    const std::size_t count = lfo_target_count(lfo_index);
    options_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        options_.push_back({lfo_target_list[i].target, to_upper_ascii(lfo_target_list[i].text)});
    }
    set_value(state.bank.current_preset().parameters[parameter_index_].value.get());
}

std::size_t LfoTargetPicker::position_for(double sync_value) const {
    return stepped_position(sync_value, options_.size());
}

double LfoTargetPicker::sync_value_for(std::size_t position) const {
    return static_cast<double>(position) * step_for_count(options_.size());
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
    const double step = step_for_count(options_.size());
    auto on_select = [index, step](std::size_t position) {
        return message::SetParameter{index, static_cast<double>(position) * step};
    };
    // Centred to the whole unit: a list on a half-unit position would blur
    // its borders over two pixel columns.
    return tk::Column()
        .width(width)
        .padding(tk::Padding(0.0f, 0.0f, 0.0f, std::floor((width - list_width) / 2.0f)))
        .push(tk::PickList<Message>(list_state_, std::move(titles), selected_, on_select)
                  .width(list_width)
                  .padding(5.0f)
                  .text_size(14.0f)
                  .style(QuenmiraStyle::pick_list())
                  .id(lfo_target_picker_id(lfo_index_)));
}

std::string lfo_target_picker_id(std::size_t lfo_index) { return "lfo-target-" + std::to_string(lfo_index); }

} // namespace quenmira
