#pragma once
// MIDI input: channel-1 note-on and note-off start and release the key's voice (a
// note-on of velocity 0 is a note-off); everything else is ignored.
#include "engine/midi_message.hpp"
#include "engine/voice.hpp"

namespace quenmira {

void handle_midi_message(Voices& voices, const MidiMessage& message);

} // namespace quenmira
