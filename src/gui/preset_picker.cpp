#include "gui/preset_picker.hpp"

#include "gui/quenmira_style.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

namespace tk = toolkit;

PresetPicker::PresetPicker(const SyncState& state) : selected_(state.bank.current_index()) {
    options_.reserve(PresetBank::preset_count);
    for (std::size_t i = 0; i < PresetBank::preset_count; ++i) {
        options_.push_back({i, state.bank.preset(i).name.load().str()});
    }
}

tk::Element PresetPicker::view() {
    return element_.get([this] { return build_view(); });
}

tk::Element PresetPicker::build_view() {
    std::vector<std::string> titles;
    titles.reserve(options_.size());
    for (const PresetOption& option : options_) {
        titles.push_back(option.title);
    }
    // Options are in bank order, so an option's position is its preset index.
    auto on_select = [](std::size_t position) { return message::SelectPreset{position}; };
    // The caption, the gap and the 165-wide list (about 227 units) do not fit
    // the 168 units the header sets aside for them; the column takes the
    // row's width so that the list keeps its full width inside the window.
    return tk::Column()
        .align_items(tk::Alignment::Center)
        .push(tk::Row()
                  .align_items(tk::Alignment::Center)
                  .push(tk::Text("PRESET").face(tk::FontFace::Bold).align_x(tk::Alignment::Center))
                  .push(tk::Space::with_width(7.0f))
                  .push(tk::PickList<Message>(list_state_, std::move(titles), selected_, on_select)
                            .width(list_width)
                            .padding(5.0f)
                            .text_size(14.0f)
                            .style(QuenmiraStyle::pick_list())
                            .id(preset_picker_id)));
}

} // namespace quenmira
