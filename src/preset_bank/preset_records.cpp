#include "preset_bank/preset_records.hpp"

#include "preset_bank/number_text.hpp"
#include "preset_bank/preset.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace quenmira {
namespace {

using Json = nlohmann::ordered_json;

Json to_json(const PresetRecord& record) {
    Json parameters = Json::array();
    for (const ParameterRecord& parameter : record.parameters) {
        Json member = Json::object();
        member["name"] = parameter.name;
        member["value_float"] = parameter.value_float;
        member["value_text"] = parameter.value_text;
        parameters.push_back(std::move(member));
    }
    Json preset = Json::object();
    preset["name"] = record.name;
    preset["parameters"] = std::move(parameters);
    return preset;
}

// A scale is stored as its files' text, so that the session reopens in tune
// wherever the files are; key frequencies (Hz, 0 silent) as exact doubles.
Json to_json(const Tuning& tuning) {
    Json member = Json::object();
    if (tuning.source() == Tuning::Source::Keys) {
        if (!tuning.name().empty())
            member["name"] = tuning.name();
        Json keys = Json::array();
        for (std::size_t key = 0; key < key_count; ++key)
            keys.push_back(tuning.table().frequency(key));
        member["keys"] = std::move(keys);
        return member;
    }
    member["scl"] = tuning.scale_text();
    if (!tuning.keymap_text().empty())
        member["kbm"] = tuning.keymap_text();
    return member;
}

// The decimal text of a stored value. Values are stored clamped into 0…1 and never
// NaN; should an infinity or a NaN get through all the same, it is written as the
// nearest normal value (NaN as 0), as it has no decimal form, so that one such
// value cannot make the whole chunk unreadable.
std::string stored_value_text(double value) {
    if (std::isnan(value))
        return number_text(0.0);
    if (std::isinf(value))
        return number_text(value > 0.0 ? 1.0 : 0.0);
    return number_text(value);
}

std::string pretty(const Json& json) {
    // Texts that are not valid UTF-8 (a name set through the API with raw bytes)
    // are written with U+FFFD rather than producing unreadable JSON.
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

// How many parameters the record lists: the first ones always, later ones up to
// the last whose written value is not its default's. A preset that leaves every
// later parameter at its default thus writes the bytes it wrote before they
// existed, and a reader gives the ones left out their defaults again.
std::size_t listed_parameter_count(const Preset& preset) {
    for (std::size_t count = preset.parameters.size(); count > first_parameter_count; --count) {
        const std::size_t index = count - 1;
        if (stored_value_text(preset.parameters[index].value.get()) !=
            stored_value_text(row_value(index).default_sync))
            return count;
    }
    return std::min(first_parameter_count, preset.parameters.size());
}

} // namespace

PresetRecord preset_record(const Preset& preset) {
    PresetRecord record;
    record.name = preset.name.load().str();
    const std::size_t listed = listed_parameter_count(preset);
    record.parameters.reserve(listed);
    for (std::size_t index = 0; index < listed; ++index) {
        const SyncParameter& parameter = preset.parameters[index];
        const double value = parameter.value.get();
        record.parameters.push_back({parameter.name, stored_value_text(value), parameter.text_from_value(value)});
    }
    return record;
}

std::string record_json(const PresetRecord& record) { return pretty(to_json(record)); }

std::string record_json(const BankRecord& record) {
    Json presets = Json::array();
    for (const PresetRecord& preset : record.presets)
        presets.push_back(to_json(preset));
    Json bank = Json::object();
    bank["presets"] = std::move(presets);
    if (!record.instance.is_default()) {
        Json instance = Json::object();
        if (!record.instance.midi_channel.is_omni())
            instance["midi_channel"] = record.instance.midi_channel.number();
        if (!record.instance.tuning.is_equal_temperament())
            instance["tuning"] = to_json(record.instance.tuning);
        bank["instance"] = std::move(instance);
    }
    return pretty(bank);
}

} // namespace quenmira
