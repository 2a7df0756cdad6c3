/*
 * Lays out one modulation slot as a table row and passes parameter updates to the widget that
 * shows them. Each of the two lists and the knob knows its own parameter index, and set_value
 * compares the incoming index with them in turn, so the owner can offer an update to a row and
 * learn from the answer whether it belonged there.
 */
#include "gui/modulation_slot_widgets.hpp"

#include "parameters/parameter_catalogue.hpp"

namespace quenmira {

namespace tk = toolkit;

namespace {

constexpr tk::Color arrow_color = tk::Color::gray(0.3f);
// The catalogue's default: 0 %, the slot does nothing.

} // namespace

tk::Element SlotArrow::view() { return tk::Canvas(*this, width, height); }

// A shaft across the middle and a filled head at the right, on pixel centres.
void SlotArrow::draw(tk::Frame& frame, tk::Rectangle) const {
    // With a height of 14 the middle is 7.5. The shaft runs from x 5 to 19 and the head from 18 to
    // 24, overlapping by one unit so that no gap shows.
    const float middle = std::floor(height / 2.0f) + 0.5f;
    frame.stroke(tk::Path::line({5.0f, middle}, {width - 9.0f, middle}), {arrow_color, 1.0f});
    tk::Path head;
    head.move_to({width - 10.0f, middle - 4.0f}).line_to({width - 4.0f, middle}).line_to({width - 10.0f, middle + 4.0f});
    head.close();
    frame.fill(head, arrow_color);
}

ModulationSlotWidgets::ModulationSlotWidgets(const SyncState& state, std::size_t slot)
    : slot_(slot),
      source_(state, slot),
      target_(state, LfoTargetPicker::ForSlot{slot}),
      amount_(state, slot_parameter_index(slot, SlotRow::Amount), "AMOUNT", TickMarkKind::min_max_and_default()) {}

bool ModulationSlotWidgets::set_value(std::size_t parameter_index, double value) {
    if (parameter_index == source_.parameter_index()) {
        source_.set_value(value);
    } else if (parameter_index == target_.parameter_index()) {
        target_.set_value(value);
    } else if (parameter_index == amount_.parameter_index()) {
        amount_.set_value(value);
    } else {
        return false;
    }
    return true;
}

bool ModulationSlotWidgets::is_dragging(std::size_t parameter_index) const {
    // Only the knob can be dragged; the indices of the two lists always give false.
    return parameter_index == amount_.parameter_index() && amount_.is_dragging();
}

tk::Element ModulationSlotWidgets::view() {
    return tk::Row()
        .height(row_height)
        .align_items(tk::Alignment::Center)
        .id(modulation_slot_id(slot_))
        .push(tk::Text(std::to_string(slot_ + 1))
                  .face(tk::FontFace::Bold)
                  .size(number_width, 14.0f)
                  .align_x(tk::Alignment::Center))
        .push(tk::Space::with_width(7.0f))
        .push(source_.view())
        .push(arrow_.view())
        .push(target_.view())
        .push(tk::Space::with_width(14.0f))
        .push(amount_.inline_view());
}

// The id uses the zero-based slot, while the row displays slot + 1: the row marked 1 is "slot-0".
std::string modulation_slot_id(std::size_t slot) { return "slot-" + std::to_string(slot); }

} // namespace quenmira
