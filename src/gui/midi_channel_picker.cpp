/*
 * Builds the labelled channel list and caches it until the shown setting changes. Picking an entry
 * only emits a message; the selected entry moves when the new setting comes back through show,
 * which drops the cached element so that view builds it again.
 */
#include "gui/midi_channel_picker.hpp"

#include "gui/quenmira_style.hpp"

#include <string>
#include <vector>

namespace quenmira {

namespace tk = toolkit;

void MidiChannelPicker::show(MidiChannelSetting setting) {
    // An unchanged setting keeps the cached element.
    if (setting != shown_) {
        shown_ = setting;
        element_.invalidate();
    }
}

tk::Element MidiChannelPicker::view() {
    return element_.get([this] {
        // Position 0 is omni, position n channel n.
        std::vector<std::string> titles;
        // The bound is inclusive for the extra omni entry, so a position equals the setting's
        // number and on_select needs no offset.
        for (std::uint8_t n = 0; n <= MidiChannelSetting::channel_count; ++n) {
            titles.push_back(MidiChannelSetting::from_byte(n).text());
        }
        auto on_select = [](std::size_t position) {
            return message::SelectMidiChannel{static_cast<std::uint8_t>(position)};
        };
        return tk::Element(
            tk::Row()
                .align_items(tk::Alignment::Center)
                .push(tk::Text("MIDI").face(tk::FontFace::Bold).align_x(tk::Alignment::Center))
                .push(tk::Space::with_width(7.0f))
                .push(tk::PickList<Message>(list_state_, std::move(titles), shown_.number(), on_select)
                          .width(list_width)
                          .padding(5.0f)
                          .text_size(14.0f)
                          .style(QuenmiraStyle::pick_list())
                          .id(midi_channel_picker_id)));
    });
}

} // namespace quenmira
