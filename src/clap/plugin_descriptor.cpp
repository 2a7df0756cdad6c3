/*
 * Builds, on the first call, the one descriptor that each later call returns by reference.
 */
#include "clap/plugin_descriptor.hpp"

#include "gui/build_info.hpp"

namespace quenmira::clap {

namespace {

// The closing nullptr marks the end for the host, which gets no count.
constexpr const char* features[] = {"instrument", "synthesizer", "stereo", nullptr};

} // namespace

const clap_plugin_descriptor& plugin_descriptor() {
    static const clap_plugin_descriptor descriptor{
        CLAP_VERSION,
        plugin_id,
        "Quenmira",
        "Trelvane",
        "",
        "",
        "",
        build_version,
        "Four-operator FM synthesizer",
        features,
    };
    return descriptor;
}

} // namespace quenmira::clap
