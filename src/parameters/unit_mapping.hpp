#pragma once
// How a parameter's sync value relates to a value in its own unit (dB, Hz,
// seconds, a gain, a ratio, percent, pan) or, for the choices, to the position of
// the choice. Formats that show parameters in real units (LV2's control ports)
// use it; the functions come from the value types, so a real-unit value means
// exactly what the engine and the display texts mean. Everything here is
// allocation-free except the labels.
#include "parameters/parameter_tables.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quenmira {

enum class ParameterUnit : std::uint8_t { None, Decibel, Hertz, Second, Percent, Semitone, DecibelPerOctave };

struct UnitMapping {
    enum class Kind : std::uint8_t {
        Decibels, // a gain shown in dB, `minimum` standing for silence
        Linear,   // unit value = scale * sync + offset
        Table,    // the value of an interpolated table
        Steps,    // the value of a step of a table
        Choice,   // the position of a choice, counted from `first`
        Toggle,   // 1 for the choice at position 1, 0 for position 0
    };
    Kind kind = Kind::Linear;
    ParameterUnit unit = ParameterUnit::None;
    double minimum = 0.0;
    double maximum = 1.0;
    double scale = 1.0;
    double offset = 0.0;
    bool logarithmic = false;
    std::size_t count = 0; // Steps, Choice and Toggle: number of positions
    double first = 0.0;    // Choice: the unit value of position 0
    // Decibels: the linear gain; Table and Steps: the typed value; Choice and
    // Toggle: the position.
    double (*value_of_sync)(double sync) = nullptr;
    // Decibels: the sync value of a gain; Table: the inverse; Steps: the nearest
    // step's sync value; Choice and Toggle: the sync value of a position.
    double (*sync_of_value)(double value) = nullptr;
    std::string (*label)(std::size_t position) = nullptr; // Steps and Choice

    bool is_integer() const { return kind == Kind::Choice || kind == Kind::Toggle; }
    // Only the positions (steps, choices) are valid values.
    bool is_enumeration() const { return kind == Kind::Choice || kind == Kind::Steps; }
};

// The unit value that shows a sync value, clamped into minimum..maximum.
double unit_value_from_sync(const UnitMapping& mapping, double sync);
// The sync value of a unit value: clamped into the range first, a choice rounded
// to the nearest position, a stepped value taken to its nearest step. For stepped
// mappings unit_value_from_sync(sync_from_unit_value(v)) == v at every position.
// `value` must be a number.
double sync_from_unit_value(const UnitMapping& mapping, double value);
// The sync value of position `position` of a Steps, Choice or Toggle mapping.
double position_sync(const UnitMapping& mapping, std::size_t position);

// ---- building mappings from the value types ----------------------------------

namespace unit_mapping_detail {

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

template <class Value>
double gain_sync(double gain) {
    return clamp_sync(Value(gain).to_sync());
}

} // namespace unit_mapping_detail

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
    static constexpr std::size_t count = Choices.size();
};

// A choice among a value type's own positions (at_position, position()).
template <class Value>
struct PositionOf {
    static double position(double sync) { return static_cast<double>(Value::from_sync(sync).position()); }
    static double sync(double position) { return Value::at_position(static_cast<std::size_t>(position)).to_sync(); }
    static std::string label(std::size_t position) { return Value::at_position(position).format(); }
    static constexpr std::size_t count = Value::target_count;
};

constexpr UnitMapping linear(double scale, double offset, double minimum, double maximum,
                             ParameterUnit unit = ParameterUnit::None) {
    UnitMapping mapping;
    mapping.kind = UnitMapping::Kind::Linear;
    mapping.scale = scale;
    mapping.offset = offset;
    mapping.minimum = minimum;
    mapping.maximum = maximum;
    mapping.unit = unit;
    return mapping;
}

// A gain (Value::get(), 1 = 0 dB) in dB from `floor_db` (silence) up.
template <class Value>
constexpr UnitMapping decibels(double floor_db, double maximum_db) {
    UnitMapping mapping;
    mapping.kind = UnitMapping::Kind::Decibels;
    mapping.unit = ParameterUnit::Decibel;
    mapping.minimum = floor_db;
    mapping.maximum = maximum_db;
    mapping.value_of_sync = &unit_mapping_detail::typed_value<Value>;
    mapping.sync_of_value = &unit_mapping_detail::gain_sync<Value>;
    return mapping;
}

template <class Value, const auto& Entries>
constexpr UnitMapping table(ParameterUnit unit = ParameterUnit::None, bool logarithmic = false) {
    UnitMapping mapping;
    mapping.kind = UnitMapping::Kind::Table;
    mapping.minimum = Entries.front();
    mapping.maximum = Entries.back();
    mapping.unit = unit;
    mapping.logarithmic = logarithmic;
    mapping.value_of_sync = &unit_mapping_detail::typed_value<Value>;
    mapping.sync_of_value = &unit_mapping_detail::table_sync<Entries>;
    return mapping;
}

template <class Value, const auto& Steps>
constexpr UnitMapping steps() {
    UnitMapping mapping;
    mapping.kind = UnitMapping::Kind::Steps;
    mapping.minimum = Steps.front();
    mapping.maximum = Steps.back();
    mapping.count = Steps.size();
    mapping.value_of_sync = &unit_mapping_detail::typed_value<Value>;
    mapping.sync_of_value = &unit_mapping_detail::nearest_step_sync<Steps>;
    mapping.label = &unit_mapping_detail::step_label<Value>;
    return mapping;
}

// Choice is ChoiceOf or PositionOf; `first` is the unit value of position 0.
template <class Choice>
constexpr UnitMapping choice(double first = 0.0) {
    UnitMapping mapping;
    mapping.kind = UnitMapping::Kind::Choice;
    mapping.minimum = first;
    mapping.maximum = first + static_cast<double>(Choice::count - 1);
    mapping.count = Choice::count;
    mapping.first = first;
    mapping.value_of_sync = &Choice::position;
    mapping.sync_of_value = &Choice::sync;
    mapping.label = &Choice::label;
    return mapping;
}

// An on/off choice of two positions, shown as 0 and 1 without labels.
template <class Choice>
constexpr UnitMapping toggle() {
    static_assert(Choice::count == 2);
    UnitMapping mapping = choice<Choice>();
    mapping.kind = UnitMapping::Kind::Toggle;
    mapping.label = nullptr;
    return mapping;
}

} // namespace quenmira
