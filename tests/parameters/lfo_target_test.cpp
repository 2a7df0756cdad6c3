// The LFO target list: order, texts, and equality of targets.
#include "parameters/lfo_target.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quenmira {
namespace {

using Target = LfoTargetParameter;

// Each text's place in this array is its position in the target list: 2 master entries, 7 for
// operator 1, 8 for each of operators 2 to 4 and 4 for each LFO, which makes 49. The order
// therefore has to follow the list exactly. A text left out at the end would be an empty string
// and fail the comparison, while one too many would not compile.
const std::string expected_texts[lfo_target_list_size] = {
    "Master volume",    "Master frequency", "Op. 1 vol",        "Op. 1 pan",        "Op. 1 mod index",
    "Op. 1 feedback",   "Op. 1 freq ratio", "Op. 1 freq free",  "Op. 1 freq fine",  "Op. 2 vol",
    "Op. 2 pan",        "Op. 2 additive",   "Op. 2 mod index",  "Op. 2 feedback",   "Op. 2 freq ratio",
    "Op. 2 freq free",  "Op. 2 freq fine",  "Op. 3 vol",        "Op. 3 pan",        "Op. 3 additive",
    "Op. 3 mod index",  "Op. 3 feedback",   "Op. 3 freq ratio", "Op. 3 freq free",  "Op. 3 freq fine",
    "Op. 4 vol",        "Op. 4 pan",        "Op. 4 additive",   "Op. 4 mod index",  "Op. 4 feedback",
    "Op. 4 freq ratio", "Op. 4 freq free",  "Op. 4 freq fine",  "LFO 1 freq ratio", "LFO 1 freq free",
    "LFO 1 shape",      "LFO 1 amount",     "LFO 2 freq ratio", "LFO 2 freq free",  "LFO 2 shape",
    "LFO 2 amount",     "LFO 3 freq ratio", "LFO 3 freq free",  "LFO 3 shape",      "LFO 3 amount",     "LFO 4 freq ratio", "LFO 4 freq free",  "LFO 4 shape",      "LFO 4 amount",
};

TEST(LfoTargetList, EntriesReadAsListedAndMatchTheirTargets) {
    for (std::size_t i = 0; i < lfo_target_list_size; ++i) {
        EXPECT_EQ(lfo_target_list[i].text, expected_texts[i]) << "position " << i;
        EXPECT_EQ(lfo_target_text(lfo_target_list[i].target), expected_texts[i]) << "position " << i;
        // The position comes from a search by target, so this also rules out duplicates: two
        // entries with the same target would get one position between them, and one of the two
        // would fail.
        EXPECT_EQ(lfo_target_position(lfo_target_list[i].target), i) << "position " << i;
    }
}

TEST(LfoTargetList, KeyPositions) {
    // A default-constructed target is the entry at position 0, the one listed as "Master volume".
    EXPECT_EQ(lfo_target_list[0].target, Target());
    EXPECT_EQ(lfo_target_list[1].target, Target::master_target(MasterParameter::Frequency));
    EXPECT_EQ(lfo_target_list[2].target, Target::operator_target(0, OperatorParameter::Volume));
    EXPECT_EQ(lfo_target_list[11].target, Target::operator_target(1, OperatorParameter::Additive));
    EXPECT_EQ(lfo_target_list[32].target, Target::operator_target(3, OperatorParameter::FrequencyFine));
    EXPECT_EQ(lfo_target_list[35].target, Target::lfo_target(0, LfoParameter::Shape));
    EXPECT_EQ(lfo_target_list[44].target, Target::lfo_target(2, LfoParameter::Amount));
    EXPECT_EQ(lfo_target_list[45].target, Target::lfo_target(3, LfoParameter::FrequencyRatio));
    EXPECT_EQ(lfo_target_list[48].target, Target::lfo_target(3, LfoParameter::Amount));
}

TEST(LfoTargetList, EachLfoSeesOnlyEarlierLfos) {
    // The first 33 entries are the master and operator ones (2 + 7 + 3 x 8). Each earlier LFO then
    // adds its 4, so the count is 33 + 4 x lfo with the LFO counted from 0.
    EXPECT_EQ(lfo_target_count(0), 33u);
    EXPECT_EQ(lfo_target_count(1), 37u);
    EXPECT_EQ(lfo_target_count(2), 41u);
    EXPECT_EQ(lfo_target_count(3), 45u);
    // A modulation slot sees the whole list, LFO 4's own parameters included.
    EXPECT_EQ(modulation_target_count, 49u);
    EXPECT_EQ(lfo_target_list_size, 49u);
    for (std::size_t lfo = 0; lfo < lfo_count; ++lfo) {
        for (std::size_t i = 0; i < lfo_target_count(lfo); ++i) {
            const Target target = lfo_target_list[i].target;
            // For LFO 0 the bound is 0, so a single LFO target among its 33 entries would fail
            // here.
            if (target.kind() == Target::Kind::Lfo) {
                EXPECT_LT(target.index(), lfo) << "LFO " << lfo << " position " << i;
            }
        }
    }
}

TEST(LfoTargetList, TargetsWithoutAnEntry) {
    // Operator 1 has no additive entry. Operators and LFOs are counted from 0, so index 4 below is
    // one past the last; such a target can be built, but the search returns an empty result.
    EXPECT_FALSE(lfo_target_position(Target::operator_target(0, OperatorParameter::Additive)));
    EXPECT_FALSE(lfo_target_position(Target::operator_target(4, OperatorParameter::Volume)));
    EXPECT_FALSE(lfo_target_position(Target::lfo_target(4, LfoParameter::Amount)));
    EXPECT_EQ(lfo_target_position(Target::lfo_target(3, LfoParameter::Amount)), 48u);
}

// An LFO's own list stops before its own parameters: LFO 4 neither shows nor
// takes a target of LFO 4, which only a modulation slot reaches.
TEST(LfoTargetList, TextsBeyondAnLfosListAreRefused) {
    for (std::size_t lfo = 0; lfo < lfo_count; ++lfo) {
        const std::size_t count = lfo_target_count(lfo);
        EXPECT_EQ(lfo_target_position_from_text(lfo_target_list[count - 1].text, count), count - 1) << "LFO " << lfo;
        // Reading entry `count` stays inside the array because the largest count here is 45 and
        // the list has 49 entries. For LFO 0, position 32 is accepted and position 33, "LFO 1 freq
        // ratio", is refused.
        EXPECT_FALSE(lfo_target_position_from_text(lfo_target_list[count].text, count)) << "LFO " << lfo;
    }
    // With the full count of 49 the last entry is reachable, and letter case does not matter.
    EXPECT_EQ(lfo_target_position_from_text("lfo 4 AMOUNT", modulation_target_count), 48u);
}

TEST(LfoTargetParameter, ComparesTagIndexAndKind) {
    EXPECT_EQ(Target::operator_target(2, OperatorParameter::Panning),
              Target::operator_target(2, OperatorParameter::Panning));
    EXPECT_NE(Target::operator_target(2, OperatorParameter::Panning),
              Target::operator_target(1, OperatorParameter::Panning));
    EXPECT_NE(Target::operator_target(2, OperatorParameter::Panning),
              Target::operator_target(2, OperatorParameter::Volume));
    // Same index and kind number, different tag.
    EXPECT_NE(Target::operator_target(0, OperatorParameter::Volume), Target::lfo_target(0, LfoParameter::Shape));
    EXPECT_NE(Target::master_target(MasterParameter::Volume), Target::operator_target(0, OperatorParameter::Volume));
    EXPECT_NE(Target::lfo_target(0, LfoParameter::FrequencyRatio),
              Target::operator_target(0, OperatorParameter::Panning));
}

} // namespace
} // namespace quenmira
