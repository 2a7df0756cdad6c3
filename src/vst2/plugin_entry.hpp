#pragma once
#include "vst2/aeffect.hpp"

namespace quenmira {

// Builds the plug-in for a host: asks for the host's VST version, constructs the
// plug-in object and fills the effect record. Null when the host answers version 0.
vst2::AEffect* create_effect(vst2::audioMasterCallback host);

} // namespace quenmira
