#pragma once
// effProcessEvents: the MIDI events of a host's event list go to the engine in list
// order, each with its delta frames; other event types and null entries are skipped.
#include "engine/audio_engine.hpp"
#include "vst2/aeffect.hpp"

namespace quenmira {

void send_midi_events(const vst2::VstEvents* events, AudioEngine& engine);

} // namespace quenmira
