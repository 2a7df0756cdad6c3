/*
 * Builds the whole set of integer ids in one pass: each URI string goes through the host's
 * callback and the result lands in the field that stands for it. Standard atoms, MIDI, time, log,
 * state and patch URIs sit beside the plug-in's own state keys and scale property.
 */
#include "lv2/urids.hpp"

#include "lv2/plugin_identity.hpp"

#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

namespace quenmira::lv2 {

Urids Urids::map(const LV2_URID_Map& map) {
    const auto urid = [&map](const char* uri) { return map.map(map.handle, uri); };
    Urids urids;
    urids.atom_blank = urid(LV2_ATOM__Blank);
    urids.atom_object = urid(LV2_ATOM__Object);
    urids.atom_float = urid(LV2_ATOM__Float);
    urids.atom_double = urid(LV2_ATOM__Double);
    urids.atom_int = urid(LV2_ATOM__Int);
    urids.atom_long = urid(LV2_ATOM__Long);
    urids.atom_string = urid(LV2_ATOM__String);
    urids.midi_event = urid(LV2_MIDI__MidiEvent);
    urids.time_position = urid(LV2_TIME__Position);
    urids.time_beats_per_minute = urid(LV2_TIME__beatsPerMinute);
    urids.log_error = urid(LV2_LOG__Error);
    urids.bank_state = urid(bank_state_key);
    urids.program_state = urid(program_state_key);
    urids.preset_state = urid(preset_state_key);
    urids.state_changed = urid(LV2_STATE__StateChanged);
    urids.atom_path = urid(LV2_ATOM__Path);
    urids.atom_urid = urid(LV2_ATOM__URID);
    urids.patch_get = urid(LV2_PATCH__Get);
    urids.patch_set = urid(LV2_PATCH__Set);
    urids.patch_property = urid(LV2_PATCH__property);
    urids.patch_value = urid(LV2_PATCH__value);
    // The qualifier is needed: inside this member function a bare scale_property would name the
    // integer field of Urids, not the URI.
    urids.scale_property = urid(lv2::scale_property);
    return urids;
}

} // namespace quenmira::lv2
