#pragma once
// The editor's state while its window is open: every widget, the routing of
// parameter values to them, and the messages that change the bank. Widgets
// send messages; update applies them (and on every frame polls the bank for
// changes made elsewhere); view builds the whole window's element tree.
// Everything here runs on the editor thread.
#include <array>
#include <bitset>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "gui/expression_view.hpp"
#include "gui/lfo_widgets.hpp"
#include "gui/message.hpp"
#include "gui/midi_channel_picker.hpp"
#include "gui/tuning_control.hpp"
#include "gui/modulation_matrix.hpp"
#include "gui/operator_widgets.hpp"
#include "gui/preset_picker.hpp"
#include "gui/quenmira_knob.hpp"
#include "gui/toolkit/application.hpp"
#include "gui/vertical_rule.hpp"
#include "parameters/parameter_catalogue.hpp"

namespace quenmira {

struct SyncState;
class HostServices;

// The two lines shown beside INFO: a notice and "Build: v0.5.1 (abcdef0)".
std::string version_text();

class EditorApplication final : public toolkit::Application<Message> {
public:
    static constexpr float window_width = 924.0f;
    static constexpr float window_height = 812.0f;

    // Builds every widget from the bank's current preset. The reports to the
    // host go to `host`, else to the state's host services.
    explicit EditorApplication(std::shared_ptr<SyncState> state);
    EditorApplication(std::shared_ptr<SyncState> state, HostServices& host);
    // Ends the gestures still open, as when the window closes during a drag.
    ~EditorApplication() override;
    EditorApplication(const EditorApplication&) = delete;
    EditorApplication& operator=(const EditorApplication&) = delete;

    void update(Message message) override;
    toolkit::Element view() override;
    std::optional<Message> frame_message() override { return message::WindowFrame{}; }
    // A frame that found nothing new for the shown view leaves the view as it is.
    bool frame_changed_view() const override { return frame_changed_view_; }

    // Hands a parameter's value to the widgets that show it; false when none does
    // (an index beyond the catalogue, or a parameter without a widget).
    bool set_value(std::size_t parameter_index, double value);

    bool show_version_text() const { return show_version_text_; }
    EditorView shown_view() const { return shown_view_; }
    const ExpressionView& expression_view() const { return expression_; }
    const QuenmiraKnob& master_volume() const { return master_volume_; }
    const QuenmiraKnob& master_frequency() const { return master_frequency_; }
    const ModulationMatrix& modulation_matrix() const { return modulation_matrix_; }
    const PresetPicker& preset_picker() const { return *preset_picker_; }
    const MidiChannelPicker& midi_channel_picker() const { return midi_channel_picker_; }
    const TuningControl& tuning_control() const { return tuning_control_; }
    const OperatorWidgets& operator_widgets(std::size_t operator_index) const { return operators_[operator_index]; }
    const LfoWidgets& lfo_widgets(std::size_t lfo_index) const { return lfos_[lfo_index]; }
    const VerticalRule& vertical_rule(std::size_t position) const { return rules_[position]; }

private:
    // Which views show a parameter.
    struct ShownIn {
        bool sound = false;
        bool expression = false;
        bool in(EditorView view) const { return view == EditorView::Sound ? sound : expression; }
    };

    // True when something the shown view's widgets show changed.
    bool poll_bank();
    ShownIn route_value(std::size_t parameter_index, double value);
    void remember_envelope_views();
    bool envelope_views_moved() const;
    void apply_parameter(std::size_t parameter_index, double value);
    // The first view's widgets of the parameter.
    bool set_sound_value(std::size_t parameter_index, double value);
    // Whether a drag in one of the widgets is changing the parameter.
    bool is_dragging(std::size_t parameter_index) const;
    // The host's gesture marks: each change a widget makes lies between a begin
    // and an end of its parameter; a drag keeps its gesture open until it ends.
    void report_change(std::size_t parameter_index, double value);
    void end_finished_gestures();
    toolkit::Element header();
    toolkit::Element tab_button();
    toolkit::Element sound_view();
    toolkit::Element bottom_row();
    toolkit::Element master_block();

    std::shared_ptr<SyncState> state_;
    HostServices& host_;
    QuenmiraKnob master_volume_;
    QuenmiraKnob master_frequency_;
    ModulationMatrix modulation_matrix_;
    std::unique_ptr<PresetPicker> preset_picker_;
    MidiChannelPicker midi_channel_picker_;
    TuningControl tuning_control_;
    std::array<OperatorWidgets, 4> operators_;
    std::array<LfoWidgets, 4> lfos_;
    std::array<VerticalRule, 4> rules_;
    ExpressionView expression_;
    EditorView shown_view_ = EditorView::Sound;
    std::array<std::optional<toolkit::Element>, 2> tab_buttons_; // made once, in the sound view and the other
    bool show_version_text_ = false;
    bool frame_changed_view_ = true;
    // Each envelope's (zoom, offset) as the last view showed it (the DIST
    // buttons carry it): a background drag changes it without a message.
    std::array<std::pair<float, float>, 4> viewed_envelope_views_{};
    std::bitset<parameter_count> in_gesture_; // begin sent, end not yet
};

inline constexpr const char* info_button_id = "info";
inline constexpr const char* view_tab_id = "view-tab";
inline constexpr const char* version_text_id = "version-text";
inline constexpr const char* header_id = "header";
inline constexpr const char* master_block_id = "master";

} // namespace quenmira
