#pragma once
// What the LV2 bundle declares and the wrapper relies on: the URIs and the port
// layout. Control port i is parameter i; the outputs, the event input and the
// notification output follow.
#include "parameters/parameter_catalogue.hpp"

#include <cstdint>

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
// A preset of the bundle is this prefix and its file's stem ("01-tine-piano").
inline constexpr const char* preset_uri_prefix = "urn:trelvane:quenmira#preset-";

inline constexpr std::uint32_t control_port_count = static_cast<std::uint32_t>(parameter_count);
inline constexpr std::uint32_t left_output_port = control_port_count;
inline constexpr std::uint32_t right_output_port = control_port_count + 1;
inline constexpr std::uint32_t event_input_port = control_port_count + 2;
inline constexpr std::uint32_t notify_output_port = control_port_count + 3;
inline constexpr std::uint32_t port_count = control_port_count + 4;

} // namespace quenmira::lv2
