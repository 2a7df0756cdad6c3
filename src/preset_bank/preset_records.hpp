#pragma once
// The exchange form of presets: plain records built fresh for every chunk written
// or read, and their JSON text.
#include "preset_bank/instance_settings.hpp"

#include <string>
#include <vector>

namespace quenmira {

struct Preset;

struct ParameterRecord {
    std::string name;        // display name when written; ignored when read
    std::string value_float; // the sync value as decimal text; the only field read
    std::string value_text;  // display text when written; ignored when read
};

struct PresetRecord {
    std::string name;
    std::vector<ParameterRecord> parameters; // catalogue order
};

struct BankRecord {
    std::vector<PresetRecord> presets; // slot order
    // The instance's settings, a member "instance" written only when a setting is
    // off its default, so that a default instance's bank reads as it always did.
    InstanceSettings instance;
    // Read: why a setting that did not read was taken as its default; empty if none.
    std::string instance_problem;
    std::string tuning_problem;
};

// A snapshot of the preset: its name, and each listed parameter's name, value
// (flag masked off) and display text of that value. It lists the parameters
// below first_parameter_count always, and later ones up to the last that is off
// its default.
PresetRecord preset_record(const Preset& preset);

// Pretty JSON: two-space indent, ": " after keys, members in field order, UTF-8
// as itself, no trailing line feed.
std::string record_json(const PresetRecord& record);
std::string record_json(const BankRecord& record);

} // namespace quenmira
