#pragma once
// The URIs the wrapper reads and writes, mapped once through the host's urid:map
// when an instance is made, so the audio thread compares plain integers.
#include <lv2/urid/urid.h>

namespace quenmira::lv2 {

struct Urids {
    LV2_URID atom_blank = 0;
    LV2_URID atom_object = 0;
    LV2_URID atom_float = 0;
    LV2_URID atom_double = 0;
    LV2_URID atom_int = 0;
    LV2_URID atom_long = 0;
    LV2_URID atom_string = 0;
    LV2_URID midi_event = 0;
    LV2_URID time_position = 0;
    LV2_URID time_beats_per_minute = 0;
    LV2_URID log_error = 0;
    LV2_URID bank_state = 0;
    LV2_URID program_state = 0;
    LV2_URID preset_state = 0;
    LV2_URID state_changed = 0;
    LV2_URID atom_path = 0;
    LV2_URID atom_urid = 0;
    LV2_URID patch_get = 0;
    LV2_URID patch_set = 0;
    LV2_URID patch_property = 0;
    LV2_URID patch_value = 0;
    LV2_URID scale_property = 0;

    static Urids map(const LV2_URID_Map& map);
};

} // namespace quenmira::lv2
