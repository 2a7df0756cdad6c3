#include "preset_bank/preset_records.hpp"

#include "preset_bank/number_text.hpp"
#include "preset_bank/preset.hpp"

#include <nlohmann/json.hpp>

namespace quenmira {
namespace {

using Json = nlohmann::ordered_json;

Json to_json(const PresetRecord& record)
{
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

std::string pretty(const Json& json)
{
    // Texts that are not valid UTF-8 (a name set through the API with raw bytes)
    // are written with U+FFFD rather than producing unreadable JSON.
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

} // namespace

PresetRecord preset_record(const Preset& preset)
{
    PresetRecord record;
    record.name = preset.name.load().str();
    record.parameters.reserve(preset.parameters.size());
    for (const SyncParameter& parameter : preset.parameters) {
        const double value = parameter.value.get();
        record.parameters.push_back({parameter.name, number_text(value), parameter.text_from_value(value)});
    }
    return record;
}

std::string record_json(const PresetRecord& record)
{
    return pretty(to_json(record));
}

std::string record_json(const BankRecord& record)
{
    Json presets = Json::array();
    for (const PresetRecord& preset : record.presets)
        presets.push_back(to_json(preset));
    Json bank = Json::object();
    bank["presets"] = std::move(presets);
    return pretty(bank);
}

} // namespace quenmira
