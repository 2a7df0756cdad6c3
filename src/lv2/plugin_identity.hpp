#pragma once
// What the LV2 bundle declares and the wrapper relies on: the URIs and the port
// layout. Ports keep their index once published: the first parameters'
// control ports 0-86, then the outputs, the event input and the notification
// output (87-90), then the control ports of the parameters added after them, in
// catalogue order.
#include "parameters/parameter_catalogue.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quenmira::lv2 {

inline constexpr const char* plugin_uri = "urn:trelvane:quenmira";
inline constexpr const char* ui_uri = "urn:trelvane:quenmira#editor";
// The project the plug-in belongs to, which names its maintainer.
inline constexpr const char* project_uri = "urn:trelvane:quenmira#project";
// State properties: the bank chunk text and the current program, which an
// instance saves; or one preset's chunk text, which a preset of the bundle holds.
inline constexpr const char* bank_state_key = "urn:trelvane:quenmira#bank";
inline constexpr const char* program_state_key = "urn:trelvane:quenmira#program";
inline constexpr const char* preset_state_key = "urn:trelvane:quenmira#preset";
// The Scala scale the instance plays, a path hosts offer a file dialog for
// (patch:writable); loading it is the worker's job.
inline constexpr const char* scale_property = "urn:trelvane:quenmira#scale";
// The unit of the keyboard level scaling ports, which LV2's units lack.
inline constexpr const char* decibel_per_octave_uri = "urn:trelvane:quenmira#decibelPerOctave";
// A preset of the bundle is this prefix and its file's stem ("01-tine-piano").
inline constexpr const char* preset_uri_prefix = "urn:trelvane:quenmira#preset-";

inline constexpr std::uint32_t control_port_count = static_cast<std::uint32_t>(parameter_count);
inline constexpr std::uint32_t left_output_port = static_cast<std::uint32_t>(first_parameter_count);
inline constexpr std::uint32_t right_output_port = left_output_port + 1;
inline constexpr std::uint32_t event_input_port = left_output_port + 2;
inline constexpr std::uint32_t notify_output_port = left_output_port + 3;
inline constexpr std::uint32_t port_count = control_port_count + 4;

// The control port of parameter `index` (below parameter_count).
constexpr std::uint32_t control_port(std::size_t index) {
    const auto port = static_cast<std::uint32_t>(index);
    return index < first_parameter_count ? port : port + (port_count - control_port_count);
}

// The parameter a port controls; none for the outputs, the event input, the
// notification output and indices beyond the last port.
constexpr std::optional<std::size_t> parameter_of_port(std::uint32_t port) {
    if (port < left_output_port) {
        return port;
    }
    if (port > notify_output_port && port < port_count) {
        return port - (port_count - control_port_count);
    }
    return std::nullopt;
}

static_assert(control_port(first_parameter_count - 1) + 1 == left_output_port);
static_assert(control_port(first_parameter_count) == notify_output_port + 1);
static_assert(control_port(parameter_count - 1) + 1 == port_count);

} // namespace quenmira::lv2
