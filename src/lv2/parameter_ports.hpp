#pragma once
// The LV2 control ports of the parameters, in catalogue order (their port
// indices are in plugin_identity.hpp). A port shows its parameter in the real
// unit its catalogue row maps it to (dB, Hz, seconds, gains, ratios, percent,
// pan, semitones, dB per octave, or the position of a choice, bpm sync as a
// toggle). The sync value stays what the bank, the engine and the chunks hold;
// a port value is converted to it when the host changes the port.
#include "parameters/unit_mapping.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quenmira::lv2 {

using PortUnit = ParameterUnit;

struct ScalePoint {
    float value;
    std::string label;
};

// Everything the plug-in's Turtle says of one control port.
struct ControlPortDescription {
    std::string symbol; // a C identifier made from the name: "op_1_freq_ratio"
    std::string name;   // the catalogue name: "Op. 1 freq ratio"
    float minimum = 0.0f;
    float maximum = 1.0f;
    float default_value = 0.0f;
    PortUnit unit = PortUnit::None;
    bool integer = false;
    bool toggled = false;
    bool enumeration = false; // only the scale points are valid values
    bool logarithmic = false;
    bool automatable = true; // false: pprops:notAutomatic
    // The port of a parameter added after the first ones: a host restoring a
    // session of an older version need not connect it.
    bool connection_optional = false;
    std::vector<ScalePoint> scale_points;
};

// The ports in catalogue order, for the Turtle generator and tests.
std::vector<ControlPortDescription> describe_control_ports();

// The port value that shows a sync value (clamped into the port's range).
float port_value_from_sync(std::size_t index, double sync);

// The sync value of a port value: clamped into the port's range first, a choice
// rounded to the nearest position, a stepped value taken to its nearest step.
// For stepped ports, port_value_from_sync(sync_from_port_value(v)) == v for
// every scale point v. Allocation-free: run() calls it. The port value must be
// a number (run() skips NaN).
double sync_from_port_value(std::size_t index, float port_value);

} // namespace quenmira::lv2
