#include "lv2/parameter_ports.hpp"

#include "parameters/parameter_catalogue.hpp"
#include "parameters/parameter_tables.hpp"
#include "parameters/parameter_values.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <limits>

namespace quenmira::lv2 {

namespace {

enum class PortKind : std::uint8_t {
    Decibels,  // the master gain in dB, the floor standing for silence
    Linear,    // port = scale * sync + offset
    Table,     // the value of an interpolated table
    Steps,     // the value of a step of a table
    Choice,    // the position of a choice, counted from `first`
    Toggle,    // 1 for the choice at position 1, 0 for position 0
};

// How one parameter's port relates to its sync value. The functions come from
// the value types, so a port means exactly what the engine and the texts mean.
struct PortMapping {
    PortKind kind = PortKind::Linear;
    double minimum = 0.0;
    double maximum = 1.0;
    double scale = 1.0;
    double offset = 0.0;
    PortUnit unit = PortUnit::None;
    bool logarithmic = false;
    std::size_t count = 0;  // Steps, Choice and Toggle: number of positions
    double first = 0.0;     // Choice: the port value of position 0
    // Table and Steps: the typed value; Choice and Toggle: the position.
    double (*value_of_sync)(double sync) = nullptr;
    // Table: the inverse; Steps: the nearest step's sync value; Choice and
    // Toggle: the sync value of a position.
    double (*sync_of_value)(double value) = nullptr;
    std::string (*label)(std::size_t position) = nullptr;  // Steps and Choice
};

// Into [minimum, maximum]; NaN gives the minimum.
double clamp_to(double value, double minimum, double maximum) {
    if (!(value > minimum)) {
        return minimum;
    }
    return value < maximum ? value : maximum;
}

double master_gain_db(double sync) {
    const double gain = MasterVolumeValue::from_sync(sync).get();
    return gain > 0.0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}

template <class Value>
double typed_value(double sync) {
    return Value::from_sync(sync).get();
}

template <const auto& Entries>
double table_sync(double value) {
    return clamp_sync(interpolated_inverse(Entries, value));
}

template <const auto& Steps>
double nearest_step_sync(double value) {
    return stepped_sync(nearest_step_position(Steps, value), Steps.size());
}

template <class Value>
std::string step_label(std::size_t position) {
    return Value::at_position(position).format();
}

// A choice among the members of `Choices`, in that order, read and written
// through the value type Value.
template <class Value, const auto& Choices>
struct ChoiceOf {
    static double position(double sync) {
        const auto chosen = Value::from_sync(sync).get();
        for (std::size_t i = 0; i < Choices.size(); ++i) {
            if (Choices[i] == chosen) {
                return static_cast<double>(i);
            }
        }
        return 0.0;
    }
    static double sync(double position) { return Value(Choices[static_cast<std::size_t>(position)]).to_sync(); }
    static std::string label(std::size_t position) { return Value(Choices[position]).format(); }
};

template <std::size_t LfoIndex>
struct LfoTargetChoice {
    using Value = LfoTargetValue<LfoIndex>;
    static double position(double sync) { return static_cast<double>(Value::from_sync(sync).position()); }
    static double sync(double position) {
        return Value::at_position(static_cast<std::size_t>(position)).to_sync();
    }
    static std::string label(std::size_t position) { return Value::at_position(position).format(); }
};

constexpr std::array<WaveType, 2> wave_choices{WaveType::Sine, WaveType::Noise};
constexpr std::array<bool, 2> bpm_sync_choices{false, true};

PortMapping linear(double scale, double offset, double minimum, double maximum, PortUnit unit = PortUnit::None) {
    PortMapping mapping;
    mapping.kind = PortKind::Linear;
    mapping.scale = scale;
    mapping.offset = offset;
    mapping.minimum = minimum;
    mapping.maximum = maximum;
    mapping.unit = unit;
    return mapping;
}

template <class Value, const auto& Entries>
PortMapping table(PortUnit unit = PortUnit::None, bool logarithmic = false) {
    PortMapping mapping;
    mapping.kind = PortKind::Table;
    mapping.minimum = Entries.front();
    mapping.maximum = Entries.back();
    mapping.unit = unit;
    mapping.logarithmic = logarithmic;
    mapping.value_of_sync = &typed_value<Value>;
    mapping.sync_of_value = &table_sync<Entries>;
    return mapping;
}

template <class Value, const auto& Steps>
PortMapping steps() {
    PortMapping mapping;
    mapping.kind = PortKind::Steps;
    mapping.minimum = Steps.front();
    mapping.maximum = Steps.back();
    mapping.count = Steps.size();
    mapping.value_of_sync = &typed_value<Value>;
    mapping.sync_of_value = &nearest_step_sync<Steps>;
    mapping.label = &step_label<Value>;
    return mapping;
}

template <class Choice>
PortMapping choice(std::size_t count, double first = 0.0) {
    PortMapping mapping;
    mapping.kind = PortKind::Choice;
    mapping.minimum = first;
    mapping.maximum = first + static_cast<double>(count - 1);
    mapping.count = count;
    mapping.first = first;
    mapping.value_of_sync = &Choice::position;
    mapping.sync_of_value = &Choice::sync;
    mapping.label = &Choice::label;
    return mapping;
}

PortMapping master_mapping(std::size_t row) {
    if (row == 0) {
        PortMapping mapping;
        mapping.kind = PortKind::Decibels;
        mapping.minimum = master_volume_floor_db;
        mapping.maximum = master_gain_db(1.0);
        mapping.unit = PortUnit::Decibel;
        return mapping;
    }
    return table<MasterFrequencyValue, master_frequency_steps>(PortUnit::Hertz, true);
}

PortMapping operator_mapping(std::size_t operator_index, OperatorRow row) {
    switch (row) {
    case OperatorRow::Volume: return linear(2.0, 0.0, 0.0, 2.0);
    case OperatorRow::Panning: return linear(100.0, -50.0, -50.0, 50.0);
    case OperatorRow::WaveType: return choice<ChoiceOf<OperatorWaveTypeValue, wave_choices>>(wave_choices.size());
    case OperatorRow::Additive: return linear(100.0, 0.0, 0.0, 100.0, PortUnit::Percent);
    case OperatorRow::ModulationTarget:
        // Port values are the target's operator number, as its text reads.
        return operator_index == 2
                   ? choice<ChoiceOf<Operator3ModulationTargetValue, operator3_modulation_targets>>(
                         operator3_modulation_targets.size(), 1.0)
                   : choice<ChoiceOf<Operator4ModulationTargetValue, operator4_modulation_targets>>(
                         operator4_modulation_targets.size(), 1.0);
    case OperatorRow::ModulationIndex: return table<OperatorModulationIndexValue, modulation_index_steps>();
    case OperatorRow::Feedback: return linear(100.0, 0.0, 0.0, 100.0, PortUnit::Percent);
    case OperatorRow::FrequencyRatio: return steps<OperatorFrequencyRatioValue, operator_frequency_ratio_steps>();
    case OperatorRow::FrequencyFree:
        return table<OperatorFrequencyFreeValue, operator_frequency_free_steps>(PortUnit::None, true);
    case OperatorRow::FrequencyFine: return table<OperatorFrequencyFineValue, operator_frequency_fine_steps>();
    case OperatorRow::AttackDuration:
    case OperatorRow::DecayDuration:
    case OperatorRow::ReleaseDuration:
        return linear(4.0, 0.0, minimum_envelope_duration, maximum_typed_envelope_duration, PortUnit::Second);
    case OperatorRow::AttackVolume:
    case OperatorRow::DecayVolume: break;
    }
    return linear(1.0, 0.0, 0.0, 1.0);
}

PortMapping lfo_target_mapping(std::size_t lfo_index) {
    switch (lfo_index) {
    case 0: return choice<LfoTargetChoice<0>>(LfoTargetValue<0>::target_count);
    case 1: return choice<LfoTargetChoice<1>>(LfoTargetValue<1>::target_count);
    case 2: return choice<LfoTargetChoice<2>>(LfoTargetValue<2>::target_count);
    default: return choice<LfoTargetChoice<3>>(LfoTargetValue<3>::target_count);
    }
}

PortMapping lfo_mapping(std::size_t lfo_index, LfoRow row) {
    switch (row) {
    case LfoRow::Target: return lfo_target_mapping(lfo_index);
    case LfoRow::BpmSync: {
        PortMapping mapping = choice<ChoiceOf<LfoBpmSyncValue, bpm_sync_choices>>(bpm_sync_choices.size());
        mapping.kind = PortKind::Toggle;
        mapping.label = nullptr;
        return mapping;
    }
    case LfoRow::FrequencyRatio: return steps<LfoFrequencyRatioValue, lfo_frequency_ratio_steps>();
    case LfoRow::FrequencyFree:
        return table<LfoFrequencyFreeValue, lfo_frequency_free_steps>(PortUnit::None, true);
    case LfoRow::Mode: return choice<ChoiceOf<LfoModeValue, lfo_mode_steps>>(lfo_mode_steps.size());
    case LfoRow::Shape: return choice<ChoiceOf<LfoShapeValue, lfo_shape_steps>>(lfo_shape_steps.size());
    case LfoRow::Amount: break;
    }
    return linear(4.0, -2.0, -2.0, 2.0);
}

PortMapping port_mapping(std::size_t index) {
    const ParameterAddress address = parameter_addresses[index];
    switch (address.group) {
    case ParameterAddress::Group::Master: return master_mapping(address.row);
    case ParameterAddress::Group::Operator: return operator_mapping(address.block, address.operator_row());
    case ParameterAddress::Group::Lfo: break;
    }
    return lfo_mapping(address.block, address.lfo_row());
}

double port_of_sync(const PortMapping& mapping, double sync) {
    switch (mapping.kind) {
    case PortKind::Decibels: return master_gain_db(sync);
    case PortKind::Linear: return mapping.scale * sync + mapping.offset;
    case PortKind::Table:
    case PortKind::Steps:
    case PortKind::Toggle: return mapping.value_of_sync(sync);
    case PortKind::Choice: break;
    }
    return mapping.first + mapping.value_of_sync(sync);
}

// The sync value of a step or a choice by its position.
double position_sync(const PortMapping& mapping, std::size_t position) {
    if (mapping.kind == PortKind::Steps) {
        return stepped_sync(position, mapping.count);
    }
    return mapping.sync_of_value(static_cast<double>(position));
}

std::string port_symbol(const std::string& name) {
    std::string symbol;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            symbol += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!symbol.empty() && symbol.back() != '_') {
            symbol += '_';
        }
    }
    while (!symbol.empty() && symbol.back() == '_') {
        symbol.pop_back();
    }
    return symbol;
}

} // namespace

float port_value_from_sync(std::size_t index, double sync) {
    const PortMapping mapping = port_mapping(index);
    return static_cast<float>(clamp_to(port_of_sync(mapping, sync), mapping.minimum, mapping.maximum));
}

double sync_from_port_value(std::size_t index, float port_value) {
    const PortMapping mapping = port_mapping(index);
    const double value = clamp_to(port_value, mapping.minimum, mapping.maximum);
    switch (mapping.kind) {
    case PortKind::Decibels:
        if (value <= mapping.minimum) {
            return 0.0;
        }
        return clamp_sync(MasterVolumeValue(std::pow(10.0, value / 20.0)).to_sync());
    case PortKind::Linear: return (value - mapping.offset) / mapping.scale;
    case PortKind::Table:
    case PortKind::Steps: return mapping.sync_of_value(value);
    case PortKind::Toggle: return mapping.sync_of_value(value > 0.0 ? 1.0 : 0.0);
    case PortKind::Choice: break;
    }
    return mapping.sync_of_value(std::round(value - mapping.first));
}

std::vector<ControlPortDescription> describe_control_ports() {
    const SyncParameterList catalogue = create_parameters();
    std::vector<ControlPortDescription> ports;
    ports.reserve(catalogue.size());
    for (std::size_t index = 0; index < catalogue.size(); ++index) {
        const PortMapping mapping = port_mapping(index);
        ControlPortDescription port;
        port.name = catalogue[index].name;
        port.symbol = port_symbol(port.name);
        port.minimum = static_cast<float>(mapping.minimum);
        port.maximum = static_cast<float>(mapping.maximum);
        port.default_value = port_value_from_sync(index, catalogue[index].value.get());
        port.unit = mapping.unit;
        port.logarithmic = mapping.logarithmic;
        port.toggled = mapping.kind == PortKind::Toggle;
        port.integer = mapping.kind == PortKind::Choice || port.toggled;
        port.enumeration = mapping.kind == PortKind::Choice || mapping.kind == PortKind::Steps;
        if (mapping.kind == PortKind::Decibels) {
            port.scale_points.push_back({port.minimum, "-inf dB"});
        }
        if (mapping.label != nullptr) {
            for (std::size_t position = 0; position < mapping.count; ++position) {
                port.scale_points.push_back(
                    {port_value_from_sync(index, position_sync(mapping, position)), mapping.label(position)});
            }
        }
        ports.push_back(std::move(port));
    }
    return ports;
}

} // namespace quenmira::lv2
