// The bytes of preset and bank chunks, and what survives a round trip.
#include "bank_test_support.hpp"

#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/chunk_header.hpp"
#include "preset_bank/number_text.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace quenmira {
namespace {

using testing::drained_state;

// Makes a string of the bytes that get_chunk returns, so that tests can compare and search them,
// or cut off chunk_header and parse the rest as JSON.
std::string as_text(const std::vector<char>& bytes) { return {bytes.begin(), bytes.end()}; }

// A value for parameter i of slot k that is not a float and differs everywhere.
double distinct_value(std::size_t slot, std::size_t index) {
    // Results run from 1/1013 to 1009/1013, so clamping leaves them alone. Slot 7, index 3 gives
    // (917 + 21) % 1009 + 1 = 939, hence 939/1013; slot 8, index 0 wraps from 1048 to 39 and gives
    // 40/1013. As 1009 is prime, one index in two slots of the bank cannot give the same value.
    return static_cast<double>((slot * 131 + index * 7) % 1009 + 1) / 1013.0;
}

std::uint64_t bits_of(const Preset& preset, std::size_t index) {
    // Comparing bits also tells 0.0 from -0.0. get() masks the pending flag, so a value still
    // waiting for the audio side compares equal to a delivered one.
    return std::bit_cast<std::uint64_t>(preset.parameters[index].value.get());
}

TEST(ChunkFormat, PresetChunkIsTheHeaderThenPrettyJson) {
    auto state = drained_state();
    ASSERT_NE(state, nullptr);
    const std::string chunk = as_text(state->get_chunk(true));
    // The JSON follows the header with nothing between them. value_float is a quoted string,
    // written with enough digits to read back the same double.
    const std::string expected_start = std::string(chunk_header) + "{\n"
                                                                   "  \"name\": \"001\",\n"
                                                                   "  \"parameters\": [\n"
                                                                   "    {\n"
                                                                   "      \"name\": \"Master volume\",\n"
                                                                   "      \"value_float\": \"0.5\",\n"
                                                                   "      \"value_text\": \"0.00 dB\"\n"
                                                                   "    },\n"
                                                                   "    {\n"
                                                                   "      \"name\": \"Master frequency\",\n"
                                                                   "      \"value_float\": \"0.5454545454545455\",\n"
                                                                   "      \"value_text\": \"440.00 Hz\"\n"
                                                                   "    },\n";
    EXPECT_EQ(chunk.substr(0, expected_start.size()), expected_start);
    // The list ends with the last of the first parameters, because the later ones are all at their
    // defaults here. No newline follows the closing brace.
    const std::string expected_end = "      \"name\": \"LFO 4 amount\",\n"
                                     "      \"value_float\": \"0.5\",\n"
                                     "      \"value_text\": \"0.0000\"\n"
                                     "    }\n"
                                     "  ]\n"
                                     "}";
    // Keeps the subtraction below from wrapping; substr would throw on a start beyond the end.
    ASSERT_GE(chunk.size(), expected_end.size());
    EXPECT_EQ(chunk.substr(chunk.size() - expected_end.size()), expected_end);
}

// The parameters from first_parameter_count on are listed up to the last one off
// its default (compared as written, like the fresh slots of a bank), so a preset
// that leaves them all at their defaults writes the bytes it wrote before they
// existed.
TEST(ChunkFormat, LaterParametersAreListedUpToTheLastOneOffItsDefault) {
    const std::size_t first_later = first_parameter_count;
    // Operators, modulation slots and LFOs are counted from zero in these calls: 2 is op. 3 or mod
    // 3, and 1 is LFO 2.
    const std::size_t rate_scale = *operator_parameter_index(2, OperatorRow::RateScaling);
    const double rate_scale_default = row_value(rate_scale).default_sync;
    const std::size_t mod_3_amount = slot_parameter_index(2, SlotRow::Amount);
    const std::size_t mod_3_source = slot_parameter_index(2, SlotRow::Source);
    const std::size_t lfo_2_delay = lfo_parameter_index(1, LfoRow::Delay);
    // Edits are applied in the order given, so the same index may appear twice to be moved and
    // then put back. listed is the expected length of the parameter array.
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, double>> edits;
        std::size_t listed;
    };
    // The expected length is the highest later index off its default plus one, and
    // first_parameter_count if there is none. An edit among the first parameters therefore does
    // not change it, and a parameter put back exactly to its default no longer counts, while a
    // single floating-point step away does.
    const Case cases[] = {
        {"nothing edited", {}, first_later},
        {"a first parameter only", {{3, 0.25}, {first_later - 1, 0.9}}, first_later},
        {"the first later parameter", {{first_later, 0.5}}, first_later + 1},
        {"op. 3 rate scale", {{rate_scale, 0.5}}, rate_scale + 1},
        {"an earlier later one and op. 3 rate scale", {{first_later + 1, 0.5}, {rate_scale, 0.5}}, rate_scale + 1},
        {"the last parameter", {{parameter_count - 1, 1.0}}, parameter_count},
        {"op. 3 rate scale put back to its default", {{rate_scale, 0.5}, {rate_scale, rate_scale_default}},
         first_later},
        {"op. 3 rate scale one step from its default",
         {{rate_scale, std::nextafter(rate_scale_default, 1.0)}},
         rate_scale + 1},
        // The modulation slots and the LFOs' later rows follow the same rule.
        {"mod 3 amount", {{mod_3_amount, 0.25}}, mod_3_amount + 1},
        {"mod 3 amount and op. 3 rate scale", {{rate_scale, 0.5}, {mod_3_amount, 0.25}}, mod_3_amount + 1},
        {"mod 3 source only, its amount at 0", {{mod_3_source, 3.0 / 31.0}}, mod_3_source + 1},
        {"mod 3 amount put back to its default", {{mod_3_amount, 1.0}, {mod_3_amount, 0.5}}, first_later},
        {"lfo 2 delay", {{lfo_2_delay, 0.05}}, lfo_2_delay + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = drained_state();
        // Goes through the editor's setter because it takes a double; set_parameter is called with
        // floats, which could not carry a single double step.
        for (const auto& [index, value] : c.edits)
            state->bank.set_parameter_from_editor(index, value);
        const nlohmann::json preset =
            nlohmann::json::parse(as_text(state->get_chunk(true)).substr(chunk_header.size()));
        const nlohmann::json& parameters = preset.at("parameters");
        // Must stop the test on a mismatch: the loop below indexes a const JSON array, and that
        // access does not check its bounds.
        ASSERT_EQ(parameters.size(), c.listed);
        for (std::size_t i = 0; i < c.listed; ++i) {
            const SyncParameter& parameter = state->bank.current_preset().parameters[i];
            // Entry i is parameter i without gaps, so parameters at their defaults that lie before
            // the last edited one are written too.
            ASSERT_EQ(parameters[i].at("name"), parameter.name);
            ASSERT_EQ(parameters[i].at("value_float"), number_text(parameter.value.get())) << parameter.name;
        }
    }
}

// Passing false to get_chunk asks for the whole bank, true for the current preset alone. The
// header has to come off first, as the parser accepts only the JSON.
nlohmann::json bank_json(const SyncState& state) {
    return nlohmann::json::parse(as_text(state.get_chunk(false)).substr(chunk_header.size()));
}

TEST(ChunkFormat, FreshBankChunkListsNoPresets) {
    auto state = drained_state();
    const std::string chunk = as_text(state->get_chunk(false));
    EXPECT_EQ(chunk, std::string(chunk_header) + "{\n  \"presets\": []\n}");
    EXPECT_LT(chunk.size(), 1000u);
}

TEST(ChunkFormat, BankChunkListsSlotsUpToTheLastEditedOneWithCurrentDisplayTexts) {
    auto state = drained_state();
    // Slot 4 becomes current and is the only one edited, so slots 0 to 4 are listed, which makes
    // five.
    state->set_program(4);
    state->set_parameter(64, 0.75f);
    const std::string chunk = as_text(state->get_chunk(false));
    ASSERT_EQ(chunk.substr(0, chunk_header.size()), chunk_header);
    // The 19 characters end two spaces into the indentation of the first preset, so the line
    // breaks and spacing of the bank form are checked as well.
    EXPECT_EQ(chunk.substr(chunk_header.size(), 19), "{\n  \"presets\": [\n  ");

    const nlohmann::json bank = nlohmann::json::parse(chunk.substr(chunk_header.size()));
    // Slots 0 to 3 are fresh but still listed: a preset's place in the array is its slot number,
    // so leaving one out would shift those after it.
    ASSERT_EQ(bank.at("presets").size(), 5u);
    for (std::size_t slot = 0; slot < 5; ++slot) {
        const nlohmann::json& preset = bank["presets"][slot];
        const Preset& stored = state->bank.preset(slot);
        EXPECT_EQ(preset.at("name"), stored.name.load().view());
        // No later parameter is off its default: the first ones are all listed.
        ASSERT_EQ(preset.at("parameters").size(), first_parameter_count);
        for (std::size_t i = 0; i < first_parameter_count; ++i) {
            const SyncParameter& parameter = stored.parameters[i];
            const nlohmann::json& record = preset["parameters"][i];
            EXPECT_EQ(record.at("name"), parameter.name);
            EXPECT_EQ(record.at("value_float"), number_text(parameter.value.get()));
            EXPECT_EQ(record.at("value_text"), parameter.text_from_value(parameter.value.get()));
        }
    }
    // The text is made from the value being saved, so the 0.75 set above already reads as its wave
    // shape.
    EXPECT_EQ(bank["presets"][4]["parameters"][64]["value_text"], "SQUARE");
}

// Only the trailing run of slots that are exactly fresh, the catalogue defaults
// under their own number, is left out; a slot that differs in anything is listed.
TEST(ChunkFormat, BankChunkLeavesOutOnlyTheTrailingFreshSlots) {
    // edit is a plain function pointer, so the lambdas below cannot capture anything and reach the
    // bank only through their argument. listed is the last slot that is not fresh plus one, or 0
    // when all are fresh.
    struct Case {
        const char* what;
        void (*edit)(SyncState&);
        std::size_t listed;
    };
    const Case cases[] = {
        {"a value in the last slot",
         [](SyncState& s) {
             s.bank.select_preset(127);
             s.set_parameter(3, 0.25f);
         },
         128},
        {"an LFO value",
         [](SyncState& s) {
             s.bank.select_preset(9);
             s.set_parameter(80, 0.25f);
         },
         10},
        {"a name only",
         [](SyncState& s) {
             s.bank.select_preset(2);
             s.set_program_name("Lead");
         },
         3},
        {"the number of another slot",
         [](SyncState& s) {
             // Slot 6 is fresh under its own number, "007". "006" belongs to slot 5, so looking
             // like a preset number is not enough to be left out.
             s.bank.select_preset(6);
             s.set_program_name("006");
         },
         7},
        {"a fresh slot between edited ones stays",
         [](SyncState& s) {
             // The higher slot is edited first and slot 5 is current at the end, yet 61 presets
             // are listed: position decides, not the order of edits or the current slot.
             s.bank.select_preset(60);
             s.set_program_name("x");
             s.bank.select_preset(5);
             s.set_program_name("y");
         },
         61},
        {"a value put back to the default",
         [](SyncState& s) {
             s.bank.select_preset(40);
             // Read before the edit, so that the very same double can be put back.
             const double before = s.bank.current_preset().parameters[0].value.get();
             s.bank.set_parameter_from_editor(0, 0.875);
             s.bank.set_parameter_from_editor(0, before);
         },
         0},
        {"a name put back to the number",
         [](SyncState& s) {
             s.bank.select_preset(12);
             s.set_program_name("Pad");
             // "013" is what slot 12 was called at the start, so the slot counts as fresh again
             // although it was renamed twice.
             s.set_program_name("013");
         },
         0},
        {"a later parameter only",
         [](SyncState& s) {
             s.bank.select_preset(30);
             s.set_parameter(*operator_parameter_index(3, OperatorRow::ReleaseRange), 1.0f);
         },
         31},
        {"a modulation slot's amount only",
         [](SyncState& s) {
             // Zero is not the default of an amount, so writing it is a real edit that keeps the
             // slot in the list.
             s.bank.select_preset(40);
             s.set_parameter(slot_parameter_index(5, SlotRow::Amount), 0.0f);
         },
         41},
        {"a later parameter put back to its default",
         [](SyncState& s) {
             s.bank.select_preset(50);
             const std::size_t index = *operator_parameter_index(2, OperatorRow::BreakKey);
             s.bank.set_parameter_from_editor(index, 0.25);
             s.bank.set_parameter_from_editor(index, row_value(index).default_sync);
         },
         0},
        {"the default value only one step away",
         [](SyncState& s) {
             s.bank.select_preset(20);
             const double value = s.bank.current_preset().parameters[0].value.get();
             // Moves 0.5 to the next double, about 0.5000000000000001. The slot must be listed, as
             // leaving it out would bring back 0.5 on loading; comparing with a tolerance would
             // lose this edit.
             s.bank.set_parameter_from_editor(0, std::nextafter(value, 1.0));
         },
         21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each case, so that edits from one case do not lengthen the list of the
        // next.
        auto state = drained_state();
        c.edit(*state);
        EXPECT_EQ(bank_json(*state).at("presets").size(), c.listed);
    }
}

TEST(ChunkFormat, NamesAreEscapedAsJsonWithUtf8Kept) {
    auto state = drained_state();
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows: \x9Fe would be read as one oversized character.
    state->set_program_name("q\"b\\s/l\nc\x01\x1F t\tr\rb\bf\f Gr\xC3\xBC\xC3\x9F"
                            "e \xE2\x9C\x93");
    const std::string chunk = as_text(state->get_chunk(true));
    EXPECT_NE(chunk.find("  \"name\": \"q\\\"b\\\\s/l\\nc\\u0001\\u001f t\\tr\\rb\\bf\\f Gr\xC3\xBC\xC3\x9F"
                         "e \xE2\x9C\x93\",\n"),
              std::string::npos)
        << chunk.substr(0, 120);
}

TEST(ChunkRoundTrip, PresetChunkRestoresValuesBitIdenticalAndTheName) {
    auto state = drained_state();
    state->set_program(7);
    const std::string name = "Quote\" back\\ line\nfeed \x02 \xC3\xA9t\xC3\xA9 \xE6\x97\xA5";
    state->set_program_name(name);
    for (std::size_t i = 0; i < parameter_count; ++i)
        state->bank.set_parameter_from_editor(i, distinct_value(7, i));
    // The double just below 1/3: printing too few digits would give back one of its neighbours.
    state->bank.set_parameter_from_editor(3, std::nextafter(1.0 / 3.0, 0.0));
    // The smallest positive double, which comes back as 0 if writing or parsing treats subnormal
    // numbers as zero.
    state->bank.set_parameter_from_editor(5, std::numeric_limits<double>::denorm_min());
    std::vector<std::uint64_t> before;
    // The bits are copied out because the slot itself is about to be overwritten and then loaded
    // into.
    for (std::size_t i = 0; i < parameter_count; ++i)
        before.push_back(bits_of(state->bank.current_preset(), i));
    const std::vector<char> chunk = state->get_chunk(true);

    // Name and values are replaced before loading, so that a load that did nothing could not pass.
    state->set_program_name("other");
    for (std::size_t i = 0; i < parameter_count; ++i)
        state->bank.set_parameter_from_editor(i, 0.0);
    // Empties what the edits above marked. The marks checked after the load must come from the
    // load itself.
    testing::drain(state->bank);
    state->bank.take_preset_list_changed();

    ASSERT_TRUE(state->set_chunk(chunk, true));
    EXPECT_EQ(state->current_program_name(), name);
    for (std::size_t i = 0; i < parameter_count; ++i)
        EXPECT_EQ(bits_of(state->bank.current_preset(), i), before[i]) << i;
    // A preset chunk is loaded into the current slot and leaves the program number alone.
    EXPECT_EQ(state->program(), 7);
    EXPECT_TRUE(state->bank.take_preset_list_changed());
    ParameterChanges changes;
    ASSERT_TRUE(state->bank.get_changed_parameters_from_processing(changes));
    // A load has to reach both sides in full, so the audio side and the editor are each expected
    // to receive every parameter.
    EXPECT_EQ(testing::present_indices(changes).size(), parameter_count);
    ASSERT_TRUE(state->bank.take_editor_changes(changes));
    EXPECT_EQ(testing::present_indices(changes).size(), parameter_count);
}

TEST(ChunkRoundTrip, BankChunkRestoresAllPresets) {
    auto source = drained_state();
    for (std::size_t slot = 0; slot < PresetBank::preset_count; ++slot) {
        source->set_program(static_cast<std::int64_t>(slot));
        source->set_program_name("Slot \xE2\x84\x96" + std::to_string(slot) + " \"x\"\\");
        for (std::size_t i = 0; i < parameter_count; ++i)
            source->bank.set_parameter_from_editor(i, distinct_value(slot, i));
    }
    // Source and target stand on different programs, 93 and 12, so a number carried over by the
    // chunk would show.
    source->set_program(93);
    const std::vector<char> chunk = source->get_chunk(false);

    auto target = drained_state();
    target->set_program(12);
    ASSERT_TRUE(target->set_chunk(chunk, false));
    EXPECT_EQ(target->program(), 12) << "a bank load keeps the program number";
    for (std::size_t slot = 0; slot < PresetBank::preset_count; ++slot) {
        const Preset& expected = source->bank.preset(slot);
        const Preset& loaded = target->bank.preset(slot);
        EXPECT_EQ(loaded.name.load().view(), expected.name.load().view());
        for (std::size_t i = 0; i < parameter_count; ++i)
            ASSERT_EQ(bits_of(loaded, i), bits_of(expected, i)) << slot << " / " << i;
    }
    // Saving the loaded bank again gives the same bytes, even though the two states have different
    // current programs.
    EXPECT_EQ(as_text(target->get_chunk(false)), as_text(source->get_chunk(false)));
}

// The preset and bank files the project ships were written before the later
// parameters existed. Loaded over a slot that uses them, each writes back exactly
// its own bytes.
TEST(ChunkRoundTrip, ShippedPresetsAndBanksWriteBackTheirOwnBytes) {
    namespace fs = std::filesystem;
    const fs::path data = QUENMIRA_SOURCE_DIR "/data";
    // Holds one bank and, from the loop below, single presets; the file extension later decides
    // how each is loaded.
    std::vector<fs::path> files{data / "factory" / "factory.fxb"};
    for (const char* folder : {"factory/presets", "demo"}) {
        const std::size_t before = files.size();
        for (const fs::directory_entry& entry : fs::directory_iterator(data / folder)) {
            if (entry.path().extension() == ".fxp")
                files.push_back(entry.path());
        }
        // An empty folder would otherwise add no files and let the test pass without checking
        // anything from it.
        ASSERT_GT(files.size(), before) << "no .fxp in " << folder;
    }
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Binary mode keeps line ends as they are on platforms that translate them; the comparison
        // below is byte for byte.
        std::ifstream stream(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(stream), {}};
        // The plug-in's chunk is the last part of a .fxp or .fxb.
        const std::size_t start = bytes.find(chunk_header);
        // Without a match the substr below would be given npos and throw.
        ASSERT_NE(start, std::string::npos);
        const std::string chunk = bytes.substr(start);
        const bool preset = file.extension() == ".fxp";

        auto state = drained_state();
        state->set_program(7);
        // Moves the later parameters of slot 7 before loading. The files do not list them, so the
        // load has to reset them to their defaults; any left at 0.75 would be listed and lengthen
        // the chunk written back.
        for (std::size_t i = first_parameter_count; i < parameter_count; ++i)
            state->bank.set_parameter_from_editor(i, 0.75);
        ASSERT_TRUE(state->set_chunk({chunk.data(), chunk.size()}, preset));
        EXPECT_EQ(as_text(state->get_chunk(preset)), chunk);
    }
}

// A state in which every slot differs from a fresh one in its name and every value,
// so that a load that leaves a slot alone shows.
std::shared_ptr<SyncState> everything_edited_state() {
    auto state = drained_state();
    for (std::size_t slot = 0; slot < PresetBank::preset_count; ++slot) {
        state->set_program(static_cast<std::int64_t>(slot));
        state->set_program_name("old " + std::to_string(slot));
        // Shifting the slot by one keeps these values apart from distinct_value(slot, i), which
        // another state may hold in the same place: slot 0, index 0 gets 132/1013 here instead of
        // 1/1013. The last slot is current when the loop ends, so callers choose their own
        // program.
        for (std::size_t i = 0; i < parameter_count; ++i)
            state->bank.set_parameter_from_editor(i, distinct_value(slot + 1, i));
    }
    return state;
}

// Returns void because fatal gtest assertions need that. A failed one leaves only this function,
// and the caller runs on.
void expect_same_bank(const SyncState& loaded, const SyncState& expected) {
    for (std::size_t slot = 0; slot < PresetBank::preset_count; ++slot) {
        ASSERT_EQ(loaded.bank.preset(slot).name.load().view(), expected.bank.preset(slot).name.load().view()) << slot;
        for (std::size_t i = 0; i < parameter_count; ++i)
            ASSERT_EQ(bits_of(loaded.bank.preset(slot), i), bits_of(expected.bank.preset(slot), i))
                << slot << " / " << i;
    }
}

// Whichever slots were edited, and however little, the bank reads back exactly,
// also into an instance whose every slot held something else.
TEST(ChunkRoundTrip, BankChunkWithFreshSlotsLeftOutRestoresEveryPreset) {
    // Covers an empty list, the first slot alone, the last slot alone, which forces all 128 to be
    // listed, and fresh slots before, between and after edited ones.
    const std::vector<std::vector<std::size_t>> edited_slot_sets = {
        {}, {0}, {127}, {3, 4, 90}, {0, 1, 2, 3, 4, 5, 6, 7}, {64}};
    for (const std::vector<std::size_t>& edited : edited_slot_sets) {
        SCOPED_TRACE(::testing::PrintToString(edited));
        auto source = drained_state();
        for (const std::size_t slot : edited) {
            source->set_program(static_cast<std::int64_t>(slot));
            // Even slots get a name and a value, odd ones a value only, so a slot must be kept for
            // its value even when its name is still its number.
            if (slot % 2 == 0)
                source->set_program_name("Edited \xE2\x84\x96" + std::to_string(slot));
            source->bank.set_parameter_from_editor(slot % parameter_count, distinct_value(slot, 0));
        }
        source->set_program(100); // beyond the last listed slot in most cases
        const std::vector<char> chunk = source->get_chunk(false);

        auto target = everything_edited_state();
        // Apart from the set with slot 127, slot 100 is not in the chunk. The current preset must
        // then be reset to fresh like any other unlisted one, while the program number stays.
        target->set_program(100);
        ASSERT_TRUE(target->set_chunk(chunk, false));
        EXPECT_EQ(target->program(), 100);
        expect_same_bank(*target, *source);
        // Fresh slots restored by the load are recognised as fresh again, so the second chunk is
        // no longer than the first.
        EXPECT_EQ(as_text(target->get_chunk(false)), as_text(chunk));
    }
}

// What plays, what a chunk saves and what a reload gives back are one value: the
// host's value clamped into 0..1 when it is stored; a NaN leaves the value as it was.
TEST(ChunkRoundTrip, HostValuesOutsideTheRangePlaySaveAndReloadAsOneValue) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float sent;
        double kept; // NaN: the value before
    };
    // Infinities clamp to the nearer end like other values out of range. -0.0f must be kept as
    // plain 0.0, which only the bit comparison below can tell.
    const Case cases[] = {{2.0f, 1.0},
                          {100.0f, 1.0},
                          {-1.0f, 0.0},
                          {-0.0f, 0.0},
                          {inf, 1.0},
                          {-inf, 0.0},
                          {std::numeric_limits<float>::quiet_NaN(), std::nan("")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        for (const std::int32_t index : {0, 14, 64}) { // master volume, a release time, an LFO shape
            auto state = drained_state();
            const double before = state->bank.current_preset().parameters[index].value.get();
            // A NaN cannot be compared with ==, so isnan picks out the case in which the old value
            // must survive.
            const double expected = std::isnan(c.kept) ? before : c.kept;
            state->set_parameter(index, c.sent);

            ParameterChanges heard;
            const bool delivered = state->bank.get_changed_parameters_from_processing(heard);
            // This is the first take after the write on a drained state, so its result tells
            // whether the write itself marked anything.
            EXPECT_EQ(delivered, !std::isnan(c.kept)) << "a NaN marks nothing";
            if (delivered) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(heard[index].value()), std::bit_cast<std::uint64_t>(expected));
            }
            // The host reads back a float, so the stored double is narrowed before comparing.
            EXPECT_EQ(state->get_parameter(index), static_cast<float>(expected));

            for (const bool preset_only : {true, false}) {
                const std::vector<char> chunk = state->get_chunk(preset_only);
                const nlohmann::json saved = nlohmann::json::parse(as_text(chunk).substr(chunk_header.size()));
                // The bank leaves out slot 0 when it is still fresh: after a NaN, or when the
                // clamped value happens to equal the default. The expected value must then be the
                // one from before.
                if (!preset_only && saved.at("presets").empty()) {
                    EXPECT_EQ(expected, before) << "only a slot as fresh as it was is left out";
                } else {
                    // A drained state starts on program 0, so the edited slot is the first in the
                    // bank's list; a preset chunk has no list around it.
                    const nlohmann::json& preset = preset_only ? saved : saved.at("presets").at(0);
                    EXPECT_EQ(parse_number_text(preset["parameters"][index]["value_float"].get<std::string>()),
                              expected);
                }
                // Loads into a new state rather than the one that saved, so the value can only
                // have come from the chunk or, for an omitted slot, from the defaults.
                auto reloaded = drained_state();
                ASSERT_TRUE(reloaded->set_chunk(chunk, preset_only));
                EXPECT_EQ(reloaded->get_parameter(index), static_cast<float>(expected)) << preset_only;
            }
        }
    }
}

} // namespace
} // namespace quenmira
