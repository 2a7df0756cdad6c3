#pragma once
// The LV2 descriptors of the plug-in and its editor, as the entry points hand
// them to hosts. No exception leaves them: a call that cannot be served answers
// null or an error status.
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

namespace quenmira::lv2 {

extern const LV2_Descriptor plugin_descriptor;
extern const LV2UI_Descriptor ui_descriptor;

} // namespace quenmira::lv2
