/*
 * Moves sounds and settings between files, command-line text and a loaded plug-in, using the
 * plug-in's opcodes and parameter calls. Loading reads a file, tells a raw chunk from a program or
 * bank container, checks the plug-in ID where the container has one, and then hands over a chunk
 * or sets parameters one by one. Saving runs the other way: capture, encode, write. No state is
 * kept here; it lives in the plug-in, so the program selected at the time decides what the name,
 * parameter and preset calls act on. Refusals surface as RenderError.
 */
#include "plugin_state.hpp"

#include "file_io.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "vst2/plugin_info.hpp"
#include "preset_bank/chunk_header.hpp"
#include "render_error.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

namespace quenmira::render {
namespace {

using namespace vst2;

// Plug-ins are known to write past the 8, 24 or 32 bytes the interface names.
using TextBuffer = std::array<char, 256>;

std::string query_text(LoadedPlugin& plugin, int32 opcode, int32 index) {
    // Zero-filled, so a plug-in that ignores the opcode and writes nothing yields an empty string.
    TextBuffer buffer{};
    plugin.dispatch(opcode, index, 0, buffer.data());
    buffer.back() = '\0';
    return buffer.data();
}

std::string lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 0x7F can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string describe(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Compares the ID stored in the file with that of the loaded plug-in. The loaders call it before
// they change anything, so a mismatch leaves the plug-in as it was. Raw chunks carry no such ID
// and do not come through here.
void check_identity(LoadedPlugin& plugin, const std::filesystem::path& path, int32 fx_id, bool force) {
    if (fx_id == plugin.effect().uniqueID || force)
        return;
    throw RenderError(describe(path) + " belongs to another plug-in (fxID " + fx_id_text(fx_id) + ", " +
                      plugin.name() + " is " + fx_id_text(plugin.effect().uniqueID) +
                      "); use --force to load it anyway");
}

// Hands the chunk over: a private copy for the non-const pointer, with a zero byte
// after the chunk (not counted in its length), as some plug-ins (amsynth) read text
// chunks with strlen. Answers what effSetChunk answered.
intptr hand_over_chunk(LoadedPlugin& plugin, std::span<const std::uint8_t> chunk, bool program) {
    std::vector<std::uint8_t> copy(chunk.begin(), chunk.end());
    copy.push_back(0);
    // Index 1 means the current program and 0 the whole bank, the same convention as in get_chunk.
    return plugin.dispatch(effSetChunk, program ? 1 : 0, static_cast<intptr>(chunk.size()), copy.data());
}

// Many plug-ins (amsynth among them) answer effSetChunk with 0 whatever happened, so a
// 0 means a refusal only from one that answers 1 when given back its own state (which
// leaves that state as it is).
bool tells_refused_chunks(LoadedPlugin& plugin, bool program) {
    try {
        // The state fetched has to be of the same kind, program or bank, as the chunk that was
        // answered with 0, since a plug-in may treat the two differently.
        return hand_over_chunk(plugin, get_chunk(plugin, program), program) == 1;
    } catch (const RenderError&) {
        return false; // it gives no state to try with
    }
}

bool is_quenmira(LoadedPlugin& plugin) { return plugin.effect().uniqueID == plugin_info::unique_id; }

// The common end of every chunk load, raw or from a container. The checks run before the
// hand-over, so a chunk they turn down never reaches the plug-in.
void set_chunk(LoadedPlugin& plugin, std::span<const std::uint8_t> chunk, bool program,
               const std::filesystem::path& path) {
    if (!plugin.has_chunks())
        throw RenderError(describe(path) + " holds a chunk, but " + plugin.name() + " does not take chunks");
    if (chunk.empty())
        throw RenderError(describe(path) + " holds an empty chunk");
    const char* kind = program ? "preset" : "bank";
    // Built with an explicit length, as a chunk need not end in a zero byte and may contain some.
    const std::string_view text(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    // Only our own plug-in's format is known here, so chunks for others go through unexamined. The
    // header may stand anywhere in the chunk, not just at its start.
    if (is_quenmira(plugin) && text.find(chunk_header) == std::string_view::npos)
        throw RenderError(describe(path) + " is not a " + plugin.name() + " " + kind +
                          " (its chunk lacks the header '| vst2 preset data below |')");
    // The second test runs only after a 0. A plug-in that answers 0 here but 1 to its own state
    // has refused the chunk; one that answers 0 to both gives no usable answer, and the load
    // counts as done.
    if (hand_over_chunk(plugin, chunk, program) == 0 && tells_refused_chunks(plugin, program))
        throw RenderError(describe(path) + ": " + plugin.name() + " refused the " + kind + " it holds");
}

// Writes name and parameters into the program currently selected, so a caller loading a bank has
// to select each target first. The count is checked before the first write.
void apply_program_parameters(LoadedPlugin& plugin, const ProgramFile& program, const std::filesystem::path& path,
                              bool force) {
    const int32 count = plugin.effect().numParams;
    if (program.num_params != count && !force)
        throw RenderError(describe(path) + " has " + std::to_string(program.num_params) + " parameters, " +
                          plugin.name() + " has " + std::to_string(count) + "; use --force to load it anyway");
    // The opcode takes a non-const pointer, so it gets a copy instead of the caller's string.
    std::string name = program.name;
    plugin.dispatch(effSetProgramName, 0, 0, name.data());
    // Matters when a count mismatch is forced: with 40 values for a plug-in of 32 parameters the
    // last 8 are dropped, and with 20 values parameters 20 to 31 keep what they had. Using the
    // vector's size also keeps the index inside it, whatever num_params says.
    const int32 shared = std::min<int32>(count, static_cast<int32>(program.parameters.size()));
    for (int32 i = 0; i < shared; ++i)
        plugin.effect().setParameter(&plugin.effect(), i, program.parameters[i]);
}

void apply_program(LoadedPlugin& plugin, const ProgramFile& program, const std::filesystem::path& path, bool force) {
    if (program.chunk_form)
        set_chunk(plugin, program.chunk, true, path);
    else
        apply_program_parameters(plugin, program, path, force);
}

std::pair<std::string, std::string> split_assignment(const std::string& assignment, const char* option) {
    // Splits at the first equals sign, so "a=b=c" gives "a" and "b=c". An empty value is allowed
    // and left to the caller to judge; an empty name is not.
    const auto equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0)
        throw RenderError(std::string(option) + " expects NAME=VALUE, got '" + assignment + "'");
    return {assignment.substr(0, equals), assignment.substr(equals + 1)};
}

int parameter_by_name(LoadedPlugin& plugin, const std::string& name) {
    const int index = find_parameter(plugin, name);
    // find_parameter also answers -1 when several names match apart from case, so an ambiguous
    // name ends in this error too.
    if (index < 0)
        throw RenderError("unknown parameter '" + name + "' for " + plugin.name() + " (see --list-params)");
    return index;
}

// What our own plug-in's parameter takes as text, from its catalogue: none for any
// other plug-in, or when the parameter at that index is not the one the catalogue
// of this build has there.
std::optional<std::string> own_text_forms(LoadedPlugin& plugin, int index) {
    // The index has to be checked against the catalogue's size before the lookup below.
    if (plugin.effect().uniqueID != plugin_info::unique_id || index < 0 ||
        static_cast<std::size_t>(index) >= parameter_count)
        return std::nullopt;
    const std::unique_ptr<SyncParameterList> catalogue(new SyncParameterList(create_parameters()));
    const SyncParameter& parameter = (*catalogue)[static_cast<std::size_t>(index)];
    if (parameter.name != query_text(plugin, effGetParamName, index))
        return std::nullopt;
    return parameter.text_forms();
}

// Accepts the text only if all of it is a number: "12" gives 12, while "12a", " 12", "+12" and the
// empty string give none. set_parameter_value relies on this to tell an index from a name.
std::optional<int> parse_int(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Works like parse_int and does not depend on the locale, so the decimal separator is a point. It
// lets "nan" and "inf" through, which the caller has to reject.
std::optional<float> parse_float(const std::string& text) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Values stand in index order, which is how apply_program_parameters writes them back.
std::vector<float> current_parameters(LoadedPlugin& plugin) {
    std::vector<float> values;
    for (int32 i = 0; i < plugin.effect().numParams; ++i)
        values.push_back(plugin.effect().getParameter(&plugin.effect(), i));
    return values;
}

} // namespace

void load_preset(LoadedPlugin& plugin, const std::filesystem::path& path, bool force) {
    const auto bytes = read_file(path, "preset file");
    if (bytes.empty())
        throw RenderError("preset file " + describe(path) + " is empty");
    // Without the container's signature the whole file is taken as a chunk, and what it holds is
    // for set_chunk and the plug-in to judge.
    if (!is_fx_file(bytes)) {
        set_chunk(plugin, bytes, true, path); // a raw chunk in the plug-in's own format
        return;
    }
    if (is_bank_file(bytes))
        throw RenderError(describe(path) + " is a bank file; load it with --bank");
    ProgramFile program;
    // The decoder sees only bytes, so its errors get the file's path added here.
    try {
        program = decode_program_file(bytes);
    } catch (const RenderError& error) {
        throw RenderError(describe(path) + ": " + error.what());
    }
    check_identity(plugin, path, program.fx_id, force);
    apply_program(plugin, program, path, force);
}

void load_bank(LoadedPlugin& plugin, const std::filesystem::path& path, bool force) {
    const auto bytes = read_file(path, "bank file");
    if (bytes.empty())
        throw RenderError("bank file " + describe(path) + " is empty");
    if (!is_fx_file(bytes)) {
        // Passing false makes this a bank chunk; apart from that a raw file is treated as in
        // load_preset.
        set_chunk(plugin, bytes, false, path);
        return;
    }
    if (!is_bank_file(bytes))
        throw RenderError(describe(path) + " is a program file; load it with --preset");
    BankFile bank;
    try {
        bank = decode_bank_file(bytes);
    } catch (const RenderError& error) {
        throw RenderError(describe(path) + ": " + error.what());
    }
    check_identity(plugin, path, bank.fx_id, force);
    const int32 count = plugin.effect().numPrograms;
    if (bank.chunk_form) {
        // Which program is current after the load is the plug-in's business: selecting
        // one here would replace what the chunk restored in plug-ins (amsynth) whose
        // bank chunk holds only the current sound.
        set_chunk(plugin, bank.chunk, false, path);
        return;
    }
    // Only a surplus of programs needs force. A bank with fewer is loaded as it is, and the
    // plug-in's remaining programs stay untouched.
    if (bank.num_programs > count && !force)
        throw RenderError(describe(path) + " has " + std::to_string(bank.num_programs) + " programs, " +
                          plugin.name() + " has " + std::to_string(count) + "; use --force to load it anyway");
    for (int32 i = 0; i < std::min<int32>(count, static_cast<int32>(bank.programs.size())); ++i) {
        // Selecting comes first because the name and parameter calls that follow act on the
        // current program.
        plugin.dispatch(effSetProgram, 0, i);
        apply_program_parameters(plugin, bank.programs[static_cast<std::size_t>(i)], path, force);
    }
    // The loop leaves its last program selected, so the bank's own choice is restored, limited to
    // what exists: 130 in a plug-in with 128 programs becomes 127. The guard is needed because
    // clamp is undefined when its upper bound is below the lower one, as with a count of 0.
    if (count > 0)
        plugin.dispatch(effSetProgram, 0, std::clamp<int32>(bank.current_program, 0, count - 1));
}

// Programs count from 0. The range is checked here so that the caller gets an error instead of
// depending on how the plug-in treats a bad number.
void select_program(LoadedPlugin& plugin, int program) {
    const int32 count = plugin.effect().numPrograms;
    if (program < 0 || program >= count)
        throw RenderError("program " + std::to_string(program) + " does not exist (" + plugin.name() + " has " +
                          std::to_string(count) + " programs, 0 to " + std::to_string(count - 1) + ")");
    plugin.dispatch(effSetProgram, 0, program);
}

void set_program_name(LoadedPlugin& plugin, const std::string& name) {
    // The limit is in bytes, not characters, so a name with multi-byte characters reaches it
    // sooner. A name of exactly the limit is accepted.
    if (name.size() > static_cast<std::size_t>(kVstMaxProgNameLen))
        throw RenderError("program name '" + name + "' is longer than " + std::to_string(kVstMaxProgNameLen) +
                          " bytes");
    std::string writable = name;
    plugin.dispatch(effSetProgramName, 0, 0, writable.data());
}

void set_parameter_text(LoadedPlugin& plugin, const std::string& assignment) {
    const auto [name, text] = split_assignment(assignment, "--set");
    const int index = parameter_by_name(plugin, name);
    AEffect& effect = plugin.effect();
    // Has to be read before the text is sent, as a change in value is the second sign of
    // acceptance used below.
    const float before = effect.getParameter(&effect, index);
    std::string writable = text;
    const intptr accepted = plugin.dispatch(effString2Parameter, index, 0, writable.data());
    // Some plug-ins apply the text but answer 0, as the old default implementation did.
    if (accepted == 0 && effect.getParameter(&effect, index) == before) {
        const std::string refusal = plugin.name() + " refused the text '" + text + "' for parameter '" + name + "'";
        // Our own plug-in's catalogue can say which texts are valid; for others the message ends
        // at the refusal.
        const std::optional<std::string> forms = own_text_forms(plugin, index);
        throw RenderError(forms ? refusal + ", which takes " + *forms : refusal);
    }
}

void set_parameter_value(LoadedPlugin& plugin, const std::string& assignment) {
    const auto [key, text] = split_assignment(assignment, "--set-value");
    const std::optional<int> number = parse_int(key);
    // A key that is wholly a number is taken as an index; anything else is looked up as a name. A
    // name lookup yields a valid index or throws, so the range check below matters for typed
    // indices.
    const int index = number ? *number : parameter_by_name(plugin, key);
    if (index < 0 || index >= plugin.effect().numParams)
        throw RenderError("parameter index " + key + " does not exist (" + plugin.name() + " has " +
                          std::to_string(plugin.effect().numParams) + " parameters)");
    const std::optional<float> value = parse_float(text);
    // The finite test catches NaN, which would pass both range comparisons because every
    // comparison with it is false.
    if (!value || !std::isfinite(*value) || *value < 0.0f || *value > 1.0f)
        throw RenderError("--set-value needs a value from 0 to 1, got '" + text + "'");
    plugin.effect().setParameter(&plugin.effect(), index, *value);
}

void set_noise_seed(LoadedPlugin& plugin, std::uint64_t seed) {
    // The tag goes in as the index and the seed as the value. Any answer other than 1 counts as
    // not supported.
    if (plugin.dispatch(effVendorSpecific, kQuenmiraNoiseSeedTag, static_cast<intptr>(seed)) != 1)
        throw RenderError("--seed: " + plugin.name() +
                          " takes no noise seed (it does not answer Quenmira's seed call)");
}

void set_midi_channel(LoadedPlugin& plugin, int channel) {
    if (plugin.dispatch(effVendorSpecific, kQuenmiraMidiChannelTag, channel) != 1)
        throw RenderError("--channel: " + plugin.name() +
                          " takes no MIDI channel setting (it does not answer Quenmira's channel call)");
}

void set_tuning(LoadedPlugin& plugin, const std::string& scale, const std::string& keymap) {
    // The struct borrows the callers' strings for the length of the call. An empty keymap becomes
    // a null pointer, and reason starts out zeroed, so text found there afterwards was written by
    // the plug-in.
    QuenmiraTuningFiles files{scale.c_str(), keymap.empty() ? nullptr : keymap.c_str(), {}};
    if (plugin.dispatch(effVendorSpecific, kQuenmiraTuningTag, 0, &files) == 1)
        return;
    files.reason[sizeof files.reason - 1] = '\0';
    // Separates two failures: no reason means the call was not understood, while a reason means it
    // was understood and the files were turned down.
    if (files.reason[0] == '\0')
        throw RenderError("--scale: " + plugin.name() + " takes no tuning (it does not answer Quenmira's tuning call)");
    throw RenderError("--scale: " + std::string(files.reason));
}

// The plug-in stores a pointer to its own memory in data and answers the size. The bytes are
// copied out at once, and the plug-in's memory is neither kept nor freed here.
std::vector<std::uint8_t> get_chunk(LoadedPlugin& plugin, bool program) {
    void* data = nullptr;
    const intptr size = plugin.dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr)
        throw RenderError(plugin.name() + " returned no state chunk");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + size};
}

// Records the current program as a chunk if the plug-in offers chunks, otherwise as parameter
// values, so only one of the two fields is filled. The name is stored beside it either way.
ProgramFile capture_program(LoadedPlugin& plugin) {
    ProgramFile program;
    program.chunk_form = plugin.has_chunks();
    program.fx_id = plugin.effect().uniqueID;
    program.fx_version = plugin.effect().version;
    program.num_params = plugin.effect().numParams;
    program.name = query_text(plugin, effGetProgramName, 0);
    if (program.chunk_form)
        program.chunk = get_chunk(plugin, true);
    else
        program.parameters = current_parameters(plugin);
    return program;
}

BankFile capture_bank(LoadedPlugin& plugin) {
    BankFile bank;
    bank.chunk_form = plugin.has_chunks();
    bank.fx_id = plugin.effect().uniqueID;
    bank.fx_version = plugin.effect().version;
    bank.num_programs = plugin.effect().numPrograms;
    // Remembered before the loop below, which selects every program in turn; the last dispatch
    // puts it back.
    bank.current_program = static_cast<std::int32_t>(plugin.dispatch(effGetProgram));
    if (bank.chunk_form) {
        // One chunk covers the whole bank, so no program has to be selected.
        bank.chunk = get_chunk(plugin, false);
        return bank;
    }
    for (int32 i = 0; i < bank.num_programs; ++i) {
        plugin.dispatch(effSetProgram, 0, i);
        bank.programs.push_back(capture_program(plugin));
    }
    plugin.dispatch(effSetProgram, 0, bank.current_program);
    return bank;
}

void save_preset(LoadedPlugin& plugin, const std::filesystem::path& path) {
    // Capture and encoding finish before the write begins, so if either throws, an existing file
    // at that path is not touched.
    write_file_atomically(path, encode_program_file(capture_program(plugin)));
}

void save_bank(LoadedPlugin& plugin, const std::filesystem::path& path) {
    write_file_atomically(path, encode_bank_file(capture_bank(plugin)));
}

std::vector<ParameterInfo> list_parameters(LoadedPlugin& plugin) {
    std::vector<ParameterInfo> parameters;
    for (int32 i = 0; i < plugin.effect().numParams; ++i) {
        ParameterInfo info;
        info.index = i;
        info.name = query_text(plugin, effGetParamName, i);
        info.display = query_text(plugin, effGetParamDisplay, i);
        const std::string label = query_text(plugin, effGetParamLabel, i);
        // The unit is added only when there is one, so "440" with the label "Hz" reads "440 Hz"
        // and a parameter without a unit gets no trailing space.
        if (!label.empty())
            info.display += " " + label;
        info.value = plugin.effect().getParameter(&plugin.effect(), i);
        parameters.push_back(std::move(info));
    }
    return parameters;
}

// An exact match wins at once, even after a looser one: with "Gain" at 0 and "gain" at 1, "gain"
// gives 1, while "GAIN" fits both and gives -1. Among identical names the first is taken.
int find_parameter(LoadedPlugin& plugin, const std::string& name) {
    int folded_match = -1;
    int folded_count = 0;
    const std::string wanted = lower(name);
    for (int32 i = 0; i < plugin.effect().numParams; ++i) {
        const std::string candidate = query_text(plugin, effGetParamName, i);
        if (candidate == name)
            return i;
        if (lower(candidate) == wanted) {
            folded_match = i;
            ++folded_count;
        }
    }
    // Case-insensitive only when it names exactly one parameter.
    return folded_count == 1 ? folded_match : -1;
}

} // namespace quenmira::render
