// Loading preset and bank chunks into the bank: what is taken, what is kept,
// and that a failed load changes nothing.
#include "bank_test_support.hpp"

#include "parameters/parameter_catalogue.hpp"
#include "log/log.hpp"
#include "preset_bank/chunk_header.hpp"
#include "preset_bank/preset_records.hpp"
#include "preset_bank/record_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace quenmira {
namespace {

using testing::drained_state;
using ::testing::HasSubstr;
using ::testing::Not;

// The span points into text and owns nothing. A temporary string passed here lives until the end
// of the full expression, which is long enough for a set_chunk call in the same statement but not
// for a span kept in a variable.
std::span<const char> bytes_of(const std::string& text) { return {text.data(), text.size()}; }

// A preset record in JSON whose parameter i holds value(i), for `count` parameters.
template <typename Value>
std::string preset_json(const std::string& name, std::size_t count, Value value) {
    // Each entry has the same name "p" and text "t", so a load can only match entries to
    // parameters by their position.
    PresetRecord record{name, {}};
    for (std::size_t i = 0; i < count; ++i)
        record.parameters.push_back({"p", value(i), "t"});
    return record_json(record);
}

// Parameter i of slot s holds (s + i) / 1000, so slot 2, parameter 5 is written as "0.007000".
// std::to_string keeps six decimals, which is enough for thousandths: the text reads back as the
// same double as 0.007.
std::string bank_json(std::size_t presets, std::size_t parameters) {
    std::string json = "{\"presets\": [";
    for (std::size_t slot = 0; slot < presets; ++slot) {
        // The comma goes before each preset but the first, so the list has no trailing comma,
        // which JSON forbids.
        json += (slot > 0 ? ", " : "") + preset_json("P" + std::to_string(slot), parameters, [&](std::size_t i) {
                    return std::to_string(static_cast<double>(slot + i) / 1000.0);
                });
    }
    return json + "]}";
}

// Everything a load could change, to compare before and after a failed one.
std::string bank_state(SyncState& state) {
    std::ostringstream out;
    out << state.program() << '\n' << std::string(state.get_chunk(false).data(), state.get_chunk(false).size());
    // The chunk alone would miss a load that only marks values as changed. The raw bits carry the
    // pending mark besides the value, and they are taken for all slots, not just the current one.
    for (std::size_t slot = 0; slot < PresetBank::preset_count; ++slot) {
        for (const SyncParameter& parameter : state.bank.preset(slot).parameters)
            out << parameter.value.load_bits() << ' ';
    }
    return out.str();
}

// Captures the log of one scope in a temporary home directory.
class LogCapture {
public:
    // The process id in the directory name keeps test processes that run at the same time out of
    // each other's logs.
    LogCapture() {
        home_ = std::filesystem::temp_directory_path() / ("quenmira-bank-log-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not survive a change of the environment.
        if (const char* home = std::getenv("HOME"))
            old_home_ = home;
        ::setenv("HOME", home_.c_str(), 1);
        // The log has to be opened after HOME points at the temporary directory, as text() looks
        // for the file below it.
        log::open();
    }
    // The log is closed before its directory is removed, and HOME is put back for the tests that
    // follow.
    ~LogCapture() {
        log::close();
        if (old_home_)
            ::setenv("HOME", old_home_->c_str(), 1);
        std::filesystem::remove_all(home_);
    }
    // Closing the log first makes sure that what was logged has reached the file. This ends the
    // capture, so call it after the loads under test. The destructor closes the log again, so
    // log::close has to bear a second call.
    std::string text() {
        log::close();
        std::ifstream file(home_ / "tmp" / "Quenmira.log");
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

private:
    std::filesystem::path home_;
    // Empty when HOME was not set at all, which differs from HOME set to an empty string.
    std::optional<std::string> old_home_;
};

// Program 9 lies beyond the three loaded presets, so the slot that is playing is one the load
// resets. Its new name and its edited value of 0.9 both have to disappear, while the program
// number itself stays.
TEST(BankImport, ThreePresetsFillTheFirstSlotsAndDefaultsTheRest) {
    auto state = drained_state();
    state->set_program(9);
    state->set_program_name("Renamed");
    state->bank.set_parameter_from_editor(2, 0.9);
    ASSERT_TRUE(state->set_chunk(bytes_of(std::string(chunk_header) + bank_json(3, parameter_count)), false));

    EXPECT_EQ(state->program(), 9) << "the program number stays";
    EXPECT_EQ(state->program_name(0), "P0");
    EXPECT_EQ(state->program_name(2), "P2");
    // Slot 2, parameter 5: (2 + 5) / 1000 = 0.007.
    EXPECT_EQ(state->bank.preset(2).parameters[5].value.get(), 0.007);
    // The slots after the last loaded preset must equal a freshly created parameter list, and
    // their names must be the numbered ones, not what the slots held before.
    const SyncParameterList defaults = create_parameters();
    for (std::size_t slot = 3; slot < PresetBank::preset_count; ++slot) {
        EXPECT_EQ(state->program_name(static_cast<std::int64_t>(slot)), numbered_preset_name(slot));
        for (std::size_t i = 0; i < parameter_count; ++i)
            ASSERT_EQ(state->bank.preset(slot).parameters[i].value.get(), defaults[i].value.get()) << slot;
    }
    // The slot renamed above has its built-in name again. These names count from one with three
    // digits, so slot 9 is "010".
    EXPECT_EQ(state->program_name(9), "010");
    EXPECT_TRUE(state->bank.take_preset_list_changed());
    ParameterChanges changes;
    ASSERT_TRUE(state->bank.get_changed_parameters_from_processing(changes));
    // The audio side hears of every parameter after a bank load, including those whose value did
    // not change, as the drained state had nothing left to report but the one edit.
    EXPECT_EQ(testing::present_indices(changes).size(), parameter_count);
    EXPECT_EQ(changes[2], defaults[2].value.get()) << "slot 9 plays the new bank's values, not the 0.9";
}

TEST(BankImport, PresetsBeyond128AreIgnored) {
    auto state = drained_state();
    // The presets are P0 to P129. P128 and P129 have no slot and are dropped without failing the
    // load, and the last slot holds P127 instead of being overwritten by a later one.
    ASSERT_TRUE(state->set_chunk(bytes_of(bank_json(130, 2)), false));
    EXPECT_EQ(state->program_name(127), "P127");
}

TEST(BankImport, ShortPresetsKeepTheirOtherValues) {
    auto state = drained_state();
    // Parameter 64 lies past the 59 entries of the record but still among the first parameters,
    // which keep their value when a record lacks them. 0.75 is exact as a float, so the comparison
    // with a double below holds exactly.
    state->set_parameter(64, 0.75f);
    ASSERT_TRUE(state->set_chunk(bytes_of(bank_json(1, 59)), false));
    EXPECT_EQ(state->bank.preset(0).parameters[58].value.get(), 0.058);
    EXPECT_EQ(state->bank.preset(0).parameters[64].value.get(), 0.75);
}

// What a record lacks: the first parameters keep their values, the later ones
// take their defaults, as a record leaves out only later ones at their defaults;
// so an old preset loaded over a slot that uses the later parameters sounds as
// it was saved. The same for a preset chunk and for a slot of a bank chunk.
TEST(BankImport, AbsentLaterParametersTakeTheirDefaultsAbsentFirstOnesKeepTheirs) {
    // 125: a record of the touch and keyboard rows, written before the slots existed.
    const std::size_t lengths[] = {0,   59, first_parameter_count, first_parameter_count + 5,
                                   125, slot_parameter_index(2, SlotRow::Amount) + 1, parameter_count};
    // For one and the same parameter the edited and the recorded value never agree: parameter 10
    // is edited to 0.301 and recorded as 0.010. A wrong choice between keeping and loading
    // therefore always shows.
    const auto edited = [](std::size_t i) { return 0.3 + static_cast<double>(i) / 10000.0; };
    const auto recorded = [](std::size_t i) { return static_cast<double>(i) / 1000.0; };
    const SyncParameterList defaults = create_parameters();
    for (const bool preset_chunk : {true, false}) {
        for (const std::size_t listed : lengths) {
            SCOPED_TRACE((preset_chunk ? "preset chunk with " : "bank chunk with ") + std::to_string(listed));
            auto state = drained_state();
            // Every parameter gets an edit, so that a kept value can be told from a default.
            for (std::size_t i = 0; i < parameter_count; ++i)
                state->bank.set_parameter_from_editor(i, edited(i));
            // The edits are drained before the load; otherwise the changes heard below could stem
            // from them and not from the chunk.
            testing::drain(state->bank);
            // Slot 0 of bank_json holds i / 1000, the same as recorded(i), so one expectation
            // serves both kinds of chunk.
            const std::string chunk =
                preset_chunk
                    ? preset_json("Old", listed, [&](std::size_t i) { return std::to_string(recorded(i)); })
                    : bank_json(1, listed);
            ASSERT_TRUE(state->set_chunk(bytes_of(chunk), preset_chunk));
            ParameterChanges heard;
            ASSERT_TRUE(state->bank.get_changed_parameters_from_processing(heard));
            // The preset chunk goes into the current slot and the bank chunk's only preset into
            // slot 0. No program is set here, so both end up in slot 0.
            const Preset& loaded = state->bank.preset(0);
            for (std::size_t i = 0; i < parameter_count; ++i) {
                // With 59 entries listed, parameter 58 takes its recorded 0.058, parameter 64
                // keeps its edited 0.3064, and parameters from first_parameter_count on take their
                // defaults. Once listed reaches first_parameter_count, nothing is kept any more.
                const bool kept = i >= listed && i < first_parameter_count;
                const double expected = i < listed ? recorded(i) : kept ? edited(i) : defaults[i].value.get();
                ASSERT_EQ(loaded.parameters[i].value.get(), expected) << loaded.parameters[i].name;
                // Kept parameters are left out because nothing is required of the audio side for
                // them. For the others heard[i] is an optional, so an entry that is absent fails
                // the comparison just as a wrong value does.
                if (!kept) {
                    EXPECT_EQ(heard[i], expected) << "the audio side plays " << loaded.parameters[i].name;
                }
            }
        }
    }
}

TEST(BankImport, ExtraParametersAreIgnored) {
    auto state = drained_state();
    // Only the last of the 100 texts is no number, and that alone refuses the chunk.
    const std::string chunk = preset_json("Long", 100, [](std::size_t i) { return i == 99 ? "abc" : "0.5"; });
    // The reader checks every value text, used or not.
    EXPECT_FALSE(state->set_chunk(bytes_of(chunk), true));
    // The same count with readable texts loads, so the refusal above came from the text and not
    // from the number of entries.
    ASSERT_TRUE(state->set_chunk(bytes_of(preset_json("Long", 100, [](std::size_t) { return "0.5"; })), true));
    EXPECT_EQ(state->current_program_name(), "Long");
}

TEST(BankImport, LoadedValuesAreClampedIntoTheNormalRange) {
    struct Case {
        const char* text;
        double value;
    };
    // Values out of range are clamped, not refused: 1.5 becomes 1 and -0.25 becomes 0. 1e-400 is
    // too small for a double and becomes 0 instead of failing, and a leading plus sign is accepted
    // although JSON's own numbers do not allow it.
    const Case cases[] = {{"1.5", 1.0}, {"-0.25", 0.0}, {"-0", 0.0}, {"1e-400", 0.0}, {"0.5e0", 0.5}, {"+1", 1.0}};
    auto state = drained_state();
    const std::string chunk = preset_json("Clamp", std::size(cases), [&](std::size_t i) { return cases[i].text; });
    ASSERT_TRUE(state->set_chunk(bytes_of(chunk), true));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::uint64_t bits = state->bank.current_preset().parameters[i].value.load_bits();
        // Each loaded value has to be marked for the audio side, whether or not it differs from
        // what the slot held.
        EXPECT_TRUE(AtomicParameterValue::is_pending(bits)) << cases[i].text;
        // The mask takes off the pending mark just checked and leaves the bits of the value
        // itself, which must match exactly.
        EXPECT_EQ(bits & AtomicParameterValue::value_mask, std::bit_cast<std::uint64_t>(cases[i].value))
            << cases[i].text;
    }
}

TEST(BankImport, PlainJsonAndJunkBeforeTheHeaderLoad) {
    // One parameter of 0.25 is enough to see that the record was read; it is exact as a float, so
    // get_parameter can be compared without a tolerance.
    const std::string json = preset_json("Plain", 1, [](std::size_t) { return "0.25"; });
    for (const std::string& chunk :
         {json, std::string(chunk_header) + json, "\x7F junk \n\n|" + std::string(chunk_header) + json}) {
        auto state = drained_state();
        ASSERT_TRUE(state->set_chunk(bytes_of(chunk), true)) << chunk;
        EXPECT_EQ(state->current_program_name(), "Plain");
        EXPECT_EQ(state->get_parameter(0), 0.25f);
    }
}

TEST(BankImport, FailedLoadsChangeNothing) {
    // Built like a header but not the one that is accepted. The presets behind it are good, so the
    // header alone has to make these loads fail.
    const std::string other_header = "\n\n| vst2 preset data below | format version: 3 |\n\n";
    const std::string preset = preset_json("P", 3, [](std::size_t) { return "0.25"; });
    const std::string bank = bank_json(3, 3);
    std::string invalid_value_bank = bank_json(3, 3);
    // The largest value in a bank of three presets with three parameters is (2 + 2) / 1000, the
    // last parameter of the last preset. The last "0.004" is therefore the very last value, and it
    // becomes "x.004000". Two whole presets come before it, so a load that wrote as it read would
    // already have changed slots 0 and 1.
    invalid_value_bank.replace(invalid_value_bank.rfind("0.004"), 5, "x.004");
    struct Case {
        std::string chunk;
        bool preset_only;
    };
    // The cases fail at different points: no JSON at all, the wrong header, a record of the wrong
    // kind, a bad value near the end, and text after a complete record. The last one shows that a
    // good record is not taken before the end of the chunk has been checked.
    const Case cases[] = {
        {"", true},
        {"", false},
        {std::string(chunk_header), true},
        {std::string(chunk_header), false},
        {other_header + preset, true},
        {other_header + bank, false},
        {std::string(chunk_header) + bank, true},    // a bank is not a preset
        {std::string(chunk_header) + preset, false}, // nor a preset a bank
        {std::string(chunk_header) + invalid_value_bank, false},
        {std::string(chunk_header) + preset + " trailing", true},
    };
    for (const Case& c : cases) {
        auto state = drained_state();
        // A program, a name and a value that differ from the defaults, so that a load which reset
        // the bank would be noticed as well as one which filled it.
        state->set_program(3);
        state->set_program_name("Keep");
        state->bank.set_parameter_from_editor(2, 0.125);
        // The setup itself leaves changes and perhaps a changed preset list behind. Both are
        // cleared here, after the last edit, so that whatever is reported further down can only
        // come from the failed load.
        testing::drain(state->bank);
        state->bank.take_preset_list_changed();
        const std::string before = bank_state(*state);

        EXPECT_FALSE(state->set_chunk(bytes_of(c.chunk), c.preset_only)) << c.chunk;
        EXPECT_EQ(bank_state(*state), before) << c.chunk;
        // Neither the editor nor the audio side may be told of anything: an unchanged bank with a
        // signal raised would still make them take up values again.
        EXPECT_FALSE(state->bank.preset_list_changed()) << c.chunk;
        ParameterChanges changes;
        EXPECT_FALSE(state->bank.get_changed_parameters_from_processing(changes)) << c.chunk;
        EXPECT_FALSE(state->bank.take_editor_changes(changes)) << c.chunk;
    }
}

TEST(BankImport, FailedBankLoadIsLoggedAndFailedPresetLoadIsSilent) {
    auto state = drained_state();
    // The capture starts before the loads, so their messages go to the temporary log and not to
    // the user's.
    LogCapture capture;
    EXPECT_FALSE(state->set_chunk(bytes_of(std::string(chunk_header)), true));
    EXPECT_FALSE(state->set_chunk(bytes_of(std::string(chunk_header)), false));
    const std::string log_text = capture.text();
    EXPECT_THAT(log_text, HasSubstr("Couldn't load bank data: EOF while parsing a value at line 1 column 0"));
    // The first and the last "Couldn't" are at the same place, so there is exactly one: the bank
    // load's. The check above has made sure that it is there, as two failed searches would compare
    // equal too.
    EXPECT_EQ(log_text.find("Couldn't"), log_text.rfind("Couldn't")) << log_text;
}

TEST(BankImport, RecordImportChecksEveryValueBeforeWriting) {
    Preset preset{AtomicSharedString("Before")};
    // The first value is good and the second is not. An import that wrote while it checked would
    // have set parameter 0 to 0.25 and marked it pending before it met "0.x".
    const PresetRecord record{"After", {{"a", "0.25", ""}, {"b", "0.x", ""}}};
    EXPECT_FALSE(has_valid_values(record));
    EXPECT_FALSE(preset.import_preset_record(record));
    EXPECT_EQ(preset.name.load().view(), "Before");
    EXPECT_EQ(preset.parameters[0].value.get(), 0.5);
    EXPECT_FALSE(AtomicParameterValue::is_pending(preset.parameters[0].value.load_bits()));
}

// ---- instance settings: the bank chunk's optional "instance" member ----------

MidiChannelSetting channel(int number) { return *MidiChannelSetting::channel(number); }

// The instance text goes in as it is, so a case can pass values of a wrong type. It stands after
// the presets, so a reader meets a bad setting when the preset "Kept" has already been read.
std::string bank_with_instance(const std::string& instance) {
    return std::string(chunk_header) + "{\"presets\": [" + preset_json("Kept", 3, [](std::size_t) { return "0.25"; }) +
           "], \"instance\": " + instance + "}";
}

TEST(InstanceSettings, ADefaultInstanceWritesNoMemberAndAChannelWritesOne) {
    auto state = drained_state();
    const std::vector<char> fresh = state->get_chunk(false);
    // The exact size pins the form of a default chunk: a member written for nothing would make it
    // longer.
    EXPECT_EQ(fresh.size(), 69u);
    state->set_midi_channel(channel(5));
    const std::string chunk(state->get_chunk(false).data(), state->get_chunk(false).size());
    // The preset list is empty although the bank has all its slots: presets at their defaults at
    // the end of the bank are not written, and a load fills missing slots with defaults again.
    EXPECT_EQ(chunk, std::string(chunk_header) + "{\n  \"presets\": [],\n  \"instance\": {\n    \"midi_channel\": 5\n  }\n}");
    EXPECT_EQ(state->get_chunk(true), drained_state()->get_chunk(true)) << "a preset chunk carries none";
    // Whether the member is written depends on the value, not on whether the setting was ever
    // touched: back at the default, the chunk is the same byte for byte.
    state->set_midi_channel(MidiChannelSetting());
    EXPECT_EQ(state->get_chunk(false), fresh);
}

TEST(InstanceSettings, ABankChunkSetsThemWholeAndPresetsAndProgramsLeaveThem) {
    // Both chunks come from one instance on channel 12, while the instance that loads them starts
    // at its own defaults.
    auto saved = drained_state();
    saved->set_midi_channel(channel(12));
    const std::vector<char> bank = saved->get_chunk(false);
    const std::vector<char> preset = saved->get_chunk(true);

    auto state = drained_state();
    ASSERT_TRUE(state->set_chunk(bank, false));
    EXPECT_EQ(state->midi_channel(), channel(12));
    ASSERT_TRUE(state->set_chunk(preset, true));
    state->set_program(7);
    EXPECT_EQ(state->midi_channel(), channel(12));
    // A bank without the member is a session of an instance at its defaults.
    ASSERT_TRUE(state->set_chunk(bytes_of(std::string(chunk_header) + "{\"presets\": []}"), false));
    EXPECT_TRUE(state->midi_channel().is_omni());
    std::string error;
    // The setting was put back to omni just before, so channel 12 can only come from this call. It
    // takes the same bank bytes and reports a failure through the error text.
    ASSERT_TRUE(state->set_bank_chunk({bank.data(), bank.size()}, error)) << error;
    EXPECT_EQ(state->midi_channel(), channel(12));
    // A bank that does not load changes nothing, the setting included.
    EXPECT_FALSE(state->set_chunk(bytes_of(std::string(chunk_header) + "{\"instance\": {}}"), false));
    EXPECT_EQ(state->midi_channel(), channel(12));
}

TEST(InstanceSettings, AChannelThatDoesNotReadIsOmniAndLoggedWhileThePresetsLoad) {
    // A channel has to be written as an integer from 1 to 16: 5.0 and "5" are both refused, though
    // they look like channel 5. 18446744073709551616 is 2 to the power 64, one more than a 64-bit
    // unsigned integer holds, and must not wrap round to a small number. In each case the bank
    // itself loads.
    const struct {
        const char* instance;
        std::optional<int> channel; // none: omni
        bool logged;
    } cases[] = {
        {R"({"midi_channel": 1})", 1, false},
        {R"({"midi_channel": 16})", 16, false},
        {R"({"midi_channel": "omni"})", std::nullopt, false},
        {R"({"tuning": {"scale": [1, 2]}, "midi_channel": 3})", 3, false}, // a later setting: skipped
        {R"({})", std::nullopt, false},
        {R"({"midi_channel": 17, "midi_channel": 2})", 2, false}, // the later value holds
        {R"({"midi_channel": 2, "midi_channel": "x"})", std::nullopt, true},
        {R"({"midi_channel": 0})", std::nullopt, true},
        {R"({"midi_channel": 17})", std::nullopt, true},
        {R"({"midi_channel": -1})", std::nullopt, true},
        {R"({"midi_channel": 18446744073709551616})", std::nullopt, true},
        {R"({"midi_channel": 3.5})", std::nullopt, true},
        {R"({"midi_channel": 5.0})", std::nullopt, true},
        {R"({"midi_channel": "x"})", std::nullopt, true},
        {R"({"midi_channel": "5"})", std::nullopt, true},
        {R"({"midi_channel": null})", std::nullopt, true},
        {R"({"midi_channel": true})", std::nullopt, true},
        {R"({"midi_channel": [5]})", std::nullopt, true},
        {R"({"midi_channel": {"number": 5}})", std::nullopt, true},
        {R"(7)", std::nullopt, true},
        {R"([5])", std::nullopt, true},
        {R"([5, 6])", std::nullopt, true},
        {R"("channel 5")", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instance);
        auto state = drained_state();
        // None of the cases expects channel 9, so a setting left over from before the load cannot
        // pass for a result of it.
        state->set_midi_channel(channel(9));
        // Each case has a capture of its own, so a message from an earlier case does not count for
        // this one.
        LogCapture capture;
        ASSERT_TRUE(state->set_chunk(bytes_of(bank_with_instance(c.instance)), false));
        EXPECT_EQ(state->bank.preset(0).name.load().str(), "Kept");
        EXPECT_EQ(state->midi_channel(), c.channel ? channel(*c.channel) : MidiChannelSetting());
        const std::string log_text = capture.text();
        // The two truth values are compared, so the test fails when the message is missing and
        // also when it appears for a setting that reads well, such as an explicit "omni".
        EXPECT_EQ(log_text.find("hears every MIDI channel (omni)") != std::string::npos, c.logged) << log_text;
    }
}

Tuning tuning_of(const char* scale, const char* keymap = "") {
    // A text that does not read fails the test with the reader's error, but the helper still
    // returns a default tuning instead of reaching into an empty optional.
    TuningRead read = Tuning::from_scala(scale, keymap);
    EXPECT_TRUE(read.tuning) << read.error;
    return read.tuning.value_or(Tuning());
}

TEST(InstanceSettings, ATuningIsStoredAsItsFilesTextOrItsKeysAndReadsBackTheSame) {
    // The comment line, the quotes and the line breaks all need care in JSON, where quotes and
    // line breaks must be escaped. The text has to come back unchanged, comment included.
    const Tuning scale = tuning_of("! fifths\nfifths \"quoted\"\n2\n3/2\n2/1\n", "0\n0\n127\n60\n69\n440\n0\n");
    KeyTable keys;
    // A third has no finite binary or decimal form, so a writer that rounds to a few digits would
    // lose bits and fail the comparison below.
    keys.set_frequency(60, 262.5 + 1.0 / 3.0);
    keys.unmap(61);
    const Tuning dumped = Tuning::from_keys(keys, "Dump");
    for (const Tuning& tuning : {scale, dumped}) {
        SCOPED_TRACE(tuning.description());
        auto saved = drained_state();
        saved->tuning.set(tuning);
        const std::vector<char> bank = saved->get_chunk(false);
        const std::string text(bank.begin(), bank.end());
        EXPECT_NE(text.find(tuning.source() == Tuning::Source::Scala ? "\"scl\": \"! fifths\\nfifths \\\"quoted\\\"\\n"
                                                                     : "\"keys\": [\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(saved->get_chunk(true), drained_state()->get_chunk(true)) << "a preset chunk carries none";

        // The texts and every key's frequency, bit for bit.
        const auto same = [&tuning](const Tuning& loaded) {
            // The loop compares all keys and does not stop at the first difference; frequencies
            // stays false once a key has differed.
            bool frequencies = true;
            for (std::size_t key = 0; key < key_count; ++key)
                frequencies = frequencies && loaded.table().frequency(key) == tuning.table().frequency(key);
            return frequencies && loaded.source() == tuning.source() && loaded.scale_text() == tuning.scale_text() &&
                   loaded.keymap_text() == tuning.keymap_text() && loaded.description() == tuning.description();
        };
        auto state = drained_state();
        ASSERT_TRUE(state->set_chunk(bank, false));
        EXPECT_TRUE(same(state->tuning.current()));
        ASSERT_TRUE(state->set_chunk(state->get_chunk(true), true));
        EXPECT_TRUE(same(state->tuning.current())) << "a preset leaves it";
        // Saving what was loaded gives the same bytes, so a session that is opened and saved again
        // and again does not drift.
        EXPECT_EQ(state->get_chunk(false), bank);
        // A bank without the member is a session in equal temperament.
        ASSERT_TRUE(state->set_chunk(bytes_of(std::string(chunk_header) + "{\"presets\": []}"), false));
        EXPECT_TRUE(state->tuning.current().is_equal_temperament());
    }
}

TEST(InstanceSettings, ATuningThatDoesNotReadIsEqualTemperamentAndLoggedWhileThePresetsLoad) {
    // The list is built without its closing bracket, so that both lengths can be made from it.
    std::string keys_127 = "[";
    for (int key = 0; key < 127; ++key)
        keys_127 += std::string(key == 0 ? "" : ", ") + "440";
    // This must come before the bracket is added to keys_127, or the 128th value would land
    // outside the list.
    const std::string keys_128 = keys_127 + ", 440]";
    keys_127 += "]";
    // keys_128.substr(4) cuts off "[440", the bracket and the first value. A case that puts "[-1"
    // in front therefore still lists 128 keys with only key 0 replaced, and fails for the value
    // and not for the length.
    const struct {
        std::string instance;
        std::string logged; // empty: the tuning reads
    } cases[] = {
        {R"({"tuning": {"scl": "d\n1\n3/1\n"}})", ""},
        {R"({"tuning": {"keys": )" + keys_128 + R"(, "comment": {"x": [1]}}})", ""},
        {R"({"tuning": {"scl": "d\n0\n"}})", "scale: line 2: the number of pitches is 0"},
        {R"({"tuning": {"scl": "d\n1\n2/1\n", "kbm": "1\n2\n"}})", "keyboard mapping: the file ends after 2 of the 7"},
        {R"({"tuning": {"kbm": "0\n0\n127\n60\n69\n440\n0\n"}})", "neither a scale (scl) nor key frequencies"},
        {R"({"tuning": {"keys": )" + keys_127 + R"(}})", "the tuning lists 127 key frequencies, not 128"},
        {R"({"tuning": {"keys": [-1)" + keys_128.substr(4) + R"(}})", "key 0's frequency is not 0 (silent) or above"},
        {R"({"tuning": {"keys": ["440")" + keys_128.substr(4) + R"(}})", "a key frequency is string \"440\", not a number"},
        {R"({"tuning": {"keys": {"0": 440}}})", "the tuning's keys are a map, not a sequence"},
        {R"({"tuning": {"scl": 12}})", "the tuning's scl is integer `12`, not a string"},
        {R"({"tuning": "12-TET"})", "the tuning is string \"12-TET\", not a map"},
        {R"({"tuning": ["d\n1\n2/1\n"]})", "the tuning is a sequence, not a map"},
        {R"({"tuning": null})", "the tuning is null, not a map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instance);
        auto state = drained_state();
        // The instance starts with a tuning other than equal temperament, so finding equal
        // temperament afterwards shows that the load put it there.
        state->tuning.set(tuning_of("before\n1\n5/4\n"));
        LogCapture capture;
        ASSERT_TRUE(state->set_chunk(bytes_of(bank_with_instance(c.instance)), false));
        EXPECT_EQ(state->bank.preset(0).name.load().str(), "Kept");
        const std::string log_text = capture.text();
        if (c.logged.empty()) {
            EXPECT_FALSE(state->tuning.current().is_equal_temperament());
            // A tuning that reads leaves no message that mentions it.
            EXPECT_EQ(log_text.find("tuning"), std::string::npos) << log_text;
        } else {
            // A tuning that fails is not kept from before either: the instance falls back, and the
            // log gives the cause and what is played instead.
            EXPECT_TRUE(state->tuning.current().is_equal_temperament());
            EXPECT_NE(log_text.find(c.logged), std::string::npos) << log_text;
            EXPECT_NE(log_text.find("the instance plays 12-tone equal temperament"), std::string::npos) << log_text;
        }
    }
}

TEST(InstanceSettings, MembersNotKnownAreSkippedBesideTheSettings) {
    // As a reader from before instance settings skipped the member, with its value.
    const RecordReadResult<BankRecord> read =
        read_bank_record(R"({"instance": {"midi_channel": 4, "later": [1, {"x": 2}]}, "presets": [], "other": 1})");
    ASSERT_TRUE(read.record) << read.error;
    // The unknown "later" holds a list with a map in it, so skipping has to pass over nested
    // values and still find the end. The instance also stands before the presets here, so the
    // order of the members does not matter.
    EXPECT_EQ(read.record->instance.midi_channel, channel(4));
    // A member that is skipped is no problem to report, unlike a known one with a bad value.
    EXPECT_TRUE(read.record->instance_problem.empty());
}

} // namespace
} // namespace quenmira
