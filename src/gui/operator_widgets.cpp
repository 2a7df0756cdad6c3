/*
 * Builds one operator's main strip and routes parameter updates to its knobs, wave picker and
 * envelope editor. knob_for is the shared lookup: set_value and is_dragging both ask it first and
 * turn to the other widgets when it finds nothing. view puts the strip together from the widgets'
 * current elements and from fixed parts made on the first call. The envelope's buttons are cached
 * separately, because one of them carries the envelope's zoom and offset. Presses leave as
 * messages that name the operator or carry that view; nothing is changed here directly.
 */
#include "gui/operator_widgets.hpp"

#include <utility>

#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

namespace tk = toolkit;

namespace {

// For rows that the catalogue has for the operator, since the optional is dereferenced unchecked.
// Additive can be absent, so the constructor tests that one itself.
std::size_t index_of(std::size_t operator_index, OperatorRow row) {
    return *operator_parameter_index(operator_index, row);
}

// A 14-wide rule line across the strip's 84-unit height.
tk::Element divider() { return tk::Container(tk::Rule::vertical(14.0f)).height(OperatorWidgets::height); }

// The message is fixed when the button is made, so a button whose message holds changing data must
// be built again.
tk::Element bold_button(const char* label, Message message, std::string id) {
    return tk::Button<Message>(tk::Element(tk::Text(label).face(tk::FontFace::Bold)))
        .padding(5.0f)
        .on_press(std::move(message))
        .id(std::move(id));
}

tk::Element plain_button(const char* label, Message message, std::string id) {
    return tk::Button<Message>(std::string(label)).padding(5.0f).on_press(std::move(message)).id(std::move(id));
}

} // namespace

OperatorWidgets::OperatorWidgets(const SyncState& state, std::size_t operator_index)
    : index_(operator_index),
      volume_(state, index_of(operator_index, OperatorRow::Volume), "VOLUME", TickMarkKind::min_max_and_default()),
      panning_(state, index_of(operator_index, OperatorRow::Panning), "PAN", TickMarkKind::min_max_and_default()),
      wave_type_(state, index_of(operator_index, OperatorRow::WaveType), "WAVE",
                 {OperatorWaveTypeValue(WaveType::Sine), OperatorWaveTypeValue(WaveType::Noise)}),
      modulation_index_(state, index_of(operator_index, OperatorRow::ModulationIndex), "MOD",
                        TickMarkKind::min_max_and_default()),
      feedback_(state, index_of(operator_index, OperatorRow::Feedback), "FEEDBACK",
                TickMarkKind::min_max_and_default()),
      frequency_ratio_(state, index_of(operator_index, OperatorRow::FrequencyRatio), "RATIO",
                       TickMarkKind::min_max_and_default()),
      frequency_free_(state, index_of(operator_index, OperatorRow::FrequencyFree), "FREE",
                      TickMarkKind::min_max_and_default()),
      frequency_fine_(state, index_of(operator_index, OperatorRow::FrequencyFine), "FINE",
                      TickMarkKind::min_max_and_default()),
      envelope_(state, operator_index) {
    // The knob exists only where the catalogue has an additive row for this operator. It is built
    // in place because a QuenmiraKnob can't be copied.
    if (const auto additive = operator_parameter_index(operator_index, OperatorRow::Additive)) {
        additive_.emplace(state, *additive, "ADDITIVE", TickMarkKind::min_max());
    }
}

// Finds the knob that shows a parameter, the additive one included if present. Null means no knob
// does; the wave picker and the envelope are not searched, so callers must still ask those.
const QuenmiraKnob* OperatorWidgets::knob_for(std::size_t parameter_index) const {
    for (const QuenmiraKnob* knob : {&volume_, &panning_, &modulation_index_, &feedback_, &frequency_ratio_,
                                     &frequency_free_, &frequency_fine_}) {
        if (knob->parameter_index() == parameter_index) {
            return knob;
        }
    }
    if (additive_ && additive_->parameter_index() == parameter_index) {
        return &*additive_;
    }
    return nullptr;
}

QuenmiraKnob* OperatorWidgets::knob_for(std::size_t parameter_index) {
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting const away is sound because this overload runs only on a non-const object.
    return const_cast<QuenmiraKnob*>(std::as_const(*this).knob_for(parameter_index));
}

bool OperatorWidgets::is_dragging(std::size_t parameter_index) const {
    const QuenmiraKnob* knob = knob_for(parameter_index);
    // The envelope is asked whenever no knob with this index is being dragged, so its handles
    // count as well. The wave picker has no drag state and is left out.
    return (knob != nullptr && knob->is_dragging()) || envelope_.is_dragging(parameter_index);
}

bool OperatorWidgets::set_value(std::size_t parameter_index, double value) {
    if (QuenmiraKnob* knob = knob_for(parameter_index)) {
        knob->set_value(value);
        return true;
    }
    if (parameter_index == wave_type_.parameter_index()) {
        wave_type_.set_value(value);
        return true;
    }
    // What neither a knob nor the wave picker shows is left to the envelope, whose answer becomes
    // the strip's.
    return envelope_.set_value(parameter_index, value);
}

tk::Element OperatorWidgets::view() {
    const std::size_t k = index_;
    // What never changes is made once: the number, the dividers (one element
    // shown three times), the blank where operator 0 has no additive knob.
    if (!number_) {
        // The number shown counts from 1, while ids and messages use k, which counts from 0.
        number_ = tk::Container(tk::Text(std::to_string(k + 1)).face(tk::FontFace::Bold).size(28.0f))
                      .size(56.0f, height)
                      .center_x()
                      .center_y();
        divider_ = divider();
        // As wide as a knob, so the columns to the right line up with those of strips that have
        // the additive knob.
        no_additive_ = tk::Space::with_width(QuenmiraKnob::width);
    }
    return tk::Row()
        .align_items(tk::Alignment::Start)
        .id(operator_strip_id(k))
        .push(*number_)
        .push(wave_type_.view())
        .push(volume_.view())
        .push(panning_.view())
        .push(additive_ ? additive_->view() : *no_additive_)
        .push(*divider_)
        .push(modulation_index_.view())
        .push(feedback_.view())
        .push(*divider_)
        .push(frequency_ratio_.view())
        .push(frequency_free_.view())
        .push(frequency_fine_.view())
        .push(*divider_)
        .push(tk::Column().push(envelope_.view()))
        .push(view_buttons());
}

// DIST carries the envelope's view, so the buttons are made again when it changes.
tk::Element OperatorWidgets::view_buttons() {
    const std::size_t k = index_;
    const std::pair view{envelope_.zoom(), envelope_.offset()};
    // The optional is tested first because view_buttons_for_ starts as a pair of zeros, which says
    // nothing until buttons have been made. After that the pair is compared exactly, so the
    // smallest zoom or offset change rebuilds them.
    if (view_buttons_ && view_buttons_for_ == view) {
        return *view_buttons_;
    }
    // Stored together with the buttons below, so the key always describes the cached element.
    view_buttons_for_ = view;
    // The zoom and FIT messages carry only k, which stays the same for the strip's life. DIST
    // holds a copy of zoom and offset taken now, so a press sends the view these buttons were
    // built for.
    view_buttons_ =
        tk::Column()
            .width(42.0f)
            .align_items(tk::Alignment::End)
            .push(tk::Row()
                      .push(bold_button("\u2212", message::ZoomEnvelopeOut{k}, envelope_button_id(k, "out")))
                      .push(tk::Space::with_width(3.0f))
                      .push(bold_button("+", message::ZoomEnvelopeIn{k}, envelope_button_id(k, "in"))))
            .push(tk::Space::with_height(4.0f))
            .push(tk::Row().push(plain_button("FIT", message::FitEnvelope{k}, envelope_button_id(k, "fit"))))
            .push(tk::Space::with_height(4.0f))
            .push(tk::Row().push(plain_button("DIST", message::ShareEnvelopeViewport{view.first, view.second},
                                              envelope_button_id(k, "dist"))));
    return *view_buttons_;
}

std::string operator_strip_id(std::size_t operator_index) { return "operator-" + std::to_string(operator_index); }

// Operator 2 with "fit" gives "envelope-2-fit".
std::string envelope_button_id(std::size_t operator_index, const char* button) {
    return "envelope-" + std::to_string(operator_index) + "-" + button;
}

} // namespace quenmira
