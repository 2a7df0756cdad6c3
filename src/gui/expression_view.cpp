/*
 * Lays out the view with the operator strips, playing controls, tuning, modulation slots and LFOs,
 * and passes parameter traffic to their widgets. Incoming values and drag queries take the same
 * path: the address table gives a group and a block, and the block picks the widget from its
 * array. The element tree is put together from the widgets on each call of view(), except for two
 * caption rows, which are built once and kept.
 */
#include "gui/expression_view.hpp"

#include <string>
#include <utility>

#include "gui/lfo_target_picker.hpp"
#include "gui/modulation_source_picker.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

namespace tk = toolkit;

namespace {

constexpr tk::Color rule_color{0.8f, 0.8f, 0.8f, 1.0f};
constexpr float rule_width = 28.0f;
constexpr float gap = 14.0f;
// Four strips 84 high, 14 apart, below their captions.
constexpr float caption_height = 28.0f;
// 28 + 4 * 84 + 3 * 14 = 406. The upper rule gets this height, so it has to agree with what
// operator_section() stacks up.
constexpr float operator_section_height = caption_height + 4 * OperatorExpressionWidgets::height + 3 * gap;
constexpr float slots_panel_height = 280.0f;
constexpr tk::Color spot_border = tk::Color::gray(0.8f);

// A caption over a group of widgets, centred across its width.
tk::Element caption(const char* text, float width) {
    return tk::Text(text).face(tk::FontFace::Bold).size(width, caption_height).center();
}

// A block title as the first view has them ("Master", "LFO 1").
tk::Element block_title(const char* text, float width) {
    return tk::Text(text).face(tk::FontFace::Bold).size(21.0f).size(width, 28.0f).align_y(tk::Alignment::Center);
}

} // namespace

// A widget's position in its array equals the block number it is built with. set_value() and
// is_dragging() index the arrays by address.block, so a different order here would send values to
// the wrong widget.
ExpressionView::ExpressionView(const SyncState& state, TuningControl& tuning)
    : operators_{OperatorExpressionWidgets(state, 0), OperatorExpressionWidgets(state, 1),
                 OperatorExpressionWidgets(state, 2), OperatorExpressionWidgets(state, 3)},
      slots_{ModulationSlotWidgets(state, 0), ModulationSlotWidgets(state, 1), ModulationSlotWidgets(state, 2),
             ModulationSlotWidgets(state, 3), ModulationSlotWidgets(state, 4), ModulationSlotWidgets(state, 5)},
      lfos_{LfoExpressionWidgets(state, 0), LfoExpressionWidgets(state, 1), LfoExpressionWidgets(state, 2),
            LfoExpressionWidgets(state, 3)},
      velocity_to_volume_(state, master_parameter_index(MasterRow::VelocityToVolume), "VELOCITY",
                          TickMarkKind::min_max()),
      bend_range_(state, master_parameter_index(MasterRow::BendRange), "BEND", TickMarkKind::min_max_and_default()),
      midi_channel_picker_(state.midi_channel()),
      upper_rule_(rule_color, rule_width, operator_section_height),
      lower_rule_(rule_color, rule_width, slots_panel_height),
      tuning_(tuning) {}

// Answers whether a widget of this view took the value. False covers an index past the last
// parameter, a master parameter without a knob here, and a block whose widgets turn the index
// down.
bool ExpressionView::set_value(std::size_t parameter_index, double value) {
    // This has to come before the table lookup, which would otherwise read past the end.
    if (parameter_index >= parameter_count) {
        return false;
    }
    const ParameterAddress address = parameter_addresses[parameter_index];
    switch (address.group) {
    case ParameterAddress::Group::Master:
        // Master parameters have no array to index, so each knob is compared by its own parameter
        // index.
        for (QuenmiraKnob* knob : {&velocity_to_volume_, &bend_range_}) {
            if (knob->parameter_index() == parameter_index) {
                knob->set_value(value);
                return true;
            }
        }
        return false;
    case ParameterAddress::Group::Operator: return operators_[address.block].set_value(parameter_index, value);
    case ParameterAddress::Group::Lfo: return lfos_[address.block].set_value(parameter_index, value);
    case ParameterAddress::Group::Slot: return slots_[address.block].set_value(parameter_index, value);
    }
    return false;
}

// Finds the widget as set_value() does, but changes nothing.
bool ExpressionView::is_dragging(std::size_t parameter_index) const {
    if (parameter_index >= parameter_count) {
        return false;
    }
    const ParameterAddress address = parameter_addresses[parameter_index];
    switch (address.group) {
    case ParameterAddress::Group::Master:
        // Both the index and the drag state must match, so dragging one knob doesn't report the
        // other as dragged.
        return (parameter_index == velocity_to_volume_.parameter_index() && velocity_to_volume_.is_dragging()) ||
               (parameter_index == bend_range_.parameter_index() && bend_range_.is_dragging());
    case ParameterAddress::Group::Operator: return operators_[address.block].is_dragging(parameter_index);
    case ParameterAddress::Group::Lfo: return lfos_[address.block].is_dragging(parameter_index);
    case ParameterAddress::Group::Slot: return slots_[address.block].is_dragging(parameter_index);
    }
    return false;
}

// Operators and the playing controls above; the slots and the LFOs below, as
// the LFOs stand below the operators in the first view.
tk::Element ExpressionView::view() {
    // Start alignment puts the rule's top level with the captions of the operator section, whose
    // full height it was given in the constructor.
    tk::Row upper;
    upper.align_items(tk::Alignment::Start)
        .push(operator_section())
        .push(tk::Space::with_width(gap))
        .push(upper_rule_.view())
        .push(tk::Column().push(playing_block()).push(tk::Space::with_height(28.0f)).push(tuning_block()));
    tk::Row lower;
    // The rule stands one gap lower than the slots panel beside it, and its height is a fixed
    // constant, not derived from the slots.
    lower.align_items(tk::Alignment::Start)
        .push(tk::Space::with_width(gap))
        .push(slots_panel())
        .push(tk::Column().push(tk::Space::with_height(gap)).push(lower_rule_.view()))
        .push(lfo_row());
    return tk::Column()
        .align_items(tk::Alignment::Start)
        .id(expression_view_id)
        .push(std::move(upper))
        .push(tk::Space::with_height(gap))
        .push(std::move(lower));
}

tk::Element ExpressionView::operator_section() {
    using W = OperatorExpressionWidgets;
    // The captions depend on nothing but constants, so the row is built on the first call and
    // pushed again on later ones. The spaces repeat the number and divider widths of the strips,
    // which keeps each caption over its own group.
    if (!captions_) {
        captions_ = tk::Row()
                        .push(tk::Space::with_width(W::number_width))
                        .push(caption("TOUCH", W::touch_width))
                        .push(tk::Space::with_width(W::divider_width))
                        .push(caption("KEYBOARD SCALING", W::keyboard_width))
                        .push(tk::Space::with_width(W::divider_width))
                        .push(caption("STAGE RANGE", W::ranges_width));
    }
    tk::Column column;
    column.align_items(tk::Alignment::Start).push(*captions_);
    // The fourth operator at the top, as in the first view.
    for (std::size_t k = operators_.size(); k-- > 0;) {
        column.push(operators_[k].view());
        // No gap follows the last strip, operator 0. That leaves three gaps, the number
        // operator_section_height counts on.
        if (k > 0) {
            column.push(tk::Space::with_height(gap));
        }
    }
    return column;
}

// The title takes the width of the tuning spot, as the one in tuning_block() does, so the two
// blocks stacked in view() have headings of equal width.
tk::Element ExpressionView::playing_block() {
    return tk::Column()
        .align_items(tk::Alignment::Start)
        .id(playing_block_id)
        .push(block_title("Playing", tuning_spot.width))
        .push(tk::Space::with_height(gap))
        .push(tk::Row().push(velocity_to_volume_.view()).push(bend_range_.view()))
        .push(tk::Space::with_height(gap))
        .push(midi_channel_picker_.view());
}

// The caption, and the tuning control in its framed spot.
tk::Element ExpressionView::tuning_block() {
    tk::ContainerStyle spot;
    spot.border_width = 1.0f;
    spot.border_color = spot_border;
    // The frame takes its size from tuning_spot and not from the control inside it.
    return tk::Column()
        .align_items(tk::Alignment::Start)
        .push(block_title("Tuning", tuning_spot.width))
        .push(tk::Space::with_height(gap))
        .push(tk::Container(tuning_.view())
                  .size(tuning_spot.width, tuning_spot.height)
                  .padding(7.0f)
                  .style(spot)
                  .id(tuning_spot_id));
}

tk::Element ExpressionView::slots_panel() {
    using S = ModulationSlotWidgets;
    // Built once, like the operator captions. The column widths are the constants of the pickers,
    // the arrow and the knob, so the captions follow a change to those; the 7 and the gap are set
    // here and must be kept in step by hand.
    if (!slot_captions_) {
        const float before_source = S::number_width + 7.0f;
        slot_captions_ = tk::Row()
                             .push(tk::Space::with_width(before_source))
                             .push(caption("SOURCE", ModulationSourcePicker::list_width))
                             .push(tk::Space::with_width(SlotArrow::width))
                             .push(caption("TARGET", LfoTargetPicker::width))
                             .push(tk::Space::with_width(gap))
                             .push(caption("AMOUNT", QuenmiraKnob::diameter));
    }
    tk::Column column;
    column.align_items(tk::Alignment::Start)
        .id("slots")
        .push(block_title("Modulation", 168.0f))
        .push(*slot_captions_);
    // Slots run downwards from index 0 with no space added between them, unlike the operator
    // strips.
    for (ModulationSlotWidgets& slot : slots_) {
        column.push(slot.view());
    }
    return column;
}

tk::Element ExpressionView::lfo_row() {
    tk::Row row;
    // Taken by reference, so the elements come from the widgets this object holds and not from
    // temporary copies.
    for (LfoExpressionWidgets& lfo : lfos_) {
        row.push(lfo.view());
    }
    return row;
}

} // namespace quenmira
