/*
 * Groups the widgets of one LFO and passes parameter updates to the one that shows them. The
 * target list and the two pairs are compared by index one at a time, while the four knobs share a
 * lookup that also serves the drag query. Each widget takes its parameter index from the catalogue
 * at construction, so the routing holds no index table of its own.
 */
#include "gui/lfo_widgets.hpp"

#include <utility>

#include <string>

#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

namespace tk = toolkit;

namespace {

// One mark per shape.
TickMarkKind shape_tick_marks() { return TickMarkKind::custom({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}); }

} // namespace

LfoWidgets::LfoWidgets(const SyncState& state, std::size_t lfo_index)
    : index_(lfo_index),
      target_(state, lfo_index),
      shape_(state, lfo_parameter_index(lfo_index, LfoRow::Shape), "SHAPE", shape_tick_marks()),
      mode_(state, lfo_parameter_index(lfo_index, LfoRow::Mode), "MODE",
            {LfoModeValue(LfoMode::Forever), LfoModeValue(LfoMode::Once)}),
      bpm_sync_(state, lfo_parameter_index(lfo_index, LfoRow::BpmSync), "BPM SYNC",
                {LfoBpmSyncValue(true), LfoBpmSyncValue(false)}),
      frequency_ratio_(state, lfo_parameter_index(lfo_index, LfoRow::FrequencyRatio), "RATIO",
                       TickMarkKind::min_max_and_default()),
      frequency_free_(state, lfo_parameter_index(lfo_index, LfoRow::FrequencyFree), "FREE",
                      TickMarkKind::min_max_and_default()),
      amount_(state, lfo_parameter_index(lfo_index, LfoRow::Amount), "AMOUNT", TickMarkKind::min_max_and_default()) {}

// Exactly one widget takes an accepted update. The pickers are tried first, and the knob lookup
// comes last because its null result is what marks a parameter as foreign to this block.
bool LfoWidgets::set_value(std::size_t parameter_index, double value) {
    if (parameter_index == target_.parameter_index()) {
        target_.set_value(value);
    } else if (parameter_index == mode_.parameter_index()) {
        mode_.set_value(value);
    } else if (parameter_index == bpm_sync_.parameter_index()) {
        bpm_sync_.set_value(value);
    } else if (QuenmiraKnob* knob = knob_for(parameter_index)) {
        knob->set_value(value);
    } else {
        return false;
    }
    return true;
}

bool LfoWidgets::is_dragging(std::size_t parameter_index) const {
    // The target list and the two pairs are not knobs, so asking about their parameters gives
    // false, just as for a parameter of another LFO.
    const QuenmiraKnob* knob = knob_for(parameter_index);
    return knob != nullptr && knob->is_dragging();
}

const QuenmiraKnob* LfoWidgets::knob_for(std::size_t parameter_index) const {
    // A new knob has to be added to this list as well; otherwise it would receive no updates and
    // never be reported as dragged.
    for (const QuenmiraKnob* knob : {&shape_, &frequency_ratio_, &frequency_free_, &amount_}) {
        if (knob->parameter_index() == parameter_index) {
            return knob;
        }
    }
    return nullptr;
}

QuenmiraKnob* LfoWidgets::knob_for(std::size_t parameter_index) {
    // as_const selects the const overload; without it this function would call itself forever.
    // Casting the const away again is valid because the knob is a member of this object, which is
    // not const here.
    return const_cast<QuenmiraKnob*>(std::as_const(*this).knob_for(parameter_index));
}

tk::Element LfoWidgets::view() {
    return tk::Column()
        .align_items(tk::Alignment::Start)
        .id("lfo-" + std::to_string(index_))
        .push(tk::Row().push(tk::Text("LFO " + std::to_string(index_ + 1))
                                 .face(tk::FontFace::Bold)
                                 .size(21.0f)
                                 .size(width, 28.0f)
                                 .center()))
        .push(tk::Space::with_height(14.0f))
        .push(tk::Row().push(target_.view()))
        .push(tk::Space::with_height(14.0f))
        .push(tk::Row().push(bpm_sync_.view()).push(frequency_ratio_.view()).push(frequency_free_.view()))
        .push(tk::Space::with_height(14.0f))
        .push(tk::Row().push(mode_.view()).push(shape_.view()).push(amount_.view()));
}

} // namespace quenmira
