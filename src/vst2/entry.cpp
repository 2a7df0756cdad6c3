// The plug-in's two exported entry points.
#include "vst2/plugin_entry.hpp"

extern "C" {
__attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::audioMasterCallback host) {
    return quenmira::create_effect(host);
}

// The same construction under a second exported name, for hosts that look up this symbol instead
// of VSTPluginMain.
__attribute__((visibility("default"))) vst2::AEffect* main_macho(vst2::audioMasterCallback host) {
    return quenmira::create_effect(host);
}
}
