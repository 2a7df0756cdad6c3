/*
 * Carries the host's parameter, program and state calls to one preset bank, checking indices first
 * so that an invalid one reads as zero, false or empty and writes nothing. Single parameter and
 * program calls take no lock here, while whole chunks are saved and loaded under one mutex. A bank
 * chunk also carries the instance's MIDI channel and tuning, which are applied only once the bank
 * itself has loaded. A newly created state starts from the embedded bank.
 */
#include "preset_bank/sync_state.hpp"

#include "embedded_data.hpp"
#include "log/log.hpp"
#include "preset_bank/utf8.hpp"

namespace quenmira {

QUENMIRA_EMBEDDED(default_bank)

namespace {

// Null for an index past the end, which the callers turn into 0, false or an empty string. The
// pointer leads into the preset passed in, so it must not outlive that preset.
const SyncParameter* host_parameter(const Preset& preset, std::size_t index) {
    return index < preset.parameters.size() ? &preset.parameters[index] : nullptr;
}

} // namespace

void SyncState::set_parameter(std::size_t index, double value) {
    if (index < parameter_count)
        bank.set_parameter_from_host(index, value);
}

double SyncState::get_parameter(std::size_t index) const {
    const SyncParameter* parameter = host_parameter(bank.current_preset(), index);
    return parameter != nullptr ? parameter->value.get() : 0.0;
}

bool SyncState::can_be_automated(std::size_t index) const {
    // The index is checked first, so row_value is reached only for a parameter the current preset
    // has.
    return host_parameter(bank.current_preset(), index) != nullptr && row_value(index).automatable;
}

std::string SyncState::parameter_display(std::size_t index) const {
    const SyncParameter* parameter = host_parameter(bank.current_preset(), index);
    return parameter != nullptr ? parameter->text_from_value(parameter->value.get()) : std::string();
}

std::string SyncState::parameter_name(std::size_t index) const {
    const SyncParameter* parameter = host_parameter(bank.current_preset(), index);
    return parameter != nullptr ? parameter->name : std::string();
}

bool SyncState::set_parameter_text(std::size_t index, std::string_view text) {
    const std::string owned = utf8_lossy(text);
    return index < parameter_count && bank.set_parameter_text_from_host(index, owned);
}

void SyncState::set_program(std::size_t index) {
    if (index < PresetBank::preset_count)
        bank.select_preset(index);
}

std::size_t SyncState::program() const { return bank.current_index(); }

void SyncState::set_program_name(std::string_view text) { bank.rename_current_preset(utf8_lossy(text)); }

std::string SyncState::program_name(std::size_t index) const {
    return index < PresetBank::preset_count ? bank.preset(index).name.load().str() : std::string();
}

std::string SyncState::current_program_name() const { return bank.current_preset().name.load().str(); }

std::vector<char> SyncState::get_chunk(bool preset_only) const {
    std::lock_guard lock(chunk_mutex_);
    return preset_only ? bank.preset_chunk() : bank.bank_chunk(instance_settings());
}

bool SyncState::set_chunk(std::span<const char> data, bool preset_only) {
    const std::string_view chunk(data.data(), data.size());
    std::lock_guard lock(chunk_mutex_);
    // No instance settings are taken on this path, so loading a preset leaves the channel and
    // tuning alone.
    if (preset_only)
        return bank.load_preset_chunk(chunk);
    InstanceSettingsRead instance;
    if (!bank.load_bank_chunk(chunk, &instance))
        return false;
    // A refused bank has already returned, so it cannot change the channel or tuning. The mutex is
    // still held, which keeps get_chunk from saving the new bank with the old settings.
    take_instance_settings(instance);
    return true;
}

bool SyncState::set_bank_chunk(std::string_view chunk, std::string& error) {
    // The mutex is not recursive, so this calls the bank directly; going through set_chunk from
    // here would lock it twice.
    std::lock_guard lock(chunk_mutex_);
    InstanceSettingsRead instance;
    if (!bank.import_bank_from_bytes(chunk, &error, &instance))
        return false;
    take_instance_settings(instance);
    return true;
}

InstanceSettings SyncState::instance_settings() const { return {midi_channel(), tuning.current()}; }

// Both callers hold chunk_mutex_. A problem is logged but does not stop the load: the settings are
// stored either way, and the channel and tuning report their problems separately.
void SyncState::take_instance_settings(const InstanceSettingsRead& read) {
    if (!read.problem.empty())
        log::error("bank instance settings: " + read.problem + "; the instance hears every MIDI channel (omni)");
    if (!read.tuning_problem.empty())
        log::error("bank instance settings: " + read.tuning_problem + "; the instance plays " +
                   std::string(equal_temperament_description));
    set_midi_channel(read.settings.midi_channel);
    tuning.set(read.settings.tuning);
}

bool load_default_bank(PresetBank& bank) {
    const std::span<const unsigned char> bytes = embedded_default_bank();
    std::string error;
    // No settings object is passed, so the instance keeps the channel and tuning it has.
    if (bank.import_bank_from_bytes({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, &error))
        return true;
    log::error("import bank from bytes: " + error);
    return false;
}

std::shared_ptr<SyncState> create_sync_state(std::unique_ptr<HostServices> host) {
    auto state = std::make_shared<SyncState>(std::move(host));
    if (!load_default_bank(state->bank))
        return nullptr;
    return state;
}

} // namespace quenmira
