#pragma once
// effProcessEvents: the MIDI and system exclusive events of a host's event list
// go to the instance in list order as their bytes, each with its delta frames;
// other event types, null entries and events too small for their type are skipped.
#include "instance/plugin_instance.hpp"
#include "vst2/aeffect.hpp"

namespace quenmira {

void send_midi_events(const vst2::VstEvents* events, PluginInstance& instance);

} // namespace quenmira
