// The LV2 module's two exported entry points: the plug-in and its editor.
#include "lv2/descriptors.hpp"

extern "C" {
__attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &quenmira::lv2::plugin_descriptor : nullptr;
}

__attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &quenmira::lv2::ui_descriptor : nullptr;
}
}
