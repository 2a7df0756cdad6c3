// The built-in bank: the committed file, its embedded copy and what it loads.
#include "bank_test_support.hpp"

#include "embedded_data.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/number_text.hpp"
#include "preset_bank/record_reader.hpp"
#include "support/child_process.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace quenmira {

// Stands outside the unnamed namespace, so what it declares belongs to quenmira; the first test
// reads the bytes through embedded_default_bank().
QUENMIRA_EMBEDDED(default_bank)

namespace {

// Reads in binary mode so that line endings arrive untouched. A file that cannot be opened gives
// an empty string, which the size check in the first test catches.
std::string committed_file() {
    std::ifstream file(QUENMIRA_SOURCE_DIR "/data/default_bank.json", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(DefaultBank, FileHasItsSizeEndsWithOneLineFeedAndIsEmbedded) {
    const std::string file = committed_file();
    // Has to stop the test on failure: back() needs a non-empty string, and size() - 2 would wrap
    // round on a shorter one.
    ASSERT_EQ(file.size(), 944'534u);
    EXPECT_EQ(file.back(), '\n');
    EXPECT_NE(file[file.size() - 2], '\n');
    const std::string start = "{\n  \"presets\": [\n    {\n      \"name\": \"001\",\n      \"parameters\": [\n";
    EXPECT_EQ(file.substr(0, start.size()), start);
    const std::span<const unsigned char> embedded = embedded_default_bank();
    // The form with four iterators also compares the lengths, so an embedded copy that is a mere
    // prefix of the file fails.
    EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), file.begin(), file.end()));
}

TEST(DefaultBank, IsWhatTheGeneratorScriptWrites) {
    if (test::run_command("python3 --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    // The script writes into the build directory, so the committed file stays as it is even when
    // the two differ.
    const std::string out = QUENMIRA_BINARY_DIR "/default_bank_regenerated.json";
    ASSERT_EQ(test::run_command("python3 " QUENMIRA_SOURCE_DIR "/scripts/make_default_bank.py " + out), 0);
    std::ifstream file(out, std::ios::binary);
    const std::string regenerated{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Compared inside EXPECT_TRUE so that a mismatch prints the hint and not two texts of nearly a
    // megabyte each.
    EXPECT_TRUE(regenerated == committed_file()) << "run scripts/make_default_bank.py and commit the result";
    std::remove(out.c_str());
}

TEST(DefaultBank, HoldsTheCatalogueDefaultsOfMasterAndOperators) {
    const RecordReadResult<BankRecord> read = read_bank_record(committed_file());
    ASSERT_TRUE(read.record) << read.error;
    ASSERT_EQ(read.record->presets.size(), 128u);
    const SyncParameterList catalogue = create_parameters();
    for (std::size_t slot = 0; slot < 128; ++slot) {
        const PresetRecord& preset = read.record->presets[slot];
        EXPECT_EQ(preset.name, numbered_preset_name(slot));
        // A stored preset covers only the first 59 catalogue entries. The catalogue goes on after
        // them, starting with "Master volume" at index 59.
        ASSERT_EQ(preset.parameters.size(), 59u);
        for (std::size_t i = 0; i < 59; ++i) {
            std::string name = catalogue[i].name;
            // The bank's names differ from the catalogue's in this one ending: a catalogue name
            // ending in " wave" is stored ending in " wave type".
            if (name.ends_with(" wave"))
                name += " type";
            ASSERT_EQ(preset.parameters[i].name, name);
            ASSERT_EQ(preset.parameters[i].value_float, number_text(catalogue[i].value.get())) << name;
        }
    }
    // The stored display texts are data of their own, not today's display texts.
    const std::vector<ParameterRecord>& first = read.record->presets[0].parameters;
    // The stored text is "1.00", while a state loaded from this bank displays "0.00 dB" for the
    // same parameter.
    EXPECT_EQ(first[0].value_text, "1.00");
    EXPECT_EQ(first[1].value_text, "440.00");
    EXPECT_EQ(first[4].value_text, "Sine");
    EXPECT_EQ(first[33].value_text, "Operator 2");
    EXPECT_EQ(first[48].value_text, "Operator 3");
    EXPECT_EQ(first[58].value_text, "0.25");
}

TEST(DefaultBank, LoadsIntoANewStateWithEverythingMarked) {
    const auto state = create_sync_state();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->program(), 0);
    EXPECT_EQ(state->program_name(0), "001");
    EXPECT_EQ(state->program_name(127), "128");
    EXPECT_TRUE(state->bank.preset_list_changed());
    ParameterChanges changes;
    ASSERT_TRUE(state->bank.get_changed_parameters_from_processing(changes));
    // The count is the full catalogue, although the file holds 59 values per preset; the loop
    // below shows that the remaining parameters start at their catalogue defaults.
    EXPECT_EQ(testing::present_indices(changes).size(), parameter_count);
    const SyncParameterList catalogue = create_parameters();
    for (std::size_t i = 0; i < parameter_count; ++i)
        EXPECT_EQ(changes[i], catalogue[i].value.get()) << i;
}

} // namespace
} // namespace quenmira
