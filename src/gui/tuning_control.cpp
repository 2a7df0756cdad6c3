/*
 * Turns button presses and frame ticks into loads and resets of the shared tuning, and keeps one
 * line of text telling the outcome. description_ holds the tuning's last known description, while
 * shown_ may instead hold a complaint. Changes of the line go through show(), which flags them for
 * take_shown_changed() and invalidates the element that view() builds.
 */
#include "gui/tuning_control.hpp"

#include "gui/quenmira_style.hpp"
#include "preset_bank/utf8.hpp"

#include <utility>

namespace quenmira {

namespace tk = toolkit;

TuningControl::TuningControl(TuningExchange& tuning, std::filesystem::path dialog_program,
                             std::filesystem::path scales_folder)
    : tuning_(tuning),
      chooser_(std::move(dialog_program)),
      scales_folder_(std::move(scales_folder)) {
    refresh();
    shown_changed_ = false; // the first view shows it
}

void TuningControl::show(std::string line) {
    if (line != shown_) {
        shown_ = std::move(line);
        shown_changed_ = true;
        element_.invalidate();
    }
}

void TuningControl::refresh() {
    std::string description = tuning_.description();
    // Compared with description_, not with shown_, so the reason a file was refused stays on
    // screen until the tuning's description really changes.
    if (description != description_) {
        description_ = description;
        show(std::move(description));
    }
}

void TuningControl::refresh_now_and_then() {
    constexpr int frames_between_refreshes = 33; // of 15 ms
    // The counter starts at zero, so the first call refreshes at once and then every 33rd does,
    // about 495 ms apart.
    if (--frames_to_refresh_ <= 0) {
        frames_to_refresh_ = frames_between_refreshes;
        refresh();
    }
}

void TuningControl::choose() {
    switch (chooser_.start(scales_folder_)) {
    case ScaleChooser::State::Unavailable:
        // Once this finds a scale, view() puts the list in place of the LOAD button.
        listed_ = scales_in(scales_folder_);
        show(listed_.empty() ? "no file dialog (zenity) and no .scl file in " + scales_folder_.string()
                             : description_);
        // Needed besides show(), which does nothing when the line is already description_,
        // although the list has just changed.
        element_.invalidate();
        break;
    case ScaleChooser::State::Failed: show("the file dialog failed"); break;
    default: break;
    }
}

bool TuningControl::poll() {
    // The chooser is polled only while its dialog runs; in any other state a frame costs just this
    // test.
    if (chooser_.state() != ScaleChooser::State::Running) {
        return false;
    }
    switch (chooser_.poll()) {
    case ScaleChooser::State::Chosen: return load(chooser_.chosen());
    case ScaleChooser::State::Failed: show("the file dialog failed"); return false;
    default: return false;
    }
}

bool TuningControl::load_listed(std::size_t index) {
    // The index arrives in a message, so it is checked first: with three scales listed, index 3
    // loads nothing and returns false.
    return index < listed_.size() && load(listed_[index]);
}

bool TuningControl::load(const std::filesystem::path& scale) {
    std::string reason;
    if (!tuning_.load_files(scale, {}, reason)) {
        show(reason); // the tuning that plays stays
        return false;
    }
    // Remembered here so that the next refresh() finds no difference. Any file that loads returns
    // true, even one with the same description as before.
    description_ = tuning_.description();
    show(description_);
    return true;
}

bool TuningControl::reset() {
    // Asked before the reset, which would otherwise hide whether anything changed. The line is
    // renewed either way, so pressing 12-TET also clears a complaint.
    const bool changed = !tuning_.is_equal_temperament();
    tuning_.reset();
    description_ = tuning_.description();
    show(description_);
    return changed;
}

namespace {

// Long description lines end in an ellipsis so they keep to the spot's width.
std::string fitted(const std::string& line, std::size_t characters) {
    // The length is counted in bytes. With a limit of 30, a plain line of 30 letters passes whole
    // and one of 31 is truncated with a limit of 29, leaving a place for the ellipsis. The limit
    // must be at least 1, as the subtraction is unsigned.
    if (line.size() <= characters) {
        return line;
    }
    return std::string(utf8_truncate(line, characters - 1)) + "\u2026";
}

} // namespace

tk::Element TuningControl::view() {
    return element_.get([this] {
        tk::Row buttons;
        buttons.align_items(tk::Alignment::Center);
        if (listed_.empty()) {
            buttons.push(tk::Button<Message>(std::string("LOAD"))
                             .padding(5.0f)
                             .on_press(message::ChooseScale{})
                             .id(tuning_load_button_id));
        } else {
            // Names keep the order of listed_, so the position picked is the index load_listed()
            // expects.
            std::vector<std::string> names;
            for (const std::filesystem::path& scale : listed_) {
                names.push_back(scale.stem().string());
            }
            // No entry is passed as selected, so the list goes on reading LOAD like the button it
            // replaces.
            buttons.push(tk::PickList<Message>(list_state_, std::move(names), std::nullopt,
                                               [](std::size_t i) { return message::SelectListedScale{i}; })
                             .placeholder("LOAD")
                             .width(list_width)
                             .padding(5.0f)
                             .text_size(14.0f)
                             .style(QuenmiraStyle::pick_list())
                             .id(tuning_list_id));
        }
        buttons.push(tk::Space::with_width(7.0f))
            .push(tk::Button<Message>(std::string("12-TET"))
                      .padding(5.0f)
                      .on_press(message::ResetTuning{})
                      .id(tuning_reset_button_id));
        return tk::Element(tk::Column()
                               .align_items(tk::Alignment::Start)
                               .push(std::move(buttons))
                               .push(tk::Space::with_height(7.0f))
                               .push(tk::Text(fitted(shown_, shown_characters)).size(13.0f).id(tuning_line_id)));
    });
}

} // namespace quenmira
