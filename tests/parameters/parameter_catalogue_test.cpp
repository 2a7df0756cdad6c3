// The catalogue: names, defaults, parsers and the index functions.
#include "parameters/parameter_catalogue.hpp"
#include "parameters/parameter_values.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace quenmira {
namespace {

// What the tests expect of one parameter. The index is not stored: a row's place in the table
// below is its index, so rows must stay in catalogue order, and one inserted in the middle shifts
// the expectations of all that follow. The 151 rows are read by the name test and the default text
// test, and an index without a row would be compared with two empty strings.
struct Row {
    std::string name;
    std::string default_text;
};

// Index, name and default display text, in order.
const Row expected_rows[parameter_count] = {
    {"Master volume", "0.00 dB"},
    {"Master frequency", "440.00 Hz"},
    // operator 1
    {"Op. 1 volume", "1.0000"},
    {"Op. 1 pan", "C"},
    {"Op. 1 wave", "Sine"},
    {"Op. 1 mod index", "1.0000"},
    {"Op. 1 feedback", "0.00%"},
    {"Op. 1 freq ratio", "1.0000"},
    {"Op. 1 freq free", "1.0000"},
    {"Op. 1 freq fine", "1.0000"},
    {"Op. 1 attack time", "0.00"},
    {"Op. 1 attack vol", "1.0000"},
    {"Op. 1 decay time", "0.00"},
    {"Op. 1 decay vol", "1.0000"},
    {"Op. 1 release time", "0.25"},
    // operator 2
    {"Op. 2 volume", "0.0000"},
    {"Op. 2 pan", "C"},
    {"Op. 2 wave", "Sine"},
    {"Op. 2 additive", "0.00%"},
    {"Op. 2 mod index", "1.0000"},
    {"Op. 2 feedback", "0.00%"},
    {"Op. 2 freq ratio", "1.0000"},
    {"Op. 2 freq free", "1.0000"},
    {"Op. 2 freq fine", "1.0000"},
    {"Op. 2 attack time", "0.00"},
    {"Op. 2 attack vol", "1.0000"},
    {"Op. 2 decay time", "0.00"},
    {"Op. 2 decay vol", "1.0000"},
    {"Op. 2 release time", "0.25"},
    // operator 3
    {"Op. 3 volume", "0.0000"},
    {"Op. 3 pan", "C"},
    {"Op. 3 wave", "Sine"},
    {"Op. 3 additive", "0.00%"},
    {"Op. 3 mod out", "Operator 2"},
    {"Op. 3 mod index", "1.0000"},
    {"Op. 3 feedback", "0.00%"},
    {"Op. 3 freq ratio", "1.0000"},
    {"Op. 3 freq free", "1.0000"},
    {"Op. 3 freq fine", "1.0000"},
    {"Op. 3 attack time", "0.00"},
    {"Op. 3 attack vol", "1.0000"},
    {"Op. 3 decay time", "0.00"},
    {"Op. 3 decay vol", "1.0000"},
    {"Op. 3 release time", "0.25"},
    // operator 4
    {"Op. 4 volume", "0.0000"},
    {"Op. 4 pan", "C"},
    {"Op. 4 wave", "Sine"},
    {"Op. 4 additive", "0.00%"},
    {"Op. 4 mod out", "Operator 3"},
    {"Op. 4 mod index", "1.0000"},
    {"Op. 4 feedback", "0.00%"},
    {"Op. 4 freq ratio", "1.0000"},
    {"Op. 4 freq free", "1.0000"},
    {"Op. 4 freq fine", "1.0000"},
    {"Op. 4 attack time", "0.00"},
    {"Op. 4 attack vol", "1.0000"},
    {"Op. 4 decay time", "0.00"},
    {"Op. 4 decay vol", "1.0000"},
    {"Op. 4 release time", "0.25"},
    // LFOs
    {"LFO 1 target", "Master volume"},
    {"LFO 1 bpm sync", "On"},
    {"LFO 1 freq ratio", "1.0000"},
    {"LFO 1 freq free", "1.0000"},
    {"LFO 1 mode", "LOOP"},
    {"LFO 1 shape", "TRIANGLE"},
    {"LFO 1 amount", "0.0000"},
    {"LFO 2 target", "Master volume"},
    {"LFO 2 bpm sync", "On"},
    {"LFO 2 freq ratio", "1.0000"},
    {"LFO 2 freq free", "1.0000"},
    {"LFO 2 mode", "LOOP"},
    {"LFO 2 shape", "TRIANGLE"},
    {"LFO 2 amount", "0.0000"},
    {"LFO 3 target", "Master volume"},
    {"LFO 3 bpm sync", "On"},
    {"LFO 3 freq ratio", "1.0000"},
    {"LFO 3 freq free", "1.0000"},
    {"LFO 3 mode", "LOOP"},
    {"LFO 3 shape", "TRIANGLE"},
    {"LFO 3 amount", "0.0000"},
    {"LFO 4 target", "Master volume"},
    {"LFO 4 bpm sync", "On"},
    {"LFO 4 freq ratio", "1.0000"},
    {"LFO 4 freq free", "1.0000"},
    {"LFO 4 mode", "LOOP"},
    {"LFO 4 shape", "TRIANGLE"},
    {"LFO 4 amount", "0.0000"},
    // touch and keyboard, after the LFOs
    {"Velocity to volume", "100.00%"},
    {"Bend range", "2 st"},
    // operator 1
    {"Op. 1 velocity", "0.00%"},
    {"Op. 1 vel curve", "Linear"},
    {"Op. 1 break key", "C4"},
    {"Op. 1 scale low", "0.00 dB/oct"},
    {"Op. 1 scale high", "0.00 dB/oct"},
    {"Op. 1 rate scale", "0.00%"},
    {"Op. 1 attack range", "x1"},
    {"Op. 1 decay range", "x1"},
    {"Op. 1 release range", "x1"},
    // operator 2
    {"Op. 2 velocity", "0.00%"},
    {"Op. 2 vel curve", "Linear"},
    {"Op. 2 break key", "C4"},
    {"Op. 2 scale low", "0.00 dB/oct"},
    {"Op. 2 scale high", "0.00 dB/oct"},
    {"Op. 2 rate scale", "0.00%"},
    {"Op. 2 attack range", "x1"},
    {"Op. 2 decay range", "x1"},
    {"Op. 2 release range", "x1"},
    // operator 3
    {"Op. 3 velocity", "0.00%"},
    {"Op. 3 vel curve", "Linear"},
    {"Op. 3 break key", "C4"},
    {"Op. 3 scale low", "0.00 dB/oct"},
    {"Op. 3 scale high", "0.00 dB/oct"},
    {"Op. 3 rate scale", "0.00%"},
    {"Op. 3 attack range", "x1"},
    {"Op. 3 decay range", "x1"},
    {"Op. 3 release range", "x1"},
    // operator 4
    {"Op. 4 velocity", "0.00%"},
    {"Op. 4 vel curve", "Linear"},
    {"Op. 4 break key", "C4"},
    {"Op. 4 scale low", "0.00 dB/oct"},
    {"Op. 4 scale high", "0.00 dB/oct"},
    {"Op. 4 rate scale", "0.00%"},
    {"Op. 4 attack range", "x1"},
    {"Op. 4 decay range", "x1"},
    {"Op. 4 release range", "x1"},
    // modulation slots
    {"Mod 1 source", "Off"},
    {"Mod 1 target", "Master volume"},
    {"Mod 1 amount", "0.00%"},
    {"Mod 2 source", "Off"},
    {"Mod 2 target", "Master volume"},
    {"Mod 2 amount", "0.00%"},
    {"Mod 3 source", "Off"},
    {"Mod 3 target", "Master volume"},
    {"Mod 3 amount", "0.00%"},
    {"Mod 4 source", "Off"},
    {"Mod 4 target", "Master volume"},
    {"Mod 4 amount", "0.00%"},
    {"Mod 5 source", "Off"},
    {"Mod 5 target", "Master volume"},
    {"Mod 5 amount", "0.00%"},
    {"Mod 6 source", "Off"},
    {"Mod 6 target", "Master volume"},
    {"Mod 6 amount", "0.00%"},
    // the LFOs' polarity and delay, LFO by LFO
    {"LFO 1 polarity", "ONE-WAY"},
    {"LFO 1 delay", "0.00 s"},
    {"LFO 2 polarity", "ONE-WAY"},
    {"LFO 2 delay", "0.00 s"},
    {"LFO 3 polarity", "ONE-WAY"},
    {"LFO 3 delay", "0.00 s"},
    {"LFO 4 polarity", "ONE-WAY"},
    {"LFO 4 delay", "0.00 s"},
};

// A text in a form only the row's own kind of value takes (or one it shares with
// others of its unit), for checking that the right parser sits on each row.
std::string accepted_text(const std::string& name) {
    // The length is checked first because the subtraction is unsigned: for a name shorter than the
    // suffix it would wrap to a huge position, and compare would throw.
    const auto ends_with = [&](std::string_view suffix) {
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // The first match wins, so special names have to come before general endings. "Bend range"
    // also ends in " range" and would otherwise get "x10", and the slots' targets and amounts must
    // be caught before the LFOs' rows with the same endings.
    if (name == "Master volume")
        return "-6 dB";
    if (name == "Bend range")
        return "12 st";
    if (name == "Velocity to volume" || ends_with(" velocity") || ends_with(" rate scale"))
        return "25 %";
    if (ends_with(" vel curve"))
        return "steep";
    if (ends_with(" break key"))
        return "F#2";
    if (ends_with(" scale low") || ends_with(" scale high"))
        return "-6 dB/oct";
    if (ends_with(" range"))
        return "x10";
    if (name.starts_with("Mod ") && ends_with(" amount"))
        return "-50 %";
    // This target is in the full list only. The LFO rows refuse it, so a slot wired to an LFO's
    // shorter list would fail.
    if (name.starts_with("Mod ") && ends_with(" target"))
        return "LFO 4 amount";
    if (ends_with(" source"))
        return "CC 1";
    if (ends_with(" polarity"))
        return "bipolar";
    if (ends_with(" delay"))
        return "500 ms";
    if (name == "Master frequency")
        return "1 kHz";
    if (ends_with(" pan"))
        return "L25";
    if (ends_with(" wave"))
        return "noise";
    if (ends_with(" additive") || ends_with(" feedback"))
        return "25 %";
    // Operator 1 is a choice of both rows with this ending, those of operators 3 and 4.
    if (ends_with(" mod out"))
        return "Operator 1";
    if (ends_with(" time"))
        return "250 ms";
    // Position 14 of the target list lies within the first 33 entries, so all four LFOs accept
    // this text.
    if (ends_with(" target"))
        return "Op. 2 freq ratio";
    if (ends_with(" bpm sync"))
        return "off";
    if (ends_with(" mode"))
        return "loop";
    if (ends_with(" shape"))
        return "rev sqr";
    if (ends_with(" amount"))
        return "-1";
    // Reached by the plain numbers: operator volumes, attack and decay volumes, modulation indices
    // and the frequency ratio, free and fine rows.
    return "1";
}

// Heap-held: the list is large and cannot move, so it is built in place
// (make_unique would need a move).
std::unique_ptr<SyncParameterList> fresh_list() {
    // The function's result initialises the new object directly, with no copy or move in between.
    // The returned pointer owns the list.
    return std::unique_ptr<SyncParameterList>(new SyncParameterList(create_parameters()));
}

// GoogleTest builds a new fixture object for each test, so every TEST_F starts with its own list
// at the default values.
class Catalogue : public ::testing::Test {
protected:
    std::unique_ptr<SyncParameterList> parameters = fresh_list();
};

TEST_F(Catalogue, NamesOfEveryIndex) {
    // ASSERT stops the test here if the size is wrong; otherwise the loop could index past the end
    // of a shorter list.
    ASSERT_EQ(parameters->size(), 151u);
    for (std::size_t i = 0; i < parameter_count; ++i) {
        EXPECT_EQ((*parameters)[i].name, expected_rows[i].name) << "index " << i;
    }
}

TEST_F(Catalogue, DefaultDisplayTextsOfEveryIndex) {
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const SyncParameter& parameter = (*parameters)[i];
        // The text is made from the stored sync value, so this checks a row's default and its
        // formatter together. Operator 1's attack time, for example, holds 0.001, which stands for
        // 0.004 and is shown as "0.00".
        EXPECT_EQ(parameter.text_from_value(parameter.value.get()), expected_rows[i].default_text) << "index " << i;
    }
}

// The display texts are rounded, so the stored numbers are checked here exactly. They are sync
// values, not the displayed ones: 11/27 is the frequency ratio 1.0, 0.0625 is a release time of
// 0.25, and 0.5 is an LFO amount of 0. Operator 1 starts at volume 0.5 while operator 2 starts at
// 0.
TEST_F(Catalogue, DefaultsAreTheExactSyncValuesAndNotPending) {
    const std::pair<std::size_t, double> defaults[] = {
        {0, 0.5},
        {1, 0.5454545454545455},
        {2, 0.5},
        {15, 0.0},
        {5, 0.3333333333333333},
        {7, 0.4074074074074074},
        {8, 0.46153846153846156},
        {10, 0.001},
        {14, 0.0625},
        {33, 1.0},
        {48, 1.0},
        {65, 0.5},
        {82, 0.5},
        {125, 0.0},
        {127, 0.5},
        {142, 0.5},
        {143, 0.0},
        {150, 0.0},
    };
    for (const auto& [index, value] : defaults) {
        EXPECT_EQ((*parameters)[index].value.get(), value) << "index " << index;
    }
    for (const SyncParameter& parameter : *parameters) {
        // Constructing a value leaves its flag clear, unlike set(), so a new list reports no
        // changes.
        EXPECT_FALSE(AtomicParameterValue::is_pending(parameter.value.load_bits())) << parameter.name;
    }
}

TEST_F(Catalogue, TextEntryOnEveryRow) {
    for (const SyncParameter& parameter : *parameters) {
        // value_from_text returns an empty optional for a text it refuses, so this asks only
        // whether the row takes the text. The resulting numbers are checked below.
        EXPECT_TRUE(parameter.value_from_text(accepted_text(parameter.name))) << parameter.name;
    }
    // Index 33 is operator 3's modulation target, with operators 1 and 2 as its choices: "2" is
    // the last one, so 1.0, and "3" is refused. Index 48 is operator 4's, where "3" is the last
    // choice.
    EXPECT_EQ((*parameters)[33].value_from_text("2"), 1.0);
    EXPECT_FALSE((*parameters)[33].value_from_text("3"));
    EXPECT_EQ((*parameters)[48].value_from_text("3"), 1.0);
    // The comparison is exact, so the expected value is written as a product with 1/27; 11.0 /
    // 27.0 can round differently in the last bit.
    EXPECT_EQ((*parameters)[7].value_from_text("1"), 11.0 * (1.0 / 27.0));
    // The release time is 4 x sync, so "10" would need 2.5. It is accepted and held at 1.0,
    // whereas the range rows below refuse what lies beyond them.
    EXPECT_EQ((*parameters)[14].value_from_text("10"), 1.0);
    // The optional index is dereferenced unchecked, so this may only be called with rows the
    // operator has. The return type is spelled out because a lambda would otherwise return by
    // value and try to copy the parameter.
    const auto later = [&](std::size_t operator_index, OperatorRow row) -> const SyncParameter& {
        return (*parameters)[*operator_parameter_index(operator_index, row)];
    };
    // Key names stand for note numbers from 0 to 127, with C4 as 60, and a bare number is taken as
    // well.
    EXPECT_EQ(later(0, OperatorRow::BreakKey).value_from_text("C4"), 60.0 / 127.0);
    EXPECT_EQ(later(3, OperatorRow::BreakKey).value_from_text("127"), 1.0);
    // The scale runs from -24 to 24 dB per octave, so its two ends are 0.0 and 1.0. The unit may
    // be left out, and 25 is refused, not limited.
    EXPECT_EQ(later(1, OperatorRow::LevelScalingLow).value_from_text("-24 dB/oct"), 0.0);
    EXPECT_EQ(later(1, OperatorRow::LevelScalingHigh).value_from_text("24"), 1.0);
    EXPECT_FALSE(later(1, OperatorRow::LevelScalingHigh).value_from_text("25"));
    // "x10" is the last choice of the range row. "x5" is not a choice and is not rounded to a near
    // one.
    EXPECT_EQ(later(2, OperatorRow::ReleaseRange).value_from_text("x10"), 1.0);
    EXPECT_FALSE(later(2, OperatorRow::AttackRange).value_from_text("x5"));
    EXPECT_EQ(later(2, OperatorRow::VelocityCurve).value_from_text("Gentle"), 1.0);
    EXPECT_EQ((*parameters)[master_parameter_index(MasterRow::BendRange)].value_from_text("24"), 1.0);
    EXPECT_FALSE((*parameters)[master_parameter_index(MasterRow::BendRange)].value_from_text("25"));
    EXPECT_EQ((*parameters)[master_parameter_index(MasterRow::VelocityToVolume)].value_from_text("50"), 0.5);
}

// The slots' and the LFOs' later rows: what each takes, in its units, and what
// lies beyond their range or list.
TEST_F(Catalogue, TextEntryOnTheSlotAndLfoRows) {
    // One typed text for one row. The expected result is optional like the parser's own, so both
    // can be compared directly, and two empty ones count as equal.
    struct Case {
        std::size_t index;
        const char* text;
        std::optional<double> sync; // none: refused
    };
    const auto slot = [](std::size_t s, SlotRow row) { return slot_parameter_index(s, row); };
    const auto lfo = [](std::size_t j, LfoRow row) { return lfo_parameter_index(j, row); };
    // Position i of n choices is i x 1/(n - 1): 32 source positions, 49 targets.
    const auto source_at = [](double i) { return i * (1.0 / 31.0); };
    const auto target_at = [](double i) { return i * (1.0 / 48.0); };
    // Worked examples: "op. 2 FREQ RATIO" is entry 14 of the targets, so 14/48. An amount of -50 %
    // is (-50 + 100) / 200 = 0.25. A delay of 500 ms is 0.5 s out of 10 s, so 0.05. The same text
    // can be valid in one row and refused in another: "LFO 4 amount" is the last target of a slot
    // but lies outside LFO 4's own list.
    const Case cases[] = {
        // Sources at their stored positions of 32, by name, alias or controller number.
        {slot(0, SlotRow::Source), "Off", 0.0},
        {slot(0, SlotRow::Source), "Mod wheel", source_at(3)},
        {slot(0, SlotRow::Source), "CC 1", source_at(3)},
        {slot(1, SlotRow::Source), "cc74", source_at(7)},
        {slot(1, SlotRow::Source), "CC 11", source_at(6)},
        {slot(2, SlotRow::Source), "aftertouch", source_at(8)},
        {slot(2, SlotRow::Source), "Key pressure", source_at(9)},
        {slot(3, SlotRow::Source), "pitch bend", source_at(10)},
        {slot(5, SlotRow::Source), "RANDOM", source_at(11)},
        {slot(5, SlotRow::Source), "CC 3", std::nullopt},
        {slot(5, SlotRow::Source), "CC 64", std::nullopt},
        {slot(5, SlotRow::Source), "wheel", std::nullopt},
        // Targets over the whole list of 49, LFO 4's own included.
        {slot(0, SlotRow::Target), "Master volume", 0.0},
        {slot(0, SlotRow::Target), "op. 2 FREQ RATIO", target_at(14)},
        {slot(5, SlotRow::Target), "LFO 4 amount", 1.0},
        {slot(5, SlotRow::Target), "Op. 1 additive", std::nullopt},
        {lfo(3, LfoRow::Target), "LFO 4 amount", std::nullopt},
        // Amounts in % from -100 to 100.
        {slot(2, SlotRow::Amount), "-50 %", 0.25},
        {slot(2, SlotRow::Amount), "0", 0.5},
        {slot(2, SlotRow::Amount), "100%", 1.0},
        {slot(2, SlotRow::Amount), "-100", 0.0},
        {slot(2, SlotRow::Amount), "150 %", std::nullopt},
        {slot(2, SlotRow::Amount), "-50 dB", std::nullopt},
        // Polarity and delay.
        {lfo(0, LfoRow::Polarity), "BIPOLAR", 1.0},
        {lfo(0, LfoRow::Polarity), "one-way", 0.0},
        {lfo(0, LfoRow::Polarity), "sideways", std::nullopt},
        {lfo(3, LfoRow::Delay), "500 ms", 0.05},
        {lfo(3, LfoRow::Delay), "2.5 s", 0.25},
        {lfo(3, LfoRow::Delay), "10", 1.0},
        {lfo(3, LfoRow::Delay), "0", 0.0},
        {lfo(3, LfoRow::Delay), "10.1 s", std::nullopt},
        {lfo(3, LfoRow::Delay), "-1", std::nullopt},
        {lfo(3, LfoRow::Delay), "2 min", std::nullopt},
    };
    for (const Case& c : cases) {
        const SyncParameter& parameter = (*parameters)[c.index];
        // The parameter name and the typed text are added to the message because the loop would
        // otherwise not show which case failed.
        EXPECT_EQ(parameter.value_from_text(c.text), c.sync) << parameter.name << " \"" << c.text << "\"";
    }
}

// A sync value of 1.0 selects the last entry of a list, which shows how long each row's list is:
// positions 32, 36, 40 and 44. With one common list for all rows, these texts could not differ.
TEST_F(Catalogue, LfoTargetRowsUseTheirOwnLfosList) {
    EXPECT_EQ((*parameters)[lfo_parameter_index(0, LfoRow::Target)].text_from_value(1.0), "Op. 4 freq fine");
    EXPECT_EQ((*parameters)[lfo_parameter_index(1, LfoRow::Target)].text_from_value(1.0), "LFO 1 amount");
    EXPECT_EQ((*parameters)[lfo_parameter_index(2, LfoRow::Target)].text_from_value(1.0), "LFO 2 amount");
    EXPECT_EQ((*parameters)[lfo_parameter_index(3, LfoRow::Target)].text_from_value(1.0), "LFO 3 amount");
}

// Changing the first list touches the number, the flag (raised by set) and the name of parameter
// 3. The second list must keep all three as they were built.
TEST(CatalogueLists, TwoListsShareNothing) {
    auto first = fresh_list();
    auto second = fresh_list();
    (*first)[3].value.set(0.9);
    (*first)[3].name = "changed";
    EXPECT_EQ((*second)[3].value.get(), 0.5);
    EXPECT_EQ((*second)[3].name, "Op. 1 pan");
    EXPECT_FALSE(AtomicParameterValue::is_pending((*second)[3].value.load_bits()));
}

// The argument counts operators from 0 while the names count from 1, so 3 builds "Op. 4 volume".
// The default depends on the operator too: 0.5 for the first and 0.0 for the last.
TEST(RowConstructors, BuildTheRowOfTheGivenOperator) {
    EXPECT_EQ(operator_volume(0).value.get(), 0.5);
    EXPECT_EQ(operator_volume(3).value.get(), 0.0);
    EXPECT_EQ(operator_volume(3).name, "Op. 4 volume");
    EXPECT_EQ(operator_additive(1).name, "Op. 2 additive");
    EXPECT_EQ(operator_release_duration(2).name, "Op. 3 release time");
    EXPECT_EQ(operator_frequency_fine(1).text_from_value(1.0), "1.2000");
}

// Operator 1 has 13 rows in its first block, operator 2 has 14 and operators 3 and 4 have 15,
// hence the starts 2, 15, 29 and 44. A row's index is the block's start plus its place among the
// rows that operator has: operator 1's modulation index is 2 + 3 = 5, and operator 4's modulation
// target is 44 + 4 = 48. A missing row gives an empty result and not a neighbour's index.
TEST(CatalogueIndices, OperatorRowsSkipTheRowsAnOperatorLacks) {
    EXPECT_EQ(operator_block_start(0), 2u);
    EXPECT_EQ(operator_block_start(1), 15u);
    EXPECT_EQ(operator_block_start(2), 29u);
    EXPECT_EQ(operator_block_start(3), 44u);
    EXPECT_FALSE(operator_parameter_index(0, OperatorRow::Additive));
    EXPECT_FALSE(operator_parameter_index(0, OperatorRow::ModulationTarget));
    EXPECT_EQ(operator_parameter_index(1, OperatorRow::Additive), 18u);
    EXPECT_FALSE(operator_parameter_index(1, OperatorRow::ModulationTarget));
    EXPECT_EQ(operator_parameter_index(2, OperatorRow::ModulationTarget), 33u);
    EXPECT_EQ(operator_parameter_index(3, OperatorRow::ModulationTarget), 48u);
    EXPECT_EQ(operator_parameter_index(0, OperatorRow::ModulationIndex), 5u);
    EXPECT_EQ(operator_parameter_index(3, OperatorRow::ReleaseDuration), 58u);
    // The LFOs follow at 59 with 7 rows each, so LFO 4 ends at 59 + 3 x 7 + 6 = 86.
    EXPECT_EQ(lfo_parameter_index(0, LfoRow::Target), 59u);
    EXPECT_EQ(lfo_parameter_index(3, LfoRow::Amount), 86u);
    // The touch and keyboard rows come after every earlier index, block by block.
    EXPECT_EQ(master_parameter_index(MasterRow::VelocityToVolume), 87u);
    EXPECT_EQ(master_parameter_index(MasterRow::BendRange), 88u);
    // In this second block each operator has the same 9 rows, so the index is 89 + 9 x operator +
    // row: operator 3's rate scaling is 89 + 18 + 5 = 112.
    EXPECT_EQ(operator_parameter_index(0, OperatorRow::VelocitySensitivity), 89u);
    EXPECT_EQ(operator_parameter_index(0, OperatorRow::ReleaseRange), 97u);
    EXPECT_EQ(operator_parameter_index(1, OperatorRow::VelocitySensitivity), 98u);
    EXPECT_EQ(operator_parameter_index(2, OperatorRow::RateScaling), 112u);
    EXPECT_EQ(operator_parameter_index(3, OperatorRow::ReleaseRange), 124u);
    // Then the modulation slots, slot by slot, and each LFO's polarity and delay.
    EXPECT_EQ(slot_parameter_index(0, SlotRow::Source), 125u);
    // Slots take 3 indices each from 125 on, so the amount of slot 2, counted from 0, is 125 + 6 +
    // 2 = 133.
    EXPECT_EQ(slot_parameter_index(0, SlotRow::Amount), 127u);
    EXPECT_EQ(slot_parameter_index(2, SlotRow::Amount), 133u);
    EXPECT_EQ(slot_parameter_index(5, SlotRow::Amount), 142u);
    // An LFO's rows are split over two areas: the first seven lie from 59 on, while polarity and
    // delay lie from 143 on in pairs. Code that walks an LFO's rows by adding to its first index
    // would run into the next LFO.
    EXPECT_EQ(lfo_parameter_index(0, LfoRow::Polarity), 143u);
    EXPECT_EQ(lfo_parameter_index(0, LfoRow::Delay), 144u);
    EXPECT_EQ(lfo_parameter_index(1, LfoRow::Polarity), 145u);
    EXPECT_EQ(lfo_parameter_index(3, LfoRow::Delay), 150u);
}

TEST_F(Catalogue, AddressesAndIndexFunctionsAgreeWithTheNames) {
    // Collects the indices returned by all the index functions. An insert that fails means two
    // rows share an index, and the size check at the end shows that none of the 151 is left out.
    std::set<std::size_t> seen;
    for (std::size_t k = 0; k < operator_count; ++k) {
        for (std::size_t r = 0; r < operator_row_count; ++r) {
            const auto row = static_cast<OperatorRow>(r);
            const auto index = operator_parameter_index(k, row);
            // Operator 1 lacks two rows and operator 2 lacks one; these have no index, so there is
            // no name or address to compare.
            if (!index) {
                continue;
            }
            EXPECT_TRUE(seen.insert(*index).second);
            // rfind with start position 0 can match only at the very beginning, so a result of 0
            // means "starts with". The name counts operators from 1, hence k + 1.
            EXPECT_EQ((*parameters)[*index].name.rfind("Op. " + std::to_string(k + 1) + " ", 0), 0u);
            // The address table is the inverse of the index functions: it must lead from the index
            // back to the same group, block and row. The extra parentheses keep the preprocessor
            // from splitting the braced list at its commas.
            EXPECT_EQ(parameter_addresses[*index],
                      (ParameterAddress{ParameterAddress::Group::Operator, static_cast<std::uint8_t>(k),
                                        static_cast<std::uint8_t>(r)}));
        }
    }
    for (std::size_t j = 0; j < lfo_count; ++j) {
        for (std::size_t r = 0; r < lfo_row_count; ++r) {
            const std::size_t index = lfo_parameter_index(j, static_cast<LfoRow>(r));
            EXPECT_TRUE(seen.insert(index).second);
            EXPECT_EQ(parameter_addresses[index].group, ParameterAddress::Group::Lfo);
            EXPECT_EQ(parameter_addresses[index].block, j);
            // The row number runs on through polarity and delay although their indices lie far
            // from the other rows, so the address has to hold the row itself, not a distance from
            // the block's start.
            EXPECT_EQ(parameter_addresses[index].lfo_row(), static_cast<LfoRow>(r));
            EXPECT_EQ((*parameters)[index].name.rfind("LFO " + std::to_string(j + 1) + " ", 0), 0u);
        }
    }
    const std::pair<SlotRow, const char*> slot_rows[] = {
        {SlotRow::Source, " source"}, {SlotRow::Target, " target"}, {SlotRow::Amount, " amount"}};
    for (std::size_t s = 0; s < modulation_slot_count; ++s) {
        for (const auto& [row, word] : slot_rows) {
            const std::size_t index = slot_parameter_index(s, row);
            EXPECT_TRUE(seen.insert(index).second);
            // Slot names are compared whole, not just by their beginning, so a swapped source and
            // target would show here.
            EXPECT_EQ((*parameters)[index].name, "Mod " + std::to_string(s + 1) + word);
            EXPECT_EQ(parameter_addresses[index],
                      (ParameterAddress{ParameterAddress::Group::Slot, static_cast<std::uint8_t>(s),
                                        static_cast<std::uint8_t>(row)}));
        }
    }
    const std::pair<MasterRow, const char*> master_rows[] = {{MasterRow::Volume, "Master volume"},
                                                             {MasterRow::Frequency, "Master frequency"},
                                                             {MasterRow::VelocityToVolume, "Velocity to volume"},
                                                             {MasterRow::BendRange, "Bend range"}};
    // The four master rows are not neighbours: two open the catalogue, and the other two come
    // after the LFOs, at 87 and 88.
    for (const auto& [row, name] : master_rows) {
        const std::size_t index = master_parameter_index(row);
        EXPECT_TRUE(seen.insert(index).second);
        EXPECT_EQ((*parameters)[index].name, name);
        EXPECT_EQ(parameter_addresses[index].group, ParameterAddress::Group::Master);
        EXPECT_EQ(parameter_addresses[index].master_row(), row);
    }
    // The four groups add up to the whole catalogue: 93 operator rows, 36 LFO rows, 18 slot rows
    // and 4 master rows make 151. A new row that no index function returns would fail here.
    EXPECT_EQ(seen.size(), parameter_count);
    EXPECT_EQ(master_parameter_index(MasterRow::Volume), master_volume_index);
    EXPECT_EQ(parameter_addresses[master_frequency_index].row, 1u);
}

// Number and flag share one 64-bit word. set() stores a number and raises the flag, and
// fetch_clear_flag() takes both and lowers it, so a change is reported once. set_flag() raises it
// again without touching the number.
TEST(AtomicParameterValue, FlagProtocol) {
    AtomicParameterValue value(0.25);
    EXPECT_EQ(value.get(), 0.25);
    EXPECT_FALSE(AtomicParameterValue::is_pending(value.load_bits()));

    value.set(0.75);
    EXPECT_EQ(value.get(), 0.75);
    EXPECT_TRUE(AtomicParameterValue::is_pending(value.load_bits()));

    // The returned word is the state before the clearing, so it still carries the flag.
    // value_from_bits removes the flag to give the number.
    const std::uint64_t taken = value.fetch_clear_flag();
    EXPECT_TRUE(AtomicParameterValue::is_pending(taken));
    EXPECT_EQ(AtomicParameterValue::value_from_bits(taken), 0.75);
    // The first take has lowered the flag, so a second one without a write in between finds
    // nothing pending.
    EXPECT_FALSE(AtomicParameterValue::is_pending(value.fetch_clear_flag()));

    value.set_flag();
    EXPECT_TRUE(AtomicParameterValue::is_pending(value.load_bits()));
    EXPECT_EQ(value.get(), 0.75);

    // The sign bit is the flag: a negative value loses its sign.
    value.set(-0.5);
    EXPECT_EQ(value.get(), 0.5);
    // The constructor drops the sign as well. Kept, it would make a new value look like a pending
    // change.
    AtomicParameterValue negative(-1.0);
    EXPECT_EQ(negative.get(), 1.0);
    EXPECT_FALSE(AtomicParameterValue::is_pending(negative.load_bits()));
}

// The writer stores rising numbers while this thread keeps taking them. Some may be skipped or
// read twice, but none may be lower than the one before; a word mixed from two writes could break
// that order.
TEST(AtomicParameterValue, ConcurrentWritesAndTakesNeverTearAValue) {
    AtomicParameterValue value(0.0);
    constexpr int writes = 20000;
    std::thread writer([&] {
        for (int i = 1; i <= writes; ++i) {
            // The cast comes before the division, since dividing the two integers would give 0
            // until the last step. The last write is exactly 1.0, which ends the reading loop.
            value.set(static_cast<double>(i) / writes);
        }
    });
    double last = 0.0;
    bool in_order = true;
    // Clearing the flag leaves the number in place, so the final 1.0 stays readable however late
    // this thread gets to it, and the loop is sure to end.
    while (last < 1.0) {
        const std::uint64_t bits = value.fetch_clear_flag();
        const double seen = AtomicParameterValue::value_from_bits(bits);
        in_order = in_order && seen >= last;
        last = seen;
    }
    // The thread must be joined before the writer object is destroyed, or the program would
    // terminate.
    writer.join();
    EXPECT_TRUE(in_order);
    // The take that saw 1.0 also cleared the flag of the last write, and no write comes after it,
    // so nothing may be pending.
    EXPECT_FALSE(AtomicParameterValue::is_pending(value.load_bits()));
}

} // namespace
} // namespace quenmira
