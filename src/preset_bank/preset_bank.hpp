#pragma once
// The bank of 128 presets with the change tracking shared, without locks, by the
// host's threads, the audio thread and the editor.
//
// Every write stores the value with its pending flag first and marks the change
// sets afterwards. The audio side clears the flags of what it applies; a mark
// whose value it finds unflagged is retried at its next take, which covers a mark
// that became visible before its value.
#include "preset_bank/instance_settings.hpp"
#include "preset_bank/parameter_change_set.hpp"
#include "preset_bank/preset.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmira {

// Entry i holds parameter i's new sync value; filled in place, never allocated.
using ParameterChanges = std::array<std::optional<double>, parameter_count>;

class PresetBank {
public:
    static constexpr std::size_t preset_count = 128;

    // 128 presets named "001" to "128" with the catalogue defaults, preset 0
    // current, nothing marked. The built-in bank is loaded separately.
    PresetBank();
    PresetBank(const PresetBank&) = delete;
    PresetBank& operator=(const PresetBank&) = delete;

    const Preset& preset(std::size_t slot) const { return presets_[slot]; } // slot < 128
    std::size_t current_index() const { return current_index_.load(); }
    const Preset& current_preset() const { return presets_[current_index()]; }

    // Makes preset `index` current and marks all its values for the audio side and
    // the editor; 128 or more is ignored.
    void select_preset(std::size_t index);

    // Audio side, once per chunk. False when nothing was marked since the last
    // take (`changes` untouched); otherwise every entry is set, present for each
    // pending value, whose flag is cleared. Lock-free and allocation-free.
    bool get_changed_parameters_from_processing(ParameterChanges& changes);
    // Editor, once per frame: the same shape for the editor's marks; flags are
    // neither read nor cleared.
    bool take_editor_changes(ParameterChanges& changes);
    // Editor: true when names or the current preset changed since the last call.
    bool take_preset_list_changed() { return preset_list_changed_.exchange(false); }
    bool preset_list_changed() const { return preset_list_changed_.load(); }

    // Write paths on the current preset; indices beyond its parameters are ignored.
    // Host: stored clamped into 0..1 (NaN changes nothing), marked for the audio
    // side and then the editor.
    void set_parameter_from_host(std::size_t index, double value);
    // Host text entry: parsed by the parameter's value type, then as above; false
    // (nothing changed) when the index is out of range or the text not accepted.
    bool set_parameter_text_from_host(std::size_t index, std::string_view text);
    // Editor gesture: clamped to 0..1 (NaN ignored), marked for the audio side
    // only, since the editor already shows it.
    void set_parameter_from_editor(std::size_t index, double value);
    void rename_current_preset(std::string name);

    // Chunks: the header line, then the pretty JSON of the record. The bank lists
    // the slots up to the last one that is not exactly fresh (catalogue defaults
    // under its number); loading it gives the slots left out just that.
    // The bank chunk carries the instance's settings beside the presets.
    std::vector<char> preset_chunk() const;
    std::vector<char> bank_chunk(const InstanceSettings& instance = {}) const;
    // Loads a preset chunk into the current preset; false, silently and with
    // nothing changed, when it does not read.
    bool load_preset_chunk(std::string_view chunk);
    // Loads a bank: slots beyond the record get the default values and numbered
    // names, then the current preset is selected again (its number is kept, its
    // values are the new bank's). On failure nothing changes, `error` (when given)
    // receives the reader's text and the answer is false. `instance` (when given)
    // receives the instance settings the chunk holds, defaults for those it lacks.
    bool import_bank_from_bytes(std::string_view bytes, std::string* error = nullptr,
                                InstanceSettingsRead* instance = nullptr);
    // import_bank_from_bytes, logging "Couldn't load bank data: …" on failure.
    bool load_bank_chunk(std::string_view chunk, InstanceSettingsRead* instance = nullptr);

private:
    Preset& current() { return presets_[current_index_.load()]; }
    // False (nothing stored) for NaN.
    bool store_and_mark_from_host(Preset& preset, std::size_t index, double value);
    void mark_everything();

    std::array<Preset, preset_count> presets_;
    std::atomic<std::size_t> current_index_{0}; // always below 128
    ParameterChangeSet audio_changes_;
    ParameterChangeSet editor_changes_;
    std::atomic<bool> preset_list_changed_{false};
};

// "001" … "128" for slots 0 … 127.
std::string numbered_preset_name(std::size_t slot);

} // namespace quenmira
