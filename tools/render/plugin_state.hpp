#pragma once
// Reading and writing a loaded plug-in's state: program and bank files (or raw
// chunks), program selection, parameters by name and text or by index and value.
#include "loaded_plugin.hpp"
#include "preset_file.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quenmira::render {

struct ParameterInfo {
    int index = 0;
    std::string name;
    std::string display; // display text with its unit label, if any
    float value = 0.0f;
};

// Every operation throws RenderError with a one-line reason when it cannot act.
// `force` loads files whose fxID (or parameter or program count) does not match.
void load_preset(LoadedPlugin& plugin, const std::filesystem::path& path, bool force);
void load_bank(LoadedPlugin& plugin, const std::filesystem::path& path, bool force);
void select_program(LoadedPlugin& plugin, int program);
void set_program_name(LoadedPlugin& plugin, const std::string& name);          // at most 24 bytes
void set_parameter_text(LoadedPlugin& plugin, const std::string& assignment);  // "NAME=TEXT"
void set_parameter_value(LoadedPlugin& plugin, const std::string& assignment); // "INDEX=X" or "NAME=X"
// Sends Quenmira's noise-seed call (effVendorSpecific, kQuenmiraNoiseSeedTag);
// throws when the plug-in does not answer 1, as every plug-in without it answers 0.
void set_noise_seed(LoadedPlugin& plugin, std::uint64_t seed);
// Sends Quenmira's MIDI channel call (effVendorSpecific, kQuenmiraMidiChannelTag):
// 0 for every channel (omni), 1-16 for one; throws as set_noise_seed does.
void set_midi_channel(LoadedPlugin& plugin, int channel);
// Loads a Scala scale, and a keyboard mapping when `keymap` is not empty, through
// Quenmira's tuning call; throws the instrument's reason when it refuses them.
void set_tuning(LoadedPlugin& plugin, const std::string& scale, const std::string& keymap);

ProgramFile capture_program(LoadedPlugin& plugin);
BankFile capture_bank(LoadedPlugin& plugin);
void save_preset(LoadedPlugin& plugin, const std::filesystem::path& path);
void save_bank(LoadedPlugin& plugin, const std::filesystem::path& path);

// The plug-in's chunk: index 1 the current program, 0 the bank.
std::vector<std::uint8_t> get_chunk(LoadedPlugin& plugin, bool program);
std::vector<ParameterInfo> list_parameters(LoadedPlugin& plugin);
int find_parameter(LoadedPlugin& plugin, const std::string& name); // -1 when absent

} // namespace quenmira::render
