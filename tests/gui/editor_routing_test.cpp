// The routing of parameter values to widgets: every catalogue index reaches
// exactly the widgets that show it, in either view, and nothing else.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "editor_fixture.hpp"
#include "parameters/parameter_catalogue.hpp"

namespace quenmira::testing {
namespace {

using Snapshot = std::map<std::string, double>;

// Each channel gets its own entry with a dot before its letter. changed_widgets cuts at that dot,
// so a changed colour counts as one widget however many channels moved.
void add_color(Snapshot& s, const std::string& key, toolkit::Color c) {
    s[key + ".r"] = c.r;
    s[key + ".g"] = c.g;
    s[key + ".b"] = c.b;
    s[key + ".a"] = c.a;
}

// The key comes from the knob's own parameter index, not from its place in the panel, so a knob
// bound to the wrong parameter shows up under the wrong name.
void add_knob(Snapshot& s, const QuenmiraKnob& knob) {
    s["knob " + std::to_string(knob.parameter_index())] = knob.position();
}

// Everything the widgets show that a parameter value can change.
Snapshot snapshot(const EditorApplication& app) {
    Snapshot s;
    add_knob(s, app.master_volume());
    add_knob(s, app.master_frequency());
    for (std::size_t k = 0; k < 4; ++k) {
        const OperatorWidgets& op = app.operator_widgets(k);
        const std::string o = "op" + std::to_string(k) + " ";
        for (const QuenmiraKnob* knob : {&op.volume(), &op.panning(), &op.modulation_index(), &op.feedback(),
                                         &op.frequency_ratio(), &op.frequency_free(), &op.frequency_fine()}) {
            add_knob(s, *knob);
        }
        // The additive knob can be absent, and then the operator simply has no entry for it.
        if (op.additive()) {
            add_knob(s, *op.additive());
        }
        // A picker without a selection is recorded as 9, which keeps that state apart from a
        // selected position 0.
        s[o + "wave"] = static_cast<double>(op.wave_type().selected_position().value_or(9));
        const EnvelopeValues env = op.envelope().values();
        s[o + "attack time"] = env.attack_duration;
        s[o + "attack level"] = env.attack_end_value;
        s[o + "decay time"] = env.decay_duration;
        s[o + "decay level"] = env.decay_end_value;
        s[o + "release time"] = env.release_duration;
        s[o + "attack range"] = env.attack_range;
        s[o + "decay range"] = env.decay_range;
        s[o + "release range"] = env.release_range;
        const OperatorExpressionWidgets& touch = app.expression_view().operator_widgets(k);
        for (const QuenmiraKnob* knob : {&touch.velocity(), &touch.break_key(), &touch.scale_low(),
                                         &touch.scale_high(), &touch.rate_scale()}) {
            add_knob(s, *knob);
        }
        s[o + "curve"] = static_cast<double>(touch.velocity_curve().selected_position().value_or(9));
        s[o + "attack range picker"] = static_cast<double>(touch.attack_range().selected_position().value_or(9));
        s[o + "decay range picker"] = static_cast<double>(touch.decay_range().selected_position().value_or(9));
        s[o + "release range picker"] = static_cast<double>(touch.release_range().selected_position().value_or(9));
        // The lines carry no value of their own; their colour is what shows a change of volume or
        // additive share.
        add_color(s, o + "matrix additive", app.modulation_matrix().additive_line(k).stroke.color);
        // The first operator has no modulation line to ask for, which expected_widgets mirrors for
        // block 0.
        if (k > 0) {
            add_color(s, o + "matrix modulation", app.modulation_matrix().modulation_line(k).stroke.color);
        }
    }
    s["matrix op3 target"] = static_cast<double>(app.modulation_matrix().operator_3_target());
    s["matrix op4 target"] = static_cast<double>(app.modulation_matrix().operator_4_target());
    for (std::size_t j = 0; j < 4; ++j) {
        const LfoWidgets& lfo = app.lfo_widgets(j);
        const std::string l = "lfo" + std::to_string(j) + " ";
        s[l + "target"] = static_cast<double>(lfo.target().selected());
        s[l + "bpm sync"] = static_cast<double>(lfo.bpm_sync().selected_position().value_or(9));
        s[l + "mode"] = static_cast<double>(lfo.mode().selected_position().value_or(9));
        for (const QuenmiraKnob* knob :
             {&lfo.shape(), &lfo.frequency_ratio(), &lfo.frequency_free(), &lfo.amount()}) {
            add_knob(s, *knob);
        }
    }
    const ExpressionView& expression = app.expression_view();
    add_knob(s, expression.velocity_to_volume());
    add_knob(s, expression.bend_range());
    for (std::size_t j = 0; j < 4; ++j) {
        const LfoExpressionWidgets& lfo = expression.lfo_widgets(j);
        s["lfo" + std::to_string(j) + " polarity"] =
            static_cast<double>(lfo.polarity().selected_position().value_or(9));
        add_knob(s, lfo.delay());
    }
    for (std::size_t slot = 0; slot < modulation_slot_count; ++slot) {
        const ModulationSlotWidgets& row = expression.slot(slot);
        s["slot" + std::to_string(slot) + " source"] = static_cast<double>(row.source().selected());
        s["slot" + std::to_string(slot) + " target"] = static_cast<double>(row.target().selected());
        add_knob(s, row.amount());
    }
    return s;
}

// Compares two snapshots of the same set of widgets and returns the names of those that differ.
// Only keys in before are visited, and at() throws if after lacks one of them.
std::set<std::string> changed_widgets(const Snapshot& before, const Snapshot& after) {
    std::set<std::string> changed;
    for (const auto& [key, value] : before) {
        if (after.at(key) != value) {
            std::string widget = key;
            // "op1 matrix additive.r" becomes "op1 matrix additive", and the set merges the
            // entries of the other channels into it. Names without a dot stay whole.
            if (const auto dot = widget.rfind('.'); dot != std::string::npos) {
                widget.erase(dot);
            }
            changed.insert(widget);
        }
    }
    return changed;
}

// A value far from `old` that the parameter shows differently: the far end,
// but for a slot's source the last source there is (the positions above it
// are kept free for later sources and read as Off).
double other_value(std::size_t index, double old) {
    // The address tells which group and row an index belongs to. For ordinary rows the result is
    // the end farther from old: 0.4 gives 1.0 and 0.9 gives 0.0, while exactly 0.5 goes to 1.0.
    const ParameterAddress a = parameter_addresses[index];
    if (a.group == ParameterAddress::Group::Slot && a.slot_row() == SlotRow::Source) {
        return old > 0.5 ? 0.0 : ModulationSourceValue(ModulationSource::Random).to_sync();
    }
    return old > 0.5 ? 0.0 : 1.0;
}

// What each index must change, written out from the panel tables.
std::set<std::string> expected_widgets(std::size_t index) {
    // Knob names use the catalogue index, and the other names use the block number counted from 0.
    // Both must match the keys made in snapshot letter for letter.
    const std::string knob = "knob " + std::to_string(index);
    const ParameterAddress a = parameter_addresses[index];
    if (a.group == ParameterAddress::Group::Master) {
        return {knob};
    }
    if (a.group == ParameterAddress::Group::Slot) {
        const std::string slot = "slot" + std::to_string(a.block) + " ";
        // Each row returns from its case. A row added to the enum needs a case here too, or
        // control would run on to the LFO names at the end.
        switch (a.slot_row()) {
        case SlotRow::Source: return {slot + "source"};
        case SlotRow::Target: return {slot + "target"};
        case SlotRow::Amount: return {knob};
        }
    }
    const std::string o = "op" + std::to_string(a.block) + " ";
    if (a.group == ParameterAddress::Group::Operator) {
        switch (a.operator_row()) {
        // Both values also colour the matrix, so they reach more than their knob: for block 0 the
        // additive line, for the later blocks the modulation line as well.
        case OperatorRow::Volume:
        case OperatorRow::Additive:
            return a.block == 0 ? std::set<std::string>{knob, o + "matrix additive"}
                                : std::set<std::string>{knob, o + "matrix additive", o + "matrix modulation"};
        case OperatorRow::WaveType: return {o + "wave"};
        // Blocks count from 0 while the matrix names count from 1: block 2 gives "matrix op3
        // target".
        case OperatorRow::ModulationTarget: return {"matrix op" + std::to_string(a.block + 1) + " target"};
        case OperatorRow::AttackDuration: return {o + "attack time"};
        case OperatorRow::AttackVolume: return {o + "attack level"};
        case OperatorRow::DecayDuration: return {o + "decay time"};
        case OperatorRow::DecayVolume: return {o + "decay level"};
        case OperatorRow::ReleaseDuration: return {o + "release time"};
        case OperatorRow::VelocityCurve: return {o + "curve"};
        // A stage's range is picked in the second view and lengthens the first view's drawing.
        case OperatorRow::AttackRange: return {o + "attack range", o + "attack range picker"};
        case OperatorRow::DecayRange: return {o + "decay range", o + "decay range picker"};
        case OperatorRow::ReleaseRange: return {o + "release range", o + "release range picker"};
        default: return {knob}; // pan, mod index, feedback, ratio, free, fine, touch and keyboard knobs
        }
    }
    const std::string l = "lfo" + std::to_string(a.block) + " ";
    switch (a.lfo_row()) {
    case LfoRow::Target: return {l + "target"};
    case LfoRow::BpmSync: return {l + "bpm sync"};
    case LfoRow::Mode: return {l + "mode"};
    case LfoRow::Polarity: return {l + "polarity"};
    default: return {knob};
    }
}

TEST_F(EditorTest, EveryParameterReachesExactlyItsWidgets) {
    // Audible operators with a share of additive output, so that the matrix's
    // lines react to volume and additive changes.
    for (std::size_t k = 0; k < 4; ++k) {
        state->bank.set_parameter_from_host(*operator_parameter_index(k, OperatorRow::Volume), 0.4);
        // An operator without an additive parameter yields an empty optional and keeps just its
        // volume.
        if (const auto additive = operator_parameter_index(k, OperatorRow::Additive)) {
            state->bank.set_parameter_from_host(*additive, 0.25);
        }
    }
    // Made after the writes above, so that its widgets open on them and the first snapshot already
    // holds coloured lines.
    EditorApplication editor(state);
    const Snapshot initial = snapshot(editor);
    for (std::size_t index = 0; index < parameter_count; ++index) {
        const double old_value = stored(index);
        const double new_value = other_value(index, old_value);
        // Goes directly to the routing, without a message or a frame, so what changes is due to
        // this index alone.
        editor.set_value(index, new_value);
        // Comparing whole sets catches both directions: a widget that should have moved but did
        // not, and one that moved without belonging to the index.
        EXPECT_EQ(changed_widgets(initial, snapshot(editor)), expected_widgets(index)) << "index " << index;
        editor.set_value(index, old_value);
        // Each round is measured against the same first snapshot, so a widget that does not return
        // would spoil all later rounds; the test stops here instead.
        ASSERT_EQ(snapshot(editor), initial) << "index " << index;
    }
}

// A host moving the parameters added after the first 87 while the editor is
// open: the second view follows at the next frame, and nothing is reported
// back to the host.
TEST_F(EditorTest, TheParametersAfterTheFirst87FollowTheHostInTheSecondView) {
    app->update(message::SelectView{EditorView::Expression});
    // Uses up the change made by switching views, so that the later frame_changed_view can be true
    // only because of the host's writes.
    app->update(message::WindowFrame{});
    const Snapshot initial = snapshot(*app);
    for (std::size_t index = first_parameter_count; index < parameter_count; ++index) {
        state->set_parameter(index, static_cast<float>(other_value(index, stored(index))));
    }
    app->update(message::WindowFrame{});
    EXPECT_TRUE(app->frame_changed_view());
    const std::set<std::string> changed = changed_widgets(initial, snapshot(*app));
    // All indices were moved together, so their widgets are looked for one by one in the combined
    // set. Widgets beyond the expected ones are left to the test above.
    for (std::size_t index = first_parameter_count; index < parameter_count; ++index) {
        for (const std::string& widget : expected_widgets(index)) {
            EXPECT_EQ(changed.count(widget), 1u) << widget;
        }
    }
    EXPECT_TRUE(host.automations().empty()) << "nothing is reported back to the host";
}

// While the sound view is shown, a change only the other view shows leaves
// the view as it is (the other view's widgets still follow, for when it is
// shown); one the sound view shows too, a stage range lengthening the
// envelope, is drawn.
TEST_F(EditorTest, AChangeTheShownViewDoesNotShowLeavesItAsItIs) {
    app->update(message::WindowFrame{});
    const std::size_t amount = slot_parameter_index(3, SlotRow::Amount);
    state->set_parameter(amount, 0.9);
    state->set_parameter(lfo_parameter_index(1, LfoRow::Delay), 0.4);
    app->update(message::WindowFrame{});
    EXPECT_FALSE(app->frame_changed_view());
    // The hidden view was updated although no new tree was built, so switching to it later shows
    // the right value.
    EXPECT_EQ(app->expression_view().slot(3).amount().position(), 0.9f);
    state->set_parameter(*operator_parameter_index(2, OperatorRow::ReleaseRange), 1.0);
    app->update(message::WindowFrame{});
    EXPECT_TRUE(app->frame_changed_view());
    // The picked position is converted on its way to the envelope: a parameter value of 1.0
    // arrives there as a range of 10.
    EXPECT_EQ(app->operator_widgets(2).envelope().values().release_range, 10.0f);
}

TEST_F(EditorTest, IndicesBeyondTheCatalogueReachNoWidget) {
    const Snapshot initial = snapshot(*app);
    // The first index past the end, then one still inside the last 64-bit word of the change sets,
    // then one well beyond it.
    for (std::size_t index : {parameter_count, std::size_t{191}, std::size_t{1000}}) {
        app->set_value(index, 1.0);
    }
    EXPECT_EQ(snapshot(*app), initial);
}

// Indices 33 and 48 set the targets of operators 3 and 4, which the modulation matrix shows.
TEST_F(EditorTest, NoOperatorStripShowsTheModOutParameters) {
    for (std::size_t k = 0; k < 4; ++k) {
        OperatorWidgets strip(*state, k);
        // False tells the caller that the strip did not take the value. Each strip is built alone
        // on the state, so the answer does not depend on the editor around it.
        EXPECT_FALSE(strip.set_value(33, 0.0));
        EXPECT_FALSE(strip.set_value(48, 0.0));
    }
}

} // namespace
} // namespace quenmira::testing
