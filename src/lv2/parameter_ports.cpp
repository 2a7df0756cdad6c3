/*
 * Translates between the catalogue's parameters and the values and descriptions of their LV2
 * control ports. The two conversions go through the parameter's unit mapping, one in each
 * direction. The description builder uses the same conversion for defaults and labelled positions,
 * so what the Turtle declares matches what the running ports show.
 */
#include "lv2/parameter_ports.hpp"

#include "parameters/parameter_catalogue.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quenmira::lv2 {

namespace {

// Runs of other characters become one underscore, with none at either end. "Op. 1 freq ratio"
// gives "op", one underscore for the dot and the space, then "1", and ends as "op_1_freq_ratio".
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

// Points 0, 1 and 2 pass, while a single 0.5 fails the list. An empty list passes.
bool all_whole(const std::vector<ScalePoint>& points) {
    return std::all_of(points.begin(), points.end(),
                       [](const ScalePoint& point) { return point.value == std::trunc(point.value); });
}

} // namespace

float port_value_from_sync(std::size_t index, double sync) {
    return static_cast<float>(unit_value_from_sync(row_value(index).mapping, sync));
}

double sync_from_port_value(std::size_t index, float port_value) {
    return sync_from_unit_value(row_value(index).mapping, port_value);
}

std::vector<ControlPortDescription> describe_control_ports() {
    std::vector<ControlPortDescription> ports;
    ports.reserve(parameter_count);
    // A description's place in the vector is its parameter index, which callers hand on to
    // control_port() and port_value_from_sync().
    for (std::size_t index = 0; index < parameter_count; ++index) {
        const ParameterDescription parameter = describe_parameter(index);
        const UnitMapping& mapping = parameter.value.mapping;
        ControlPortDescription port;
        port.name = parameter.name;
        port.symbol = port_symbol(port.name);
        port.minimum = static_cast<float>(mapping.minimum);
        port.maximum = static_cast<float>(mapping.maximum);
        port.default_value = port_value_from_sync(index, parameter.value.default_sync);
        port.unit = mapping.unit;
        port.logarithmic = mapping.logarithmic;
        port.automatable = parameter.value.automatable;
        // Parameters from first_parameter_count on have their ports after the outputs and event
        // ports, and these may stay unconnected.
        port.connection_optional = index >= first_parameter_count;
        port.toggled = mapping.kind == UnitMapping::Kind::Toggle;
        port.integer = mapping.is_integer();
        port.enumeration = mapping.is_enumeration();
        // The lowest value of a decibel port stands for silence, so it gets a label of its own.
        if (mapping.kind == UnitMapping::Kind::Decibels) {
            port.scale_points.push_back({port.minimum, "-inf dB"});
        }
        if (mapping.label != nullptr) {
            for (std::size_t position = 0; position < mapping.count; ++position) {
                // Each position goes to its sync value and from there to the port value, so a
                // scale point is the very float the port shows at that position.
                port.scale_points.push_back(
                    {port_value_from_sync(index, position_sync(mapping, position)), mapping.label(position)});
            }
        }
        // Steps that are all whole numbers (the bend range's semitones) make an integer port too.
        port.integer = port.integer || (mapping.kind == UnitMapping::Kind::Steps && all_whole(port.scale_points));
        ports.push_back(std::move(port));
    }
    return ports;
}

} // namespace quenmira::lv2
