/*
 * Builds one LFO's polarity pair and delay knob and routes parameter updates to them. Both widgets
 * are bound to their catalogue index at construction, and updates are matched against that index,
 * so an owner can offer any update to each block in turn and stop at the one that answers true.
 */
#include "gui/lfo_expression_widgets.hpp"

#include <string>

#include "parameters/parameter_catalogue.hpp"

namespace quenmira {

namespace tk = toolkit;

namespace {

// ONE-WAY needs more than a knob's width.
constexpr float polarity_width = 70.0f;

} // namespace

LfoExpressionWidgets::LfoExpressionWidgets(const SyncState& state, std::size_t lfo_index)
    : index_(lfo_index),
      polarity_(state, lfo_parameter_index(lfo_index, LfoRow::Polarity), "POLARITY",
                {LfoPolarityValue(LfoPolarity::OneWay), LfoPolarityValue(LfoPolarity::Bipolar)}, polarity_width),
      delay_(state, lfo_parameter_index(lfo_index, LfoRow::Delay), "DELAY", TickMarkKind::min_max()) {}

bool LfoExpressionWidgets::set_value(std::size_t parameter_index, double value) {
    if (parameter_index == polarity_.parameter_index()) {
        polarity_.set_value(value);
    } else if (parameter_index == delay_.parameter_index()) {
        delay_.set_value(value);
    } else {
        return false;
    }
    return true;
}

bool LfoExpressionWidgets::is_dragging(std::size_t parameter_index) const {
    // Only the delay knob can be dragged; for the polarity pair the answer is false, as for a
    // parameter that is not shown here.
    return parameter_index == delay_.parameter_index() && delay_.is_dragging();
}

tk::Element LfoExpressionWidgets::view() {
    return tk::Column()
        .width(width)
        .align_items(tk::Alignment::Center)
        .id("lfo-expression-" + std::to_string(index_))
        .push(tk::Text("LFO " + std::to_string(index_ + 1)).face(tk::FontFace::Bold).size(21.0f).size(width, 28.0f).center())
        .push(tk::Space::with_height(14.0f))
        .push(polarity_.view())
        .push(tk::Space::with_height(14.0f))
        .push(delay_.view());
}

} // namespace quenmira
