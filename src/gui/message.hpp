#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace quenmira {

// Everything a widget or the window asks the editor application to do. The
// variant's index is the message's tag, so the order below is fixed.
namespace message {

// One firing of the window's 15 ms frame timer: poll the bank for changes.
struct WindowFrame {
    friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// A widget moved one parameter to a new sync value (0.0-1.0; values outside
// are passed on to the host as they are and clamped when stored).
struct SetParameter {
    std::size_t index = 0;
    double value = 0.0;
    friend bool operator==(const SetParameter&, const SetParameter&) = default;
};

// Several parameters changed by one gesture, applied in list order.
struct SetParameters {
    std::vector<std::pair<std::size_t, double>> values;
    friend bool operator==(const SetParameters&, const SetParameters&) = default;
};

// The header's INFO button: show or hide the version text.
struct ToggleVersionText {
    friend bool operator==(const ToggleVersionText&, const ToggleVersionText&) = default;
};

// The preset picker chose a preset (0-127; anything else is ignored).
struct SelectPreset {
    std::size_t preset_index = 0;
    friend bool operator==(const SelectPreset&, const SelectPreset&) = default;
};

// The MIDI channel picker chose what the instance hears: 0 every channel
// (omni), 1-16 that channel; anything else is ignored.
struct SelectMidiChannel {
    std::uint8_t channel = 0;
    friend bool operator==(const SelectMidiChannel&, const SelectMidiChannel&) = default;
};

// Envelope view buttons of one operator strip (operator 0-3).
struct ZoomEnvelopeIn {
    std::size_t operator_index = 0;
    friend bool operator==(const ZoomEnvelopeIn&, const ZoomEnvelopeIn&) = default;
};

struct ZoomEnvelopeOut {
    std::size_t operator_index = 0;
    friend bool operator==(const ZoomEnvelopeOut&, const ZoomEnvelopeOut&) = default;
};

struct FitEnvelope {
    std::size_t operator_index = 0;
    friend bool operator==(const FitEnvelope&, const FitEnvelope&) = default;
};

// A strip's DIST button: give all four envelopes this view.
struct ShareEnvelopeViewport {
    float zoom = 1.0f;
    float offset = 0.0f;
    friend bool operator==(const ShareEnvelopeViewport&, const ShareEnvelopeViewport&) = default;
};

// The tuning control: LOAD (the file dialog, or the list where there is none),
// an entry of that list, and 12-TET.
struct ChooseScale {
    friend bool operator==(const ChooseScale&, const ChooseScale&) = default;
};

struct SelectListedScale {
    std::size_t index = 0;
    friend bool operator==(const SelectListedScale&, const SelectListedScale&) = default;
};

struct ResetTuning {
    friend bool operator==(const ResetTuning&, const ResetTuning&) = default;
};

// The two views of the editor: the sound (operators, LFOs, master) and the
// player's expression (touch, keyboard, modulation slots, playing controls).
enum class EditorView : std::uint8_t { Sound, Expression };

// The header's tab button: show the other view.
struct SelectView {
    EditorView view = EditorView::Sound;
    friend bool operator==(const SelectView&, const SelectView&) = default;
};

} // namespace message

using EditorView = message::EditorView;

using Message = std::variant<message::WindowFrame, message::SetParameter, message::SetParameters,
                             message::ToggleVersionText, message::SelectPreset, message::ZoomEnvelopeIn,
                             message::ZoomEnvelopeOut, message::FitEnvelope, message::ShareEnvelopeViewport,
                             message::SelectMidiChannel, message::SelectView, message::ChooseScale,
                             message::SelectListedScale, message::ResetTuning>;

} // namespace quenmira
