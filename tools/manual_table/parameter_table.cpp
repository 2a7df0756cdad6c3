/*
 * Builds the Markdown table of parameters, one line per catalogue index. Each parameter is
 * described, its step labels are collected once, and those labels then decide both the range cell
 * and the unit cell. An empty label list is the sign of a continuous parameter throughout. A
 * parameter without a meaning stops the whole table with an exception.
 */
#include "parameter_table.hpp"

#include <stdexcept>
#include <vector>

namespace quenmira::manual {

namespace {

// Choices up to this many are listed by name; longer lists show their ends.
constexpr std::size_t listed_choice_limit = 5;

// Blocks count from 0 but are shown from 1: block 0 of the operators reads "Operator 1". Slot
// leaves the switch and gets its name from the last line.
std::string group_name(const ParameterAddress& address) {
    switch (address.group) {
    case ParameterAddress::Group::Master: return "Master";
    case ParameterAddress::Group::Operator: return "Operator " + std::to_string(address.block + 1);
    case ParameterAddress::Group::Lfo: return "LFO " + std::to_string(address.block + 1);
    case ParameterAddress::Group::Slot: break;
    }
    return "Mod slot " + std::to_string(address.block + 1);
}

std::string unit_name(ParameterUnit unit) {
    switch (unit) {
    case ParameterUnit::Decibel: return "dB";
    case ParameterUnit::Hertz: return "Hz";
    case ParameterUnit::Second: return "seconds";
    case ParameterUnit::Percent: return "%";
    case ParameterUnit::Semitone: return "semitones";
    case ParameterUnit::DecibelPerOctave: return "dB/octave";
    case ParameterUnit::None: break;
    }
    return "—";
}

// The display texts of the choices or steps.
std::vector<std::string> step_labels(const UnitMapping& mapping) {
    // Stays empty for a mapping that is no enumeration, which range_text and kind_text take to
    // mean a continuous range.
    std::vector<std::string> labels;
    if (mapping.is_enumeration()) {
        for (std::size_t position = 0; position < mapping.count; ++position) {
            labels.push_back(mapping.label(position));
        }
    }
    return labels;
}

// The order of the tests matters: a toggle is settled first, whatever labels it has, then short
// lists, then long ones, then continuous ranges. With the limit of 5, five labels are all named,
// while six show only the first and the last.
std::string range_text(const RowValue& parameter, const std::vector<std::string>& labels) {
    if (parameter.mapping.kind == UnitMapping::Kind::Toggle) {
        return parameter.text_from_value(0.0) + ", " + parameter.text_from_value(1.0);
    }
    if (!labels.empty() && labels.size() <= listed_choice_limit) {
        std::string text;
        for (const std::string& label : labels) {
            text += (text.empty() ? "" : ", ") + label;
        }
        return text;
    }
    // The first and last choice: a list with room for later choices (a slot's
    // sources) has its last one below sync 1, which reads as the first.
    if (!labels.empty()) {
        return labels.front() + " … " + labels.back();
    }
    // No labels, so the range runs between the texts at the two ends of the sync scale, 0 and 1.
    return parameter.text_from_value(0.0) + " … " + parameter.text_from_value(1.0);
}

// Tests for a toggle before looking at the labels, as range_text does, so the two cells of one
// line agree. Twelve labels read "12 choices" for an integer mapping and "12 steps" otherwise;
// without labels the unit is given.
std::string kind_text(const UnitMapping& mapping, const std::vector<std::string>& labels) {
    if (mapping.kind == UnitMapping::Kind::Toggle) {
        return "switch";
    }
    if (!labels.empty()) {
        return std::to_string(labels.size()) + (mapping.is_integer() ? " choices" : " steps");
    }
    return unit_name(mapping.unit);
}

// A table cell: a '|' in a text would end the cell.
std::string cell(std::string text) {
    // "a|b" becomes "a\|b", which Markdown shows as a plain bar inside the cell.
    std::string escaped;
    for (const char c : text) {
        if (c == '|') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

} // namespace

std::string parameter_table_markdown() {
    std::string table = "| # | name | group | meaning | range | unit or steps | default |\n"
                        "|---|---|---|---|---|---|---|\n";
    for (std::size_t index = 0; index < parameter_count; ++index) {
        const ParameterDescription parameter = describe_parameter(index);
        // Checked before the line is added; the exception discards the table built so far, so no
        // caller sees a partial one.
        if (parameter.meaning.empty()) {
            throw std::runtime_error("parameter " + std::to_string(index) + " \"" + parameter.name +
                                     "\" has no meaning in its catalogue row");
        }
        const RowValue& value = parameter.value;
        const std::vector<std::string> labels = step_labels(value.mapping);
        // The group and the unit skip cell() because they are put together from fixed words and
        // numbers that hold no bar. A new text with a '|' in either would need it.
        table += "| " + std::to_string(index) + " | " + cell(parameter.name) + " | " + group_name(parameter.address) +
                 " | " + cell(std::string(parameter.meaning)) + " | " + cell(range_text(value, labels)) + " | " +
                 kind_text(value.mapping, labels) + " | " + cell(value.text_from_value(value.default_sync)) + " |\n";
    }
    return table;
}

} // namespace quenmira::manual
