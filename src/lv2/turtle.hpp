#pragma once
// The Turtle of the LV2 bundle, written from the parameter catalogue through the
// port descriptions, so names, ranges, defaults and value lists cannot drift
// from the parameters. The build runs a small generator that writes these.
#include <string>
#include <string_view>
#include <vector>

namespace quenmira::lv2 {

// A preset of the bundle, described in a Turtle file of its own beside the others.
struct BundlePreset {
    std::string uri;
    std::string file; // relative to the bundle, e.g. "presets/tine_piano.ttl"
};

// A program of the factory set as a preset of the bundle: its name, the sync
// value of every parameter and its chunk (the text the VST 2.4 plug-in keeps for one program).
struct PresetDescription {
    std::string stem; // "01-tine-piano": the last part of its URI and its file's name
    std::string name;
    std::vector<double> values;
    std::string chunk;
};

// Where a preset stands in the bundle: presets/STEM.ttl, named by preset_uri_prefix + STEM.
BundlePreset bundle_entry(const PresetDescription& preset);

// The preset's own Turtle: its name as the label hosts list, the port values that
// show its parameters, and its chunk as its state, so that restoring it gives the
// exact values rather than what the ports' floats round them to.
std::string preset_turtle(const PresetDescription& preset);

// manifest.ttl: the plug-in and its editor in `binary`, and the presets.
std::string manifest_turtle(std::string_view binary, const std::vector<BundlePreset>& presets);

// quenmira.ttl: the plug-in with its ports, state and editor.
std::string plugin_turtle();

// The shortest text that reads back as the same float, always with a decimal
// point or an exponent, so Turtle reads it as a decimal or double.
std::string turtle_number(float value);

} // namespace quenmira::lv2
