#pragma once
// The LV2 state of an instance: the same text as the VST 2.4 bank chunk (header
// and JSON of all 128 presets) and the current program, so a project moved
// between the two formats keeps its sound.
#include "lv2/urids.hpp"

#include <lv2/state/state.h>

#include <string>

namespace quenmira {
class PluginInstance;
}

namespace quenmira::lv2 {

// The bank as an atom:String, the program as an atom:Int.
LV2_State_Status save_state(const PluginInstance& instance, const Urids& urids, LV2_State_Store_Function store,
                            LV2_State_Handle handle);

// A state with a preset chunk instead of a bank (a preset of the bundle) loads it
// into the current program. A state with neither (such as a preset of port values
// only) changes nothing. One that cannot be read changes nothing either: the
// answer is then an error status and `problem` says why.
LV2_State_Status restore_state(PluginInstance& instance, const Urids& urids, LV2_State_Retrieve_Function retrieve,
                               LV2_State_Handle handle, std::string& problem);

} // namespace quenmira::lv2
