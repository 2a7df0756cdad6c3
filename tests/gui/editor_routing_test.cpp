// The routing of parameter values to widgets: every catalogue index reaches
// exactly the widgets that show it, and nothing else; the touch and keyboard
// parameters have no widget yet and reach none.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "editor_fixture.hpp"
#include "parameters/parameter_catalogue.hpp"

namespace quenmira::testing {
namespace {

using Snapshot = std::map<std::string, double>;

void add_color(Snapshot& s, const std::string& key, toolkit::Color c) {
    s[key + ".r"] = c.r;
    s[key + ".g"] = c.g;
    s[key + ".b"] = c.b;
    s[key + ".a"] = c.a;
}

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
        if (op.additive()) {
            add_knob(s, *op.additive());
        }
        s[o + "wave"] = static_cast<double>(op.wave_type().selected_position().value_or(9));
        const EnvelopeValues env = op.envelope().values();
        s[o + "attack time"] = env.attack_duration;
        s[o + "attack level"] = env.attack_end_value;
        s[o + "decay time"] = env.decay_duration;
        s[o + "decay level"] = env.decay_end_value;
        s[o + "release time"] = env.release_duration;
        add_color(s, o + "matrix additive", app.modulation_matrix().additive_line(k).stroke.color);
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
    return s;
}

std::set<std::string> changed_widgets(const Snapshot& before, const Snapshot& after) {
    std::set<std::string> changed;
    for (const auto& [key, value] : before) {
        if (after.at(key) != value) {
            std::string widget = key;
            if (const auto dot = widget.rfind('.'); dot != std::string::npos) {
                widget.erase(dot);
            }
            changed.insert(widget);
        }
    }
    return changed;
}

// The parameters no widget shows: the touch and keyboard rows after the first 87, the
// modulation slots and the LFOs' polarity and delay.
bool has_no_widget(std::size_t index) {
    const ParameterAddress a = parameter_addresses[index];
    switch (a.group) {
    case ParameterAddress::Group::Master:
        return a.master_row() == MasterRow::VelocityToVolume || a.master_row() == MasterRow::BendRange;
    case ParameterAddress::Group::Operator:
        switch (a.operator_row()) {
        case OperatorRow::VelocitySensitivity:
        case OperatorRow::VelocityCurve:
        case OperatorRow::BreakKey:
        case OperatorRow::LevelScalingLow:
        case OperatorRow::LevelScalingHigh:
        case OperatorRow::RateScaling:
        case OperatorRow::AttackRange:
        case OperatorRow::DecayRange:
        case OperatorRow::ReleaseRange: return true;
        default: return false;
        }
    case ParameterAddress::Group::Lfo: return a.lfo_row() == LfoRow::Polarity || a.lfo_row() == LfoRow::Delay;
    case ParameterAddress::Group::Slot: return true;
    }
    return false;
}

// What each index must change, written out from the panel tables.
std::set<std::string> expected_widgets(std::size_t index) {
    if (has_no_widget(index)) {
        return {};
    }
    const std::string knob = "knob " + std::to_string(index);
    if (index < 2) {
        return {knob};
    }
    const ParameterAddress a = parameter_addresses[index];
    const std::string o = "op" + std::to_string(a.block) + " ";
    if (a.group == ParameterAddress::Group::Operator) {
        switch (a.operator_row()) {
        case OperatorRow::Volume:
        case OperatorRow::Additive:
            return a.block == 0 ? std::set<std::string>{knob, o + "matrix additive"}
                                : std::set<std::string>{knob, o + "matrix additive", o + "matrix modulation"};
        case OperatorRow::WaveType: return {o + "wave"};
        case OperatorRow::ModulationTarget: return {"matrix op" + std::to_string(a.block + 1) + " target"};
        case OperatorRow::AttackDuration: return {o + "attack time"};
        case OperatorRow::AttackVolume: return {o + "attack level"};
        case OperatorRow::DecayDuration: return {o + "decay time"};
        case OperatorRow::DecayVolume: return {o + "decay level"};
        case OperatorRow::ReleaseDuration: return {o + "release time"};
        default: return {knob}; // pan, mod index, feedback, ratio, free, fine
        }
    }
    const std::string l = "lfo" + std::to_string(a.block) + " ";
    switch (a.lfo_row()) {
    case LfoRow::Target: return {l + "target"};
    case LfoRow::BpmSync: return {l + "bpm sync"};
    case LfoRow::Mode: return {l + "mode"};
    default: return {knob};
    }
}

TEST_F(EditorTest, EveryParameterReachesExactlyItsWidgets) {
    // Audible operators with a share of additive output, so that the matrix's
    // lines react to volume and additive changes.
    for (std::size_t k = 0; k < 4; ++k) {
        state->bank.set_parameter_from_host(*operator_parameter_index(k, OperatorRow::Volume), 0.4);
        if (const auto additive = operator_parameter_index(k, OperatorRow::Additive)) {
            state->bank.set_parameter_from_host(*additive, 0.25);
        }
    }
    EditorApplication editor(state);
    const Snapshot initial = snapshot(editor);
    for (std::size_t index = 0; index < parameter_count; ++index) {
        const double old_value = stored(index);
        const double new_value = old_value > 0.5 ? 0.0 : 1.0;
        editor.set_value(index, new_value);
        EXPECT_EQ(changed_widgets(initial, snapshot(editor)), expected_widgets(index)) << "index " << index;
        editor.set_value(index, old_value);
        ASSERT_EQ(snapshot(editor), initial) << "index " << index;
    }
}

// Exactly the parameters after the first 87 (touch and keyboard, the modulation
// slots, the LFOs' polarity and delay) are shown by no widget, and a host moving
// them while the editor is open changes nothing it shows.
TEST_F(EditorTest, TheParametersAfterTheFirst87ReachNoWidgetFromTheHost) {
    std::vector<std::size_t> without_widget;
    for (std::size_t index = 0; index < parameter_count; ++index) {
        if (has_no_widget(index)) {
            without_widget.push_back(index);
        }
    }
    ASSERT_EQ(without_widget.size(), parameter_count - first_parameter_count);
    EXPECT_EQ(without_widget.front(), first_parameter_count);
    app->update(message::WindowFrame{});
    const Snapshot initial = snapshot(*app);
    for (const std::size_t index : without_widget) {
        EXPECT_FALSE(app->set_value(index, 1.0)) << index;
        state->set_parameter(index, stored(index) > 0.5 ? 0.0 : 1.0);
    }
    app->update(message::WindowFrame{});
    EXPECT_EQ(snapshot(*app), initial);
    EXPECT_FALSE(app->frame_changed_view()) << "a value no widget shows leaves the view as it is";
    EXPECT_TRUE(host.automations().empty()) << "nothing is reported back to the host";
    state->set_parameter(master_volume_index, 0.25);
    app->update(message::WindowFrame{});
    EXPECT_TRUE(app->frame_changed_view());
}

TEST_F(EditorTest, IndicesBeyondTheCatalogueReachNoWidget) {
    const Snapshot initial = snapshot(*app);
    for (std::size_t index : {parameter_count, std::size_t{191}, std::size_t{1000}}) {
        app->set_value(index, 1.0);
    }
    EXPECT_EQ(snapshot(*app), initial);
}

TEST_F(EditorTest, NoOperatorStripShowsTheModOutParameters) {
    for (std::size_t k = 0; k < 4; ++k) {
        OperatorWidgets strip(*state, k);
        EXPECT_FALSE(strip.set_value(33, 0.0));
        EXPECT_FALSE(strip.set_value(48, 0.0));
    }
}

} // namespace
} // namespace quenmira::testing
