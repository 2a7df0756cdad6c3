/*
 * Saves an instance's sound into LV2 state properties and reads it back. Saving writes the whole
 * bank and then the current program. Restoring looks for a bank first and turns to a single preset
 * only if there is none. Types and the program number are checked before the bank is loaded, so a
 * state refused by these checks leaves the instance as it was.
 */
#include "lv2/plugin_state.hpp"

#include "instance/plugin_instance.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quenmira::lv2 {

namespace {

// Tells the host that the value is plain bytes it may copy, with nothing in it that ties it to
// this machine.
constexpr std::uint32_t portable_value = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;

// A view of a value the host holds: the data is not copied or freed here, and is used only while
// the restore call lasts.
struct Retrieved {
    const void* data = nullptr;
    std::size_t size = 0;
    std::uint32_t type = 0;
};

std::optional<Retrieved> retrieve_value(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, LV2_URID key) {
    Retrieved value;
    std::uint32_t flags = 0;
    value.data = retrieve(handle, key, &value.size, &value.type, &flags);
    // A null answer means the state has no such property, which callers treat as a case of its own
    // and not as an error. The flags are not looked at.
    if (value.data == nullptr) {
        return std::nullopt;
    }
    return value;
}

// The program stored beside the bank: absent, or a valid preset index.
struct ProgramRead {
    // Both fields empty means nothing was stored; a non-empty problem means the stored value was
    // refused.
    std::optional<std::size_t> program;
    std::string problem;
};

ProgramRead read_program(const std::optional<Retrieved>& stored, const Urids& urids) {
    if (!stored) {
        return {};
    }
    // Type and size are checked before the cast below, which reads exactly four bytes.
    if (stored->type != urids.atom_int || stored->size != sizeof(std::int32_t)) {
        return {std::nullopt, "the program is not an atom:Int"};
    }
    const std::int32_t program = *static_cast<const std::int32_t*>(stored->data);
    // The sign is tested before the cast to an unsigned type. -1 fails the first test, and a
    // number equal to program_count() fails the second.
    if (program < 0 || static_cast<std::size_t>(program) >= PluginInstance::program_count()) {
        return {std::nullopt, "program " + std::to_string(program) + " is not between 0 and 127"};
    }
    return {static_cast<std::size_t>(program), {}};
}

// The string's text without the terminating zero byte(s) LV2 strings carry.
std::string_view string_text(const Retrieved& stored) {
    // The view points into the host's memory. Four bytes "ab" and two zeros give the two-character
    // text "ab"; a size of zero gives an empty text.
    std::string_view text(static_cast<const char*>(stored.data), stored.size);
    while (!text.empty() && text.back() == '\0') {
        text.remove_suffix(1);
    }
    return text;
}

LV2_State_Status restore_preset(PluginInstance& instance, const Urids& urids, const std::optional<Retrieved>& preset,
                                std::string& problem) {
    // With neither bank nor preset there is nothing to load, and that counts as success.
    if (!preset) {
        return LV2_STATE_SUCCESS;
    }
    if (preset->type != urids.atom_string) {
        problem = "the preset is not an atom:String";
        return LV2_STATE_ERR_BAD_TYPE;
    }
    const std::string_view chunk = string_text(*preset);
    // The Program scope loads one preset and does not change which program is selected here.
    if (!instance.load_state(chunk, StateScope::Program)) {
        problem = "the preset chunk does not read";
        return LV2_STATE_ERR_UNKNOWN;
    }
    return LV2_STATE_SUCCESS;
}

} // namespace

LV2_State_Status save_state(const PluginInstance& instance, const Urids& urids, LV2_State_Store_Function store,
                            LV2_State_Handle handle) {
    std::vector<char> bank = instance.save_state(StateScope::Bank);
    // The size of an LV2 string includes its terminating zero, so the zero is added before size()
    // is taken.
    bank.push_back('\0');
    const LV2_State_Status stored =
        store(handle, urids.bank_state, bank.data(), bank.size(), urids.atom_string, portable_value);
    // If the bank could not be stored, the program is not stored either, as its number means
    // little without the bank.
    if (stored != LV2_STATE_SUCCESS) {
        return stored;
    }
    // Fixed to 32 bits, the size of an atom:Int, which read_program() insists on.
    const auto program = static_cast<std::int32_t>(instance.program());
    return store(handle, urids.program_state, &program, sizeof program, urids.atom_int, portable_value);
}

LV2_State_Status restore_state(PluginInstance& instance, const Urids& urids, LV2_State_Retrieve_Function retrieve,
                               LV2_State_Handle handle, std::string& problem) {
    const std::optional<Retrieved> bank = retrieve_value(retrieve, handle, urids.bank_state);
    // A state that holds a bank never has its preset property looked up.
    if (!bank) {
        return restore_preset(instance, urids, retrieve_value(retrieve, handle, urids.preset_state), problem);
    }
    if (bank->type != urids.atom_string) {
        problem = "the bank is not an atom:String";
        return LV2_STATE_ERR_BAD_TYPE;
    }
    // Read ahead of load_bank(): a wrong program found afterwards would leave the new bank in
    // place although an error is returned.
    const ProgramRead program = read_program(retrieve_value(retrieve, handle, urids.program_state), urids);
    if (!program.problem.empty()) {
        problem = program.problem;
        return LV2_STATE_ERR_BAD_TYPE;
    }
    std::string error;
    if (!instance.load_bank(string_text(*bank), error)) {
        problem = "Couldn't load bank data: " + error;
        return LV2_STATE_ERR_UNKNOWN;
    }
    // Selected after the load, so the number picks a preset of the new bank. A bank stored without
    // a program is accepted, and no selection is made here.
    if (program.program) {
        instance.select_program(*program.program);
    }
    return LV2_STATE_SUCCESS;
}

} // namespace quenmira::lv2
