#include "preset_bank/sync_state.hpp"

#include "embedded_data.hpp"
#include "log/log.hpp"
#include "preset_bank/utf8.hpp"

namespace quenmira {

QUENMIRA_EMBEDDED(default_bank)

std::optional<std::size_t> host_parameter_index(std::int32_t index, std::size_t parameter_count)
{
    const auto widened = static_cast<std::uint64_t>(static_cast<std::int64_t>(index));
    if (widened >= parameter_count)
        return std::nullopt;
    return static_cast<std::size_t>(widened);
}

namespace {

const SyncParameter* host_parameter(const Preset& preset, std::int32_t index)
{
    const std::optional<std::size_t> i = host_parameter_index(index, preset.parameters.size());
    return i ? &preset.parameters[*i] : nullptr;
}

std::optional<std::size_t> program_index(std::int64_t index)
{
    const auto widened = static_cast<std::uint64_t>(index);
    if (widened >= PresetBank::preset_count)
        return std::nullopt;
    return static_cast<std::size_t>(widened);
}

} // namespace

void SyncState::set_parameter(std::int32_t index, float value)
{
    if (const auto i = host_parameter_index(index, parameter_count))
        bank.set_parameter_from_host(*i, static_cast<double>(value));
}

float SyncState::get_parameter(std::int32_t index) const
{
    const SyncParameter* parameter = host_parameter(bank.current_preset(), index);
    return parameter != nullptr ? static_cast<float>(parameter->value.get()) : 0.0f;
}

bool SyncState::can_be_automated(std::int32_t index) const
{
    return host_parameter(bank.current_preset(), index) != nullptr;
}

std::string SyncState::parameter_display(std::int32_t index) const
{
    const SyncParameter* parameter = host_parameter(bank.current_preset(), index);
    return parameter != nullptr ? parameter->text_from_value(parameter->value.get()) : std::string();
}

std::string SyncState::parameter_name(std::int32_t index) const
{
    const SyncParameter* parameter = host_parameter(bank.current_preset(), index);
    return parameter != nullptr ? parameter->name : std::string();
}

bool SyncState::string_to_parameter(std::int32_t index, std::string_view text)
{
    const std::string owned = utf8_lossy(text);
    const auto i = host_parameter_index(index, parameter_count);
    return i && bank.set_parameter_text_from_host(*i, owned);
}

void SyncState::set_program(std::int64_t index)
{
    if (const auto slot = program_index(index))
        bank.select_preset(*slot);
}

std::int64_t SyncState::program() const
{
    return static_cast<std::int64_t>(bank.current_index());
}

void SyncState::set_program_name(std::string_view text)
{
    bank.rename_current_preset(utf8_lossy(text));
}

std::string SyncState::program_name(std::int64_t index) const
{
    const auto slot = program_index(index);
    return slot ? bank.preset(*slot).name.load().str() : std::string();
}

std::string SyncState::current_program_name() const
{
    return bank.current_preset().name.load().str();
}

std::vector<char> SyncState::get_chunk(bool preset_only) const
{
    std::lock_guard lock(chunk_mutex_);
    return preset_only ? bank.preset_chunk() : bank.bank_chunk();
}

bool SyncState::set_chunk(std::span<const char> data, bool preset_only)
{
    const std::string_view chunk(data.data(), data.size());
    std::lock_guard lock(chunk_mutex_);
    return preset_only ? bank.load_preset_chunk(chunk) : bank.load_bank_chunk(chunk);
}

bool SyncState::set_bank_chunk(std::string_view chunk, std::string& error)
{
    std::lock_guard lock(chunk_mutex_);
    return bank.import_bank_from_bytes(chunk, &error);
}

bool load_default_bank(PresetBank& bank)
{
    const std::span<const unsigned char> bytes = embedded_default_bank();
    std::string error;
    if (bank.import_bank_from_bytes({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, &error))
        return true;
    log::error("import bank from bytes: " + error);
    return false;
}

std::shared_ptr<SyncState> create_sync_state(std::unique_ptr<HostServices> host)
{
    auto state = std::make_shared<SyncState>(std::move(host));
    if (!load_default_bank(state->bank))
        return nullptr;
    return state;
}

} // namespace quenmira
