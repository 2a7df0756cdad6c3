#include "preset_bank/preset_bank.hpp"

#include "log/log.hpp"
#include "preset_bank/chunk_header.hpp"
#include "preset_bank/preset_records.hpp"
#include "preset_bank/record_reader.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace quenmira {
namespace {

std::vector<char> chunk_bytes(const std::string& json) {
    std::vector<char> bytes(chunk_header.size() + json.size());
    const auto json_start = std::copy(chunk_header.begin(), chunk_header.end(), bytes.begin());
    std::copy(json.begin(), json.end(), json_start);
    return bytes;
}

// Calls visit(i) for every index i set in the taken words, in increasing order.
template <typename Visit>
void for_each_marked(const ParameterChangeSet::Words& words, Visit visit) {
    for (std::size_t k = 0; k < words.size(); ++k) {
        for (std::uint64_t rest = words[k]; rest != 0; rest &= rest - 1)
            visit(64 * k + static_cast<std::size_t>(std::countr_zero(rest)));
    }
}

// The record of a slot in a fresh bank, without its name: the catalogue defaults.
const PresetRecord& default_preset_record() {
    static const PresetRecord defaults = preset_record(Preset{AtomicSharedString("-")});
    return defaults;
}

// Whether the record is exactly what a fresh bank holds in that slot: every value
// written as the default's and the slot's number as its name. Such a slot reads
// back the same when a bank chunk leaves it out.
bool is_fresh_slot(const PresetRecord& record, std::size_t slot) {
    const std::vector<ParameterRecord>& defaults = default_preset_record().parameters;
    return record.name == numbered_preset_name(slot) &&
           std::equal(record.parameters.begin(), record.parameters.end(), defaults.begin(), defaults.end(),
                      [](const ParameterRecord& kept, const ParameterRecord& fresh) {
                          return kept.value_float == fresh.value_float;
                      });
}

} // namespace

std::string numbered_preset_name(std::size_t slot) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03zu", (slot + 1) % 1000);
    return digits;
}

PresetBank::PresetBank() {
    for (std::size_t slot = 0; slot < preset_count; ++slot)
        presets_[slot].name.store(numbered_preset_name(slot));
}

void PresetBank::select_preset(std::size_t index) {
    if (index >= preset_count)
        return;
    current_index_.exchange(index);
    preset_list_changed_.exchange(true);
    for (SyncParameter& parameter : presets_[index].parameters)
        parameter.value.set_flag();
    audio_changes_.mark_all();
    editor_changes_.mark_all();
}

// Both takes read the current preset after taking the marks, not before: a
// preset change between the two steps would otherwise deliver the old preset's
// pending values under the marks meant for the new one, whose values would then
// stay unapplied. Read afterwards, the index is at least as new as the marks.
bool PresetBank::get_changed_parameters_from_processing(ParameterChanges& changes) {
    const ParameterChangeSet::Words words = audio_changes_.take();
    if (ParameterChangeSet::is_empty(words))
        return false;
    Preset& preset = current();
    changes.fill(std::nullopt);
    for_each_marked(words, [&](std::size_t i) {
        if (i >= preset.parameters.size())
            return;
        const std::uint64_t previous = preset.parameters[i].value.fetch_clear_flag();
        if (AtomicParameterValue::is_pending(previous))
            changes[i] = AtomicParameterValue::value_from_bits(previous);
        else
            audio_changes_.mark(i); // the mark came before its value: look again next chunk
    });
    return true;
}

bool PresetBank::take_editor_changes(ParameterChanges& changes) {
    const ParameterChangeSet::Words words = editor_changes_.take();
    if (ParameterChangeSet::is_empty(words))
        return false;
    const Preset& preset = current();
    changes.fill(std::nullopt);
    for_each_marked(words, [&](std::size_t i) {
        if (i < preset.parameters.size())
            changes[i] = preset.parameters[i].value.get();
    });
    return true;
}

// Clamped when stored, so that what plays, what a chunk saves and what a reload
// gives back are one and the same value.
bool PresetBank::store_and_mark_from_host(Preset& preset, std::size_t index, double value) {
    if (std::isnan(value))
        return false;
    preset.parameters[index].value.set(clamped_sync_value(value));
    audio_changes_.mark(index);
    editor_changes_.mark(index);
    return true;
}

void PresetBank::set_parameter_from_host(std::size_t index, double value) {
    Preset& preset = current();
    if (index < preset.parameters.size())
        store_and_mark_from_host(preset, index, value);
}

bool PresetBank::set_parameter_text_from_host(std::size_t index, std::string_view text) {
    Preset& preset = current();
    if (index >= preset.parameters.size())
        return false;
    const std::optional<double> value = preset.parameters[index].value_from_text(text);
    return value && store_and_mark_from_host(preset, index, *value);
}

void PresetBank::set_parameter_from_editor(std::size_t index, double value) {
    Preset& preset = current();
    if (index >= preset.parameters.size() || std::isnan(value))
        return;
    preset.parameters[index].value.set(clamped_sync_value(value));
    audio_changes_.mark(index);
}

void PresetBank::rename_current_preset(std::string name) {
    current().name.store(std::move(name));
    preset_list_changed_.exchange(true);
}

std::vector<char> PresetBank::preset_chunk() const {
    return chunk_bytes(record_json(preset_record(current_preset())));
}

// The trailing run of fresh slots is left out: the reader gives every slot a bank
// does not list the defaults and its number, so a fresh bank is a few bytes and a
// bank costs the slots up to the last one that holds something.
std::vector<char> PresetBank::bank_chunk(const InstanceSettings& instance) const {
    BankRecord bank;
    bank.instance = instance;
    bank.presets.reserve(preset_count);
    for (const Preset& preset : presets_)
        bank.presets.push_back(preset_record(preset));
    while (!bank.presets.empty() && is_fresh_slot(bank.presets.back(), bank.presets.size() - 1))
        bank.presets.pop_back();
    return chunk_bytes(record_json(bank));
}

void PresetBank::mark_everything() {
    audio_changes_.mark_all();
    editor_changes_.mark_all();
    preset_list_changed_.exchange(true);
}

bool PresetBank::load_preset_chunk(std::string_view chunk) {
    const RecordReadResult<PresetRecord> read = read_preset_record(locate_chunk_json(chunk));
    if (!read.record || !current().import_preset_record(*read.record))
        return false;
    mark_everything();
    return true;
}

bool PresetBank::import_bank_from_bytes(std::string_view bytes, std::string* error, InstanceSettingsRead* instance) {
    RecordReadResult<BankRecord> read = read_bank_record(locate_chunk_json(bytes));
    if (!read.record) {
        if (error != nullptr)
            *error = std::move(read.error);
        return false;
    }
    const std::vector<PresetRecord>& records = read.record->presets;
    const std::size_t loaded = std::min(records.size(), preset_count);
    for (std::size_t slot = 0; slot < loaded; ++slot) {
        if (!has_valid_values(records[slot])) {
            if (error != nullptr)
                *error = "invalid value_float in preset " + std::to_string(slot + 1);
            return false;
        }
    }
    for (std::size_t slot = 0; slot < preset_count; ++slot) {
        Preset& preset = presets_[slot];
        if (slot < loaded) {
            preset.import_preset_record(records[slot]);
        } else {
            preset.import_preset_record(default_preset_record());
            preset.name.store(numbered_preset_name(slot));
        }
    }
    // The current program number stays: a host that restores a project selects the
    // program before or after loading the bank, and either order must end on it.
    select_preset(current_index());
    if (instance != nullptr)
        *instance = {read.record->instance, std::move(read.record->instance_problem),
                     std::move(read.record->tuning_problem)};
    return true;
}

bool PresetBank::load_bank_chunk(std::string_view chunk, InstanceSettingsRead* instance) {
    std::string error;
    if (import_bank_from_bytes(chunk, &error, instance))
        return true;
    log::error("Couldn't load bank data: " + error);
    return false;
}

} // namespace quenmira
