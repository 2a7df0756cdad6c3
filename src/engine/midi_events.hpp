#pragma once
// MIDI input: channel-1 note-on and note-off start and release the key's voice at
// once (delta frames are not used); everything else is ignored.
#include "engine/voice.hpp"
#include "vst2/aeffect.hpp"

#include <cstdint>

namespace quenmira {

void handle_midi_message(Voices& voices, std::uint8_t status, std::uint8_t key, std::uint8_t velocity);

// effProcessEvents: the host's list, in list order; non-MIDI events are skipped.
void handle_events(Voices& voices, const vst2::VstEvents* events);

} // namespace quenmira
