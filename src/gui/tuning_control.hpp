#pragma once
// The editor's tuning control: LOAD and 12-TET over what plays (the scale's
// description line, or why the last file was refused). LOAD opens Debian's zenity
// file dialog as a process of its own, polled from the frame timer so the editor
// never waits for it; where zenity is not installed, LOAD is a list of the .scl
// files in ~/.local/share/quenmira/tunings/. An instance setting like the MIDI
// channel: every change is a change of the session for the host.
#include "gui/message.hpp"
#include "gui/toolkit/cached_element.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/toolkit/pick_list_state.hpp"
#include "tuning/scale_chooser.hpp"
#include "tuning/tuning_exchange.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quenmira {

class TuningControl {
public:
    static constexpr float list_width = 120.0f;
    static constexpr std::size_t shown_characters = 30; // of the line, at 13 px in the spot's 224
    // `dialog_program`: the file dialog; empty finds zenity on PATH.
    explicit TuningControl(TuningExchange& tuning, std::filesystem::path dialog_program = {},
                           std::filesystem::path scales_folder = user_tunings_folder());
    TuningControl(const TuningControl&) = delete;
    TuningControl& operator=(const TuningControl&) = delete;

    toolkit::Element view();

    // LOAD pressed: opens the dialog, or where there is none lists the folder's scales.
    void choose();
    // Each frame: a file chosen in the dialog is loaded. True when the tuning changed.
    bool poll();
    // Each frame: whether the line shown changed since the last call (a file
    // refused changes the line and not the tuning).
    bool take_shown_changed() { return std::exchange(shown_changed_, false); }
    // An entry of the list chosen. True when the tuning changed.
    bool load_listed(std::size_t index);
    // 12-TET pressed. True when the tuning changed.
    bool reset();
    // Shows what plays now, where a bank load or a tuning message changed it.
    void refresh();
    // Each frame: refresh() twice a second (it takes the tuning's lock).
    void refresh_now_and_then();

    // The line shown: what plays, or why a file was refused.
    const std::string& shown() const { return shown_; }
    bool listing() const { return !listed_.empty(); }
    bool dialog_open() const { return chooser_.state() == ScaleChooser::State::Running; }

private:
    bool load(const std::filesystem::path& scale);
    void show(std::string line);

    TuningExchange& tuning_;
    ScaleChooser chooser_;
    std::filesystem::path scales_folder_;
    std::vector<std::filesystem::path> listed_; // the folder's scales, without a dialog
    std::string description_;                   // of the tuning shown
    std::string shown_;
    bool shown_changed_ = false;
    int frames_to_refresh_ = 0;
    toolkit::PickListState list_state_;
    toolkit::CachedElement element_;
};

inline constexpr const char* tuning_load_button_id = "tuning-load";
inline constexpr const char* tuning_list_id = "tuning-list";
inline constexpr const char* tuning_reset_button_id = "tuning-12-tet";
inline constexpr const char* tuning_line_id = "tuning-line";

} // namespace quenmira
