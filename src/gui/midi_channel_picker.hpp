#pragma once
// The drop-down list of the MIDI channel the instance hears: "Omni" (every
// channel) or "1" to "16". An instance setting rather than a parameter: it is
// not automated, and a change is reported to the host as a change of the session.
#include "gui/message.hpp"
#include "gui/toolkit/cached_element.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/toolkit/pick_list_state.hpp"
#include "preset_bank/instance_settings.hpp"

namespace quenmira {

class MidiChannelPicker {
public:
    static constexpr float list_width = 70.0f;

    explicit MidiChannelPicker(MidiChannelSetting shown) : shown_(shown) {}
    MidiChannelPicker(const MidiChannelPicker&) = delete;
    MidiChannelPicker& operator=(const MidiChannelPicker&) = delete;

    // "MIDI", 7 blank and the list in a row, 112 wide with the list.
    toolkit::Element view();

    MidiChannelSetting shown() const { return shown_; }
    // The setting changed elsewhere (a bank loaded): the list shows it.
    void show(MidiChannelSetting setting);

private:
    toolkit::PickListState list_state_;
    MidiChannelSetting shown_;
    toolkit::CachedElement element_;
};

inline constexpr const char* midi_channel_picker_id = "midi-channel-picker";

} // namespace quenmira
