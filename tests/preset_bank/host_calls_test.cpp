// The parameter and program calls every format maps onto, as SyncState answers them.
#include "bank_test_support.hpp"

#include "parameters/parameter_catalogue.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace quenmira {
namespace {

using testing::drained_state;
using ::testing::ElementsAre;
using testing::present_indices;

// GoogleTest builds a new fixture for each test, so each starts from its own state with no change
// marks left over from loading. The first test relies on this when it expects both sets of marks
// to be empty.
class HostCalls : public ::testing::Test {
protected:
    std::shared_ptr<SyncState> state = drained_state();
    ParameterChanges changes;

    // Takes the audio side's marks and returns the marked indices. The array is cleared first so
    // that entries from an earlier take cannot be counted again, and it keeps the values
    // afterwards for tests that look at them.
    std::vector<std::size_t> audio_take() {
        changes.fill(std::nullopt);
        state->bank.get_changed_parameters_from_processing(changes);
        return present_indices(changes);
    }
    // The editor has marks of its own: taking the audio side's does not use these up, so a test
    // can check both after one change.
    std::vector<std::size_t> editor_take() {
        changes.fill(std::nullopt);
        state->bank.take_editor_changes(changes);
        return present_indices(changes);
    }
    // Reads the double held in the current preset, without the narrowing to float that
    // get_parameter brings.
    double stored(std::size_t index) const { return state->bank.current_preset().parameters[index].value.get(); }
};

TEST_F(HostCalls, InvalidIndicesAnswerEmptyAndChangeNothing) {
    ASSERT_NE(state, nullptr);
    // The first value is one past the last valid index and the second one below the first, so both
    // edges are covered along with far-off values.
    for (const std::int64_t index :
         {std::int64_t{parameter_count}, std::int64_t{-1}, std::int64_t{1000}, std::int64_t{INT32_MIN}}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(state->parameter_display(index), "");
        EXPECT_EQ(state->parameter_name(index), "");
        EXPECT_EQ(state->get_parameter(index), 0.0f);
        EXPECT_FALSE(state->can_be_automated(index));
        state->set_parameter(index, 0.25f);
        EXPECT_FALSE(state->set_parameter_text(index, "1"));
    }
    // No marks in either set shows that the refused writes above did not reach a parameter.
    EXPECT_FALSE(state->bank.get_changed_parameters_from_processing(changes));
    EXPECT_FALSE(state->bank.take_editor_changes(changes));
}

TEST_F(HostCalls, EveryCatalogueIndexIsAutomatableAndNamed) {
    const SyncParameterList catalogue = create_parameters();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(parameter_count); ++i) {
        EXPECT_TRUE(state->can_be_automated(i)) << i;
        EXPECT_EQ(state->parameter_name(i), catalogue[static_cast<std::size_t>(i)].name) << i;
    }
}

TEST_F(HostCalls, BuiltInBankShowsTheDefaultTexts) {
    struct Case {
        std::int32_t index;
        const char* text;
    };
    // The texts come from the values, not from the file's stored texts: index 1 reads "440.00 Hz"
    // here and "440.00" in the file.
    for (const Case c :
         {Case{0, "0.00 dB"}, Case{1, "440.00 Hz"}, Case{2, "1.0000"}, Case{3, "C"}, Case{4, "Sine"},
          Case{15, "0.0000"}, Case{33, "Operator 2"}, Case{48, "Operator 3"}, Case{59, "Master volume"},
          Case{60, "On"}, Case{63, "LOOP"}, Case{64, "TRIANGLE"}, Case{14, "0.25"}}) {
        EXPECT_EQ(state->parameter_display(c.index), c.text) << c.index;
    }
}

TEST_F(HostCalls, SetParameterStoresFlaggedAndMarksBothSets) {
    state->set_parameter(3, 0.25f);
    EXPECT_EQ(state->get_parameter(3), 0.25f);
    // Panning runs from 0 at 50 left through 0.5 at the centre to 1 at 50 right, so 0.25 is
    // halfway to the left end: 25L, written with a minus sign.
    EXPECT_EQ(state->parameter_display(3), "-25L");
    EXPECT_THAT(audio_take(), ElementsAre(3u));
    EXPECT_THAT(editor_take(), ElementsAre(3u));
}

TEST_F(HostCalls, ValuesCrossTheBoundaryExactly) {
    // Outside 0..1 a value is kept at the nearer end.
    state->set_parameter(2, 1.5f);
    EXPECT_EQ(state->get_parameter(2), 1.0f);
    EXPECT_EQ(state->parameter_display(2), "2.0000");

    state->set_parameter(5, -0.5f);
    EXPECT_EQ(state->get_parameter(5), 0.0f);

    // 0.1 is not a float: the stored double is the float's exact value.
    state->set_parameter(6, 0.1f);
    // Widening a float to double is exact, so the stored value is slightly more than 0.1, and
    // narrowing it again gives back the very float the host sent.
    EXPECT_EQ(stored(6), static_cast<double>(0.1f));
    EXPECT_EQ(state->get_parameter(6), 0.1f);

    audio_take();
    // The audio side receives the limited value, 0.0, and not the -0.5 that was passed in.
    EXPECT_EQ(changes[5], 0.0);
}

TEST_F(HostCalls, StringToParameterParsesOrLeavesEverythingAsItWas) {
    EXPECT_TRUE(state->set_parameter_text(2, "1"));
    // This parameter shows twice its stored value, so the text "1" is stored as 0.5, and the full
    // 1.0 displays as "2.0000".
    EXPECT_EQ(stored(2), 0.5);
    // These two takes also empty both sets, so any mark found after the refused texts below must
    // come from them.
    EXPECT_THAT(audio_take(), ElementsAre(2u));
    EXPECT_THAT(editor_take(), ElementsAre(2u));

    EXPECT_FALSE(state->set_parameter_text(2, "loud"));
    EXPECT_FALSE(state->set_parameter_text(3, "60R")); // beyond 50R
    EXPECT_FALSE(state->set_parameter_text(64, "squ\xFFre"));
    EXPECT_EQ(stored(2), 0.5);
    // A refused text must not raise the pending flag either, even though the stored number is
    // unchanged.
    EXPECT_FALSE(AtomicParameterValue::is_pending(state->bank.current_preset().parameters[2].value.load_bits()));
    EXPECT_FALSE(state->bank.get_changed_parameters_from_processing(changes));
    EXPECT_FALSE(state->bank.take_editor_changes(changes));

    for (const char* text : {"square", "SQUARE"}) {
        // Going back to 0 before each spelling makes the second one prove itself; otherwise 0.75
        // could be left over from the first.
        state->set_parameter(64, 0.0f);
        EXPECT_TRUE(state->set_parameter_text(64, text)) << text;
        EXPECT_EQ(stored(64), 0.75) << text;
    }
}

TEST_F(HostCalls, ProgramsSelectRenameAndAnswerNames) {
    state->set_program(5);
    EXPECT_EQ(state->program(), 5);
    EXPECT_TRUE(state->bank.take_preset_list_changed());
    // Selecting a program replaces the whole current preset, so the audio side is told about every
    // parameter and not just those whose values differ.
    EXPECT_EQ(audio_take().size(), parameter_count);

    // Out-of-range numbers are ignored, not limited to the nearest program: 128 is one past the
    // last and leaves 5 selected.
    for (const std::int64_t ignored : {std::int64_t{128}, std::int64_t{-1}, std::int64_t{INT64_MIN}}) {
        state->set_program(ignored);
        EXPECT_EQ(state->program(), 5);
    }
    // The flag was taken just after the valid change, so finding it down shows that the ignored
    // calls did not raise it.
    EXPECT_FALSE(state->bank.preset_list_changed());

    // Programs count from 0 but the built-in names count from 1 with three digits, so program 5 is
    // "006".
    EXPECT_EQ(state->current_program_name(), "006");
    // Leading spaces, quotes and the line feed must come back exactly; names are neither trimmed
    // nor escaped on the way in.
    state->set_program_name("  Glass \"pad\"\n");
    EXPECT_TRUE(state->bank.take_preset_list_changed());
    EXPECT_EQ(state->program_name(5), "  Glass \"pad\"\n");
    EXPECT_EQ(state->current_program_name(), "  Glass \"pad\"\n");
    EXPECT_EQ(state->program_name(0), "001");
    EXPECT_EQ(state->program_name(127), "128");
    EXPECT_EQ(state->program_name(128), "");
    EXPECT_EQ(state->program_name(-1), "");
}

TEST_F(HostCalls, ProgramNameWithInvalidUtf8IsStoredWithReplacements) {
    // C3 opens a two-byte character, but g cannot continue it, so C3 alone is replaced and g is
    // kept. FF is valid nowhere in UTF-8 and gets its own replacement.
    state->set_program_name(std::string_view("Br\xC3ght\xFF", 7));
    EXPECT_EQ(state->current_program_name(), "Br\xEF\xBF\xBDght\xEF\xBF\xBD");
}

TEST_F(HostCalls, ValueCallsWorkOnTheCurrentPreset) {
    state->set_program(9);
    state->set_parameter(20, 0.75f);
    // Looking at preset 9 by number shows that the write went to the selected program's own
    // values.
    EXPECT_EQ(state->bank.preset(9).parameters[20].value.get(), 0.75);
    EXPECT_EQ(state->get_parameter(20), 0.75f);
}

} // namespace
} // namespace quenmira
