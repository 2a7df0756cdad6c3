/*
 * Checks a preset record's value texts and copies them into a preset. The import parses into a
 * local array first, so a bad value leaves the preset untouched. It marks no change set, so the
 * caller has to do that afterwards.
 */
#include "preset_bank/preset.hpp"

#include "preset_bank/number_text.hpp"
#include "preset_bank/preset_records.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace quenmira {

bool has_valid_values(const PresetRecord& record) {
    // Records past the catalogue's end are not checked, since an import ignores them too.
    const std::size_t count = std::min(record.parameters.size(), parameter_count);
    return std::all_of(
        record.parameters.begin(), record.parameters.begin() + static_cast<std::ptrdiff_t>(count),
        [](const ParameterRecord& parameter) { return parse_number_text(parameter.value_float).has_value(); });
}

bool Preset::import_preset_record(const PresetRecord& record) {
    const std::size_t count = std::min(record.parameters.size(), parameters.size());
    // Every value is checked before the first one is written.
    std::array<double, parameter_count> values{};
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<double> value = parse_number_text(record.parameters[i].value_float);
        if (!value)
            return false;
        values[i] = clamped_sync_value(*value);
    }
    // Nothing from here on can refuse the record. Name and values are stored one by one, so a
    // concurrent reader may see a mix of old and new.
    name.store(record.name);
    for (std::size_t i = 0; i < count; ++i)
        parameters[i].value.set(values[i]);
    for (std::size_t i = std::max(count, first_parameter_count); i < parameters.size(); ++i)
        parameters[i].value.set(row_value(i).default_sync);
    return true;
}

} // namespace quenmira
