#pragma once
// One preset: its name and its parameter list in catalogue order.
#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/atomic_shared_string.hpp"

#include <string>

namespace quenmira {

struct PresetRecord;

struct Preset {
    // Lock-free readers; a rename never waits for them.
    AtomicSharedString name;
    // Built once from the catalogue, never resized or moved.
    SyncParameterList parameters = create_parameters();

    // Loads the record's name and values by position: parameter i takes the
    // record's i-th value; of the parameters the record lacks, those below
    // first_parameter_count keep theirs and later ones take their defaults (a
    // record never lists a later parameter that is at its default); extra
    // records are ignored. Values are stored pending and clamped to 0..1. Changes
    // nothing and answers false when one of the used values is not a decimal
    // number.
    bool import_preset_record(const PresetRecord& record);
};

// Whether every value of the record that a preset would use is a decimal number.
bool has_valid_values(const PresetRecord& record);

} // namespace quenmira
