/*
 * Applies the widgets' messages to the bank, the host and the widgets, and builds the window's
 * element tree from those widgets. A user's change enters through update and passes by
 * apply_parameter to the widgets, then the host, then the bank. Changes made elsewhere are found
 * by poll_bank on a WindowFrame message and go to the widgets alone, so they are not reported back
 * to the host. Both paths meet in route_value, which keeps the sound and expression views current
 * together. A bit in in_gesture_ marks a begin_edit that still owes its end_edit, settled by
 * report_change, end_finished_gestures or the destructor.
 */
#include "gui/editor_application.hpp"

#include <type_traits>

#include "gui/build_info.hpp"
#include "host_services/host_services.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

namespace tk = toolkit;

namespace {

constexpr tk::Color rule_color{0.8f, 0.8f, 0.8f, 1.0f};
constexpr float rule_width = 28.0f;
// bottom_row starts a rule 42 below the row's top, so it ends at 42 + 224 = 266.
constexpr float rule_height = 224.0f;

VerticalRule make_rule() { return VerticalRule(rule_color, rule_width, rule_height); }

} // namespace

// The revision is cut to seven characters, and substr takes what there is when it is shorter. The
// fallback "unknown" has exactly seven letters and so appears whole.
std::string version_text() {
    // The notice must fit beside INFO in the header's left third.
    return std::string("Four-operator FM synthesizer\n") + "Build: v" + build_version + " (" +
           std::string(build_revision).substr(0, 7) + ")";
}

// The pointer is copied, not moved, into the first argument: the second reads through it, and the
// order in which the two are evaluated is not fixed.
EditorApplication::EditorApplication(std::shared_ptr<SyncState> state) : EditorApplication(state, state->host()) {}

// Members are initialised in the order the class declares them. state_ comes before the widgets
// because they are built from *state_, the parameter itself being empty after the move, and
// tuning_control_ comes before expression_, which is given it. host_ is a plain reference, so the
// host services must outlive this object, whose destructor may still call them.
EditorApplication::EditorApplication(std::shared_ptr<SyncState> state, HostServices& host)
    : state_(std::move(state)),
      host_(host),
      master_volume_(*state_, master_volume_index, "VOLUME", TickMarkKind::min_max_and_default()),
      master_frequency_(*state_, master_frequency_index, "FREQ", TickMarkKind::min_max_and_default()),
      modulation_matrix_(*state_),
      preset_picker_(std::make_unique<PresetPicker>(*state_)),
      midi_channel_picker_(state_->midi_channel()),
      tuning_control_(state_->tuning),
      operators_{OperatorWidgets(*state_, 0), OperatorWidgets(*state_, 1), OperatorWidgets(*state_, 2),
                 OperatorWidgets(*state_, 3)},
      lfos_{LfoWidgets(*state_, 0), LfoWidgets(*state_, 1), LfoWidgets(*state_, 2), LfoWidgets(*state_, 3)},
      rules_{make_rule(), make_rule(), make_rule(), make_rule()},
      expression_(*state_, tuning_control_) {
    // Until the first view() call, envelope_views_moved would otherwise compare the real views
    // with the zeros the array starts with.
    remember_envelope_views();
}

// A drag cut short by closing gets no further frame in which end_finished_gestures could close it,
// so the end marks still owed are sent from here. The widgets are not asked whether they are
// dragging: a set bit is reason enough.
EditorApplication::~EditorApplication() {
    for (std::size_t index = 0; index < in_gesture_.size(); ++index) {
        if (in_gesture_[index]) {
            host_.end_edit(static_cast<int>(index));
        }
    }
}

// The branch is chosen at compile time for each alternative of Message, and an alternative without
// a branch here would be dropped silently. Operator indices are checked before use because they
// index a fixed array.
void EditorApplication::update(Message message) {
    std::visit(
        [this](auto&& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, message::WindowFrame>) {
                // poll_bank stands first because it has work to do on each frame. The comparison
                // of envelope views has no side effects, so skipping it after a found change loses
                // nothing.
                frame_changed_view_ = poll_bank() || envelope_views_moved();
                if (tuning_control_.poll()) {
                    host_.update_display(); // a file chosen in the dialog: the session changed
                }
                tuning_control_.refresh_now_and_then();
                // The call stands left of the || so that it runs even when the poll above has
                // already found a change.
                frame_changed_view_ = tuning_control_.take_shown_changed() || frame_changed_view_;
                end_finished_gestures();
            } else if constexpr (std::is_same_v<M, message::SetParameter>) {
                apply_parameter(m.index, m.value);
            } else if constexpr (std::is_same_v<M, message::SetParameters>) {
                // An envelope handle sends its duration and its level together this way. Each
                // value passes through apply_parameter on its own, so each parameter gets its own
                // gesture with the host.
                for (const auto& [index, value] : m.values) {
                    apply_parameter(index, value);
                }
            } else if constexpr (std::is_same_v<M, message::ToggleVersionText>) {
                show_version_text_ = !show_version_text_;
            } else if constexpr (std::is_same_v<M, message::SelectPreset>) {
                // The widgets follow at the next frame, through the bank's marks;
                // the host reads the new program and its name again.
                if (m.preset_index < PresetBank::preset_count) {
                    // The bank changes before the host is told, so a host that reads the program
                    // back during the call finds the new one.
                    state_->bank.select_preset(m.preset_index);
                    host_.update_display();
                }
            } else if constexpr (std::is_same_v<M, message::SelectMidiChannel>) {
                // Saved with the session but no parameter: the host learns that the
                // session changed, or the user could leave it without saving.
                const MidiChannelSetting channel = MidiChannelSetting::from_byte(m.channel);
                // The raw number is tested as well as the setting made from it, so a number above
                // channel_count changes nothing. Choosing the channel already set is passed over
                // too, and the host hears of no change.
                if (m.channel <= MidiChannelSetting::channel_count && channel != state_->midi_channel()) {
                    state_->set_midi_channel(channel);
                    // Both views have a picker, and poll_bank compares just the first with the
                    // state, so the two must be set together.
                    midi_channel_picker_.show(channel);
                    expression_.midi_channel_picker().show(channel);
                    host_.update_display();
                }
            } else if constexpr (std::is_same_v<M, message::ChooseScale>) {
                tuning_control_.choose();
            } else if constexpr (std::is_same_v<M, message::SelectListedScale>) {
                // An instance setting, as the MIDI channel: the host learns the session changed.
                if (tuning_control_.load_listed(m.index)) {
                    host_.update_display();
                }
            } else if constexpr (std::is_same_v<M, message::ResetTuning>) {
                if (tuning_control_.reset()) {
                    host_.update_display();
                }
            } else if constexpr (std::is_same_v<M, message::SelectView>) {
                shown_view_ = m.view;
            } else if constexpr (std::is_same_v<M, message::ZoomEnvelopeIn>) {
                if (m.operator_index < operators_.size()) {
                    operators_[m.operator_index].envelope().zoom_in();
                }
            } else if constexpr (std::is_same_v<M, message::ZoomEnvelopeOut>) {
                if (m.operator_index < operators_.size()) {
                    operators_[m.operator_index].envelope().zoom_out();
                }
            } else if constexpr (std::is_same_v<M, message::FitEnvelope>) {
                if (m.operator_index < operators_.size()) {
                    operators_[m.operator_index].envelope().fit();
                }
            } else if constexpr (std::is_same_v<M, message::ShareEnvelopeViewport>) {
                // The strip that sent the view gets it back as well. Each envelope limits it to
                // its own longest view, so a strip with shorter stage ranges may show less time
                // than the sender.
                for (OperatorWidgets& strip : operators_) {
                    strip.envelope().set_view(m.zoom, m.offset);
                }
            }
        },
        std::move(message));
}

// Called every frame: two swaps of the change set and one of the flag when
// nothing changed.
bool EditorApplication::poll_bank() {
    // The checks run one after the other without an early return, so a change found by one does
    // not leave the others waiting for a later frame.
    bool changed = false;
    if (state_->bank.take_preset_list_changed()) {
        // The old picker is destroyed here, so a reference taken from preset_picker() must not be
        // kept across frames.
        preset_picker_ = std::make_unique<PresetPicker>(*state_);
        changed = true;
    }
    if (const MidiChannelSetting channel = state_->midi_channel(); channel != midi_channel_picker_.shown()) {
        midi_channel_picker_.show(channel);
        expression_.midi_channel_picker().show(channel);
        changed = true;
    }
    ParameterChanges changes;
    if (state_->bank.take_editor_changes(changes)) {
        // route_value runs for each changed index whichever view is shown, because the hidden
        // view's widgets must follow too. Its result just decides whether the frame counts as
        // changed: a value shown solely in the hidden view updates that view and leaves the flag
        // as it was.
        for (std::size_t index = 0; index < changes.size(); ++index) {
            if (changes[index] && route_value(index, *changes[index]).in(shown_view_)) {
                changed = true;
            }
        }
    }
    return changed;
}

// Runs in the constructor and at the start of view(), so the stored pairs are those of the tree
// built last.
void EditorApplication::remember_envelope_views() {
    for (std::size_t k = 0; k < operators_.size(); ++k) {
        viewed_envelope_views_[k] = {operators_[k].envelope().zoom(), operators_[k].envelope().offset()};
    }
}

bool EditorApplication::envelope_views_moved() const {
    for (std::size_t k = 0; k < operators_.size(); ++k) {
        const Envelope& e = operators_[k].envelope();
        // Comparing floats exactly is right here: the stored pair is a plain copy, so a view that
        // was not touched compares equal.
        if (viewed_envelope_views_[k] != std::pair{e.zoom(), e.offset()}) {
            return true;
        }
    }
    return false;
}

// A gesture: the widgets follow at once, the host hears the value as sent,
// the bank stores it clamped and marks it for the audio side only. The host
// is never told about an index it does not know.
void EditorApplication::apply_parameter(std::size_t parameter_index, double value) {
    // Guards what follows: report_change and is_dragging index a bitset and a table without a
    // check of their own.
    if (parameter_index >= parameter_count) {
        return;
    }
    set_value(parameter_index, value);
    report_change(parameter_index, value);
    state_->bank.set_parameter_from_editor(parameter_index, value);
}

// A change that comes without a drag (a click, a wheel step, a double click)
// is a gesture of its own; a drag's first change opens its gesture and the
// next frame after the drag closes it.
void EditorApplication::report_change(std::size_t parameter_index, double value) {
    HostServices& host = host_;
    const int index = static_cast<int>(parameter_index);
    // A click sends begin, automate and end within one call. A drag with three changes sends one
    // begin, three automates and one end: the bit keeps the later changes from opening a second
    // gesture, and the end waits until is_dragging turns false.
    if (!in_gesture_[parameter_index]) {
        host.begin_edit(index);
        in_gesture_[parameter_index] = true;
    }
    host.automate(index, static_cast<float>(value));
    if (!is_dragging(parameter_index)) {
        host.end_edit(index);
        in_gesture_[parameter_index] = false;
    }
}

// The end of a drag is found by comparing the open bits with what the widgets say now. The early
// return spares frames without a gesture the walk over the whole catalogue.
void EditorApplication::end_finished_gestures() {
    if (in_gesture_.none()) {
        return;
    }
    for (std::size_t index = 0; index < in_gesture_.size(); ++index) {
        if (in_gesture_[index] && !is_dragging(index)) {
            host_.end_edit(static_cast<int>(index));
            in_gesture_[index] = false;
        }
    }
}

// parameter_index must be below parameter_count, since the table lookup is unchecked. The
// expression view is asked first whatever the group, and for a Slot parameter that question
// settles the answer.
bool EditorApplication::is_dragging(std::size_t parameter_index) const {
    if (expression_.is_dragging(parameter_index)) {
        return true;
    }
    const ParameterAddress address = parameter_addresses[parameter_index];
    switch (address.group) {
    case ParameterAddress::Group::Master:
        if (parameter_index == master_volume_index)
            return master_volume_.is_dragging();
        return parameter_index == master_frequency_index && master_frequency_.is_dragging();
    case ParameterAddress::Group::Operator:
        // An operator's parameter may have its widget in the strip or in the modulation matrix, so
        // both are asked.
        return operators_[address.block].is_dragging(parameter_index) ||
               modulation_matrix_.is_dragging(parameter_index);
    case ParameterAddress::Group::Lfo: return lfos_[address.block].is_dragging(parameter_index);
    case ParameterAddress::Group::Slot: return false; // the second view's alone
    }
    return false;
}

bool EditorApplication::set_value(std::size_t parameter_index, double value) {
    const ShownIn shown = route_value(parameter_index, value);
    return shown.sound || shown.expression;
}

// Both views' widgets follow every change, so either is up to date when shown.
EditorApplication::ShownIn EditorApplication::route_value(std::size_t parameter_index, double value) {
    if (parameter_index >= parameter_count) {
        return {};
    }
    // The two views are served by separate calls, not joined by ||, so neither misses a value
    // because the other took it.
    const bool in_expression = expression_.set_value(parameter_index, value);
    return {set_sound_value(parameter_index, value), in_expression};
}

// Relies on the range check in route_value, as the table lookup has none. The result says whether
// a widget of the sound view took the value.
bool EditorApplication::set_sound_value(std::size_t parameter_index, double value) {
    const ParameterAddress address = parameter_addresses[parameter_index];
    switch (address.group) {
    case ParameterAddress::Group::Master:
        if (parameter_index == master_volume_index) {
            master_volume_.set_value(value);
            return true;
        }
        if (parameter_index == master_frequency_index) {
            master_frequency_.set_value(value);
            return true;
        }
        return false;
    case ParameterAddress::Group::Operator: {
        // The strip's answer is stored first and the matrix call stands left of the ||, so both
        // receive the value even when one of them has taken it.
        const bool in_strip = operators_[address.block].set_value(parameter_index, value);
        return modulation_matrix_.set_value(parameter_index, value) || in_strip;
    }
    case ParameterAddress::Group::Lfo: return lfos_[address.block].set_value(parameter_index, value);
    case ParameterAddress::Group::Slot: return false;
    }
    return false;
}

// The widgets hold the state and this arranges them, so a rebuild shows whatever they hold at that
// moment. Above either view, the spaces and the header take 14 + 56 + 14 = 84 of the height.
tk::Element EditorApplication::view() {
    remember_envelope_views();
    tk::Column content;
    content.align_items(tk::Alignment::Start)
        .push(tk::Space::with_height(14.0f))
        .push(header())
        .push(tk::Space::with_height(14.0f));
    if (shown_view_ == EditorView::Expression) {
        content.push(expression_.view());
    } else {
        content.push(sound_view());
    }
    return tk::Container(std::move(content));
}

tk::Element EditorApplication::sound_view() {
    tk::Column content;
    content.align_items(tk::Alignment::Start);
    // The fourth operator at the top, the first at the bottom.
    for (std::size_t k = operators_.size(); k-- > 0;) {
        // k is unsigned, so the loop tests it before the decrement: the body sees 3, 2, 1, 0 and
        // the loop ends without using a wrapped index.
        content.push(operators_[k].view());
        content.push(tk::Space::with_height(k > 0 ? 28.0f : 14.0f));
    }
    content.push(bottom_row());
    return content;
}

// One button that names the other view; it stands left of the preset list,
// 14 before its caption.
tk::Element EditorApplication::tab_button() {
    // Caption and target depend on the shown view alone, so two buttons suffice. Slot 0 is made
    // while the sound view is shown and leads to the expression view; slot 1 leads back. The
    // caller gets a copy, and the kept element serves the next build.
    const bool sound = shown_view_ == EditorView::Sound;
    std::optional<tk::Element>& button = tab_buttons_[sound ? 0 : 1];
    if (!button) {
        button = tk::Button<Message>(std::string(sound ? "EXPRESSION" : "SOUND"))
                     .padding(5.0f)
                     .on_press(message::SelectView{sound ? EditorView::Expression : EditorView::Sound})
                     .id(view_tab_id);
    }
    return *button;
}

tk::Element EditorApplication::header() {
    // The hidden text stays in the tree and is drawn transparent, so toggling it does not shift
    // the layout.
    const tk::Color version_color = show_version_text_ ? tk::Color::black() : tk::Color::transparent();
    tk::Element left = tk::Column()
                           .width(tk::Length::fill())
                           .push(tk::Container(tk::Row()
                                                   .align_items(tk::Alignment::Center)
                                                   .push(tk::Button<Message>(std::string("INFO"))
                                                             .padding(5.0f)
                                                             .on_press(message::ToggleVersionText{})
                                                             .id(info_button_id))
                                                   .push(tk::Space::with_width(14.0f))
                                                   .push(tk::Text(version_text())
                                                             .size(14.0f)
                                                             .color(version_color)
                                                             .align_y(tk::Alignment::Center)
                                                             .id(version_text_id)))
                                     .padding(14.0f)
                                     .height(56.0f)
                                     .center_y());
    // Left, middle and right each ask to fill the row, which keeps the title centred although the
    // side columns hold different things.
    tk::Element middle =
        tk::Container(tk::Text("Quenmira").face(tk::FontFace::Bold).size(35.0f)).width(tk::Length::fill()).center_x();
    tk::Element right = tk::Column()
                            .width(tk::Length::fill())
                            .align_items(tk::Alignment::End)
                            .push(tk::Space::with_height(14.0f))
                            .push(tk::Row()
                                      .push(tab_button())
                                      .push(tk::Space::with_width(14.0f))
                                      .push(preset_picker_->view())
                                      .push(tk::Space::with_width(14.0f)));
    return tk::Row()
        .height(56.0f)
        .align_items(tk::Alignment::Center)
        .id(header_id)
        .push(std::move(left))
        .push(std::move(middle))
        .push(std::move(right));
}

tk::Element EditorApplication::bottom_row() {
    tk::Row row;
    row.align_items(tk::Alignment::Start).push(tk::Space::with_width(14.0f));
    for (std::size_t j = 0; j < lfos_.size(); ++j) {
        row.push(lfos_[j].view());
        // A rule follows each LFO, the fourth included, where it sets the LFOs off from the master
        // block.
        row.push(tk::Column().push(tk::Space::with_height(42.0f)).push(rules_[j].view()));
    }
    row.push(master_block());
    return row;
}

tk::Element EditorApplication::master_block() {
    return tk::Column()
        .width(112.0f)
        .align_items(tk::Alignment::Start)
        .id(master_block_id)
        .push(tk::Row().push(
            tk::Container(tk::Text("Master").face(tk::FontFace::Bold).size(21.0f).size(112.0f, 28.0f).center())
                .size(112.0f, 28.0f)
                .center_x()
                .center_y()))
        .push(tk::Space::with_height(14.0f))
        .push(tk::Row().push(master_volume_.view()).push(master_frequency_.view()))
        // The picker (24 high) in the middle of the 42 between knobs and matrix.
        .push(tk::Container(midi_channel_picker_.view()).height(42.0f).center_y())
        .push(tk::Row().push(modulation_matrix_.view()));
}

} // namespace quenmira
