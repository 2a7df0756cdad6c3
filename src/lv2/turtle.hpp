#pragma once
// The Turtle of the LV2 bundle, written from the parameter catalogue through the
// port descriptions, so names, ranges, defaults and value lists cannot drift
// from the 87 parameters. The build runs a small generator that writes these.
#include <string>
#include <string_view>
#include <vector>

namespace quenmira::lv2 {

// A preset of the bundle, described in a Turtle file of its own beside the others.
struct BundlePreset {
    std::string uri;
    std::string file;  // relative to the bundle, e.g. "presets/tine_piano.ttl"
};

// manifest.ttl: the plug-in and its editor in `binary`, and the presets.
std::string manifest_turtle(std::string_view binary, const std::vector<BundlePreset>& presets);

// quenmira.ttl: the plug-in with its ports, state and editor.
std::string plugin_turtle();

// The shortest text that reads back as the same float, always with a decimal
// point or an exponent, so Turtle reads it as a decimal or double.
std::string turtle_number(float value);

} // namespace quenmira::lv2
