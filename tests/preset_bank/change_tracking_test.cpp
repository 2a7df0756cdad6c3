// How values and change marks travel from the writers to the audio side and the
// editor.
#include "bank_test_support.hpp"

#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/chunk_header.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <numeric>

namespace quenmira {
namespace {

using testing::drain;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::present_indices;

// Each test gets a fresh bank and one change buffer shared by both take helpers. A test writes as
// the host or the editor, then takes on the audio or the editor side and checks which indices came
// back and, in changes, with what values. The two sides are marked separately, so a take on one
// leaves the other's delivery outstanding.
class ChangeTracking : public ::testing::Test {
protected:
    // Index 4 is "Op. 1 wave", 64 "LFO 1 shape".
    std::unique_ptr<PresetBank> bank = std::make_unique<PresetBank>();
    // Holds the latest take only: read its values before the next audio_take or editor_take, which
    // clear it first.
    ParameterChanges changes;

    // Clearing first means an index found afterwards came from this very take. The bank's own
    // result is dropped here, so tests that must tell "nothing marked" from "marked but nothing
    // delivered" call the bank directly.
    std::vector<std::size_t> audio_take() {
        changes.fill(std::nullopt);
        bank->get_changed_parameters_from_processing(changes);
        return present_indices(changes);
    }
    std::vector<std::size_t> editor_take() {
        changes.fill(std::nullopt);
        bank->take_editor_changes(changes);
        return present_indices(changes);
    }
    // Hands out the atomic itself rather than a double, so that a test can look at the raw bits
    // with the pending flag as well as at the masked value.
    const AtomicParameterValue& value(std::size_t slot, std::size_t index) const {
        return bank->preset(slot).parameters[index].value;
    }
};

TEST_F(ChangeTracking, FreshBankHasNamedPresetsAndNothingMarked) {
    EXPECT_EQ(bank->preset(0).name.load().view(), "001");
    // Names count from one and are padded to three digits, so index 70 reads "071".
    EXPECT_EQ(bank->preset(70).name.load().view(), "071");
    EXPECT_EQ(bank->preset(127).name.load().view(), "128");
    EXPECT_EQ(bank->current_index(), 0u);
    EXPECT_FALSE(bank->preset_list_changed());
    EXPECT_FALSE(bank->get_changed_parameters_from_processing(changes));
    EXPECT_FALSE(bank->take_editor_changes(changes));
}

TEST_F(ChangeTracking, HostWriteReachesAudioAndEditorOnce) {
    bank->set_parameter_from_host(5, 0.25);
    EXPECT_TRUE(AtomicParameterValue::is_pending(value(0, 5).load_bits()));

    EXPECT_THAT(audio_take(), ElementsAre(5u));
    EXPECT_EQ(changes[5], 0.25);
    EXPECT_FALSE(AtomicParameterValue::is_pending(value(0, 5).load_bits()));
    // The audio take has already cleared the pending flag, yet the editor still gets the value:
    // its delivery depends on its own mark, not on that flag.
    EXPECT_THAT(editor_take(), ElementsAre(5u));
    EXPECT_EQ(changes[5], 0.25);

    EXPECT_FALSE(bank->get_changed_parameters_from_processing(changes));
    EXPECT_FALSE(bank->take_editor_changes(changes));
}

TEST_F(ChangeTracking, TwoWritesBetweenTakesDeliverTheLaterValueOnce) {
    bank->set_parameter_from_host(7, 0.25);
    // Both writes land on the same mark and the same stored value, so 0.25 is simply overwritten
    // and no queue of writes exists.
    bank->set_parameter_from_host(7, 0.75);
    EXPECT_THAT(audio_take(), ElementsAre(7u));
    EXPECT_EQ(changes[7], 0.75);
    EXPECT_THAT(audio_take(), IsEmpty());
    EXPECT_FALSE(bank->get_changed_parameters_from_processing(changes));
}

TEST_F(ChangeTracking, EditorWriteReachesAudioButNotTheEditor) {
    bank->set_parameter_from_editor(9, 0.125);
    EXPECT_FALSE(bank->take_editor_changes(changes));
    EXPECT_THAT(audio_take(), ElementsAre(9u));
    EXPECT_EQ(changes[9], 0.125);
}

TEST_F(ChangeTracking, EditorWritesAreClampedAndNanIgnored) {
    struct Case {
        double written;
        double stored;
    };
    // 0.3 has to stay last, because the NaN check below expects to find it still stored. The
    // comparison is on bits since -0.0 == 0.0 would hold for doubles and hide a kept minus sign.
    for (const Case c : {Case{1.5, 1.0}, Case{-0.5, 0.0}, Case{-0.0, 0.0}, Case{0.3, 0.3}}) {
        bank->set_parameter_from_editor(2, c.written);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value(0, 2).get()), std::bit_cast<std::uint64_t>(c.stored))
            << c.written;
    }
    // Clears the marks left by the loop; without this the false below would say nothing about the
    // NaN write.
    drain(*bank);
    bank->set_parameter_from_editor(2, std::nan(""));
    EXPECT_EQ(value(0, 2).get(), 0.3);
    EXPECT_FALSE(bank->get_changed_parameters_from_processing(changes));
}

TEST_F(ChangeTracking, HostWritesAreClampedAndNanIgnored) {
    bank->set_parameter_from_host(2, 1.5);
    EXPECT_EQ(value(0, 2).get(), 1.0);
    bank->set_parameter_from_host(3, -0.5);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value(0, 3).get()), std::bit_cast<std::uint64_t>(0.0));
    // A value that had to be clamped still counts as a change and is delivered in its clamped
    // form.
    EXPECT_THAT(audio_take(), ElementsAre(2u, 3u));
    EXPECT_EQ(changes[2], 1.0);
    EXPECT_EQ(changes[3], 0.0);

    drain(*bank);
    bank->set_parameter_from_host(2, std::nan(""));
    EXPECT_EQ(value(0, 2).get(), 1.0);
    EXPECT_FALSE(bank->get_changed_parameters_from_processing(changes));
    EXPECT_FALSE(bank->take_editor_changes(changes));
}

TEST_F(ChangeTracking, ReadsMaskThePendingFlag) {
    bank->set_parameter_from_host(11, 0.5);
    EXPECT_EQ(value(0, 11).get(), 0.5);
    audio_take();
    EXPECT_EQ(value(0, 11).get(), 0.5);
}

TEST_F(ChangeTracking, SelectPresetDeliversEveryParameterAgain) {
    // The second round selects the slot that is already current, which must deliver everything
    // again instead of being skipped as no change.
    for (int round = 0; round < 2; ++round) {
        bank->select_preset(3);
        EXPECT_EQ(bank->current_index(), 3u);
        EXPECT_TRUE(bank->take_preset_list_changed());
        const std::vector<std::size_t> delivered = audio_take();
        ASSERT_EQ(delivered.size(), parameter_count) << "round " << round;
        // Indices come back strictly increasing, so parameter_count of them ending at
        // parameter_count - 1 can only be the full run from 0.
        EXPECT_EQ(delivered.back(), parameter_count - 1);
        for (std::size_t i = 0; i < parameter_count; ++i)
            EXPECT_EQ(changes[i], value(3, i).get());
        EXPECT_EQ(editor_take().size(), parameter_count);
    }
}

TEST_F(ChangeTracking, SelectPresetIgnoresIndicesOutOfRange) {
    bank->select_preset(2);
    // Selecting slot 2 marked every parameter and the preset list; both must be emptied for the
    // checks below to speak about the rejected calls.
    drain(*bank);
    bank->take_preset_list_changed();
    bank->select_preset(128);
    // The largest std::size_t: a range check that added one to the index before comparing would
    // wrap to 0 and accept it.
    bank->select_preset(static_cast<std::size_t>(-1));
    EXPECT_EQ(bank->current_index(), 2u);
    EXPECT_FALSE(bank->preset_list_changed());
    EXPECT_FALSE(bank->get_changed_parameters_from_processing(changes));
}

TEST_F(ChangeTracking, WritesGoToTheCurrentPresetOnly) {
    bank->select_preset(5);
    bank->set_parameter_from_host(2, 0.875);
    EXPECT_EQ(value(5, 2).get(), 0.875);
    // 0.5 is the value parameter 2 starts with, so slot 0 was not touched.
    EXPECT_EQ(value(0, 2).get(), 0.5);
}

// A preset chunk without parameters marks everything while only the later
// parameters, which it sets to their defaults, are pending: they are delivered
// once; the other marks below the parameter count are looked at again every
// chunk without delivering anything, those above it are dropped at once.
TEST_F(ChangeTracking, MarkedButNotPendingIndicesAreRetriedWithoutDelivery) {
    const std::string chunk = std::string(chunk_header) + R"({"name": "empty", "parameters": []})";
    ASSERT_TRUE(bank->load_preset_chunk(chunk));
    std::vector<std::size_t> later(parameter_count - first_parameter_count);
    std::iota(later.begin(), later.end(), first_parameter_count);
    EXPECT_EQ(audio_take(), later);
    for (int chunk_number = 0; chunk_number < 3; ++chunk_number) {
        // True reports that marks were found, not that a value was delivered. The buffer still
        // holds the previous take on the first pass, so the empty result also shows that the call
        // clears it itself.
        EXPECT_TRUE(bank->get_changed_parameters_from_processing(changes));
        EXPECT_THAT(present_indices(changes), IsEmpty());
    }
    // A real write to one of the retried indices is delivered at once, and alone.
    bank->set_parameter_from_host(10, 0.25);
    EXPECT_THAT(audio_take(), ElementsAre(10u));
    // Writing every parameter once settles all retries; nothing at or above the
    // parameter count was kept.
    for (std::size_t i = 0; i < parameter_count; ++i)
        bank->set_parameter_from_host(i, 0.5);
    EXPECT_EQ(audio_take().size(), parameter_count);
    EXPECT_FALSE(bank->get_changed_parameters_from_processing(changes));
}

TEST_F(ChangeTracking, EditorTakeDropsIndicesAtOrAboveTheParameterCount) {
    bank->select_preset(0);
    const std::vector<std::size_t> shown = editor_take();
    EXPECT_EQ(shown.size(), parameter_count);
    // Capacity is rounded up to whole words, so marking everything can set bits with no parameter
    // behind them. A false here means the first take dropped those bits too.
    EXPECT_FALSE(bank->take_editor_changes(changes));
}

TEST_F(ChangeTracking, RenameFlagsThePresetList) {
    bank->rename_current_preset("Bells");
    EXPECT_EQ(bank->current_preset().name.load().view(), "Bells");
    EXPECT_TRUE(bank->take_preset_list_changed());
    // Taking the flag also clears it, unlike preset_list_changed, which only looks.
    EXPECT_FALSE(bank->take_preset_list_changed());
}

// A set of any size holds whole words: each index below its capacity is one bit
// of its own, marked, taken and cleared alone; indices from the capacity on are
// ignored.
template <std::size_t Capacity>
void expect_each_index_below_the_capacity_alone() {
    using Set = IndexChangeSet<Capacity>;
    // Capacity is the requested size rounded up to a multiple of 64: 128 stays 128, while 130
    // becomes 192.
    static_assert(Set::capacity % 64 == 0 && Set::capacity >= Capacity && Set::capacity < Capacity + 64);
    Set set;
    // Runs 65 indices past the end, through one whole word that does not exist and into the next,
    // to catch a mark that wraps round or writes outside.
    for (std::size_t index = 0; index < Set::capacity + 65; ++index) {
        set.mark(index);
        // Index 130, for example, expects word 2 with bit 2 set, as 130 = 2 * 64 + 2. Past the
        // capacity the expected words stay zero.
        typename Set::Words expected{};
        if (index < Set::capacity)
            expected[index / 64] = std::uint64_t{1} << (index % 64);
        const typename Set::Words taken = set.take();
        ASSERT_EQ(taken, expected) << "index " << index << " of " << Set::capacity;
        ASSERT_EQ(Set::contains(taken, index), index < Set::capacity) << index;
        ASSERT_TRUE(Set::is_empty(set.take())) << index;
    }
    // Every bit is set, including those that rounding added: a set asked for 130 indices also
    // marks 131 to 191 and 130 itself.
    set.mark_all();
    typename Set::Words all;
    all.fill(~std::uint64_t{0});
    EXPECT_EQ(set.take(), all);
}

TEST(ParameterChangeSet, TracksEachIndexBelowItsCapacityAndIgnoresTheRest) {
    expect_each_index_below_the_capacity_alone<128>();
    expect_each_index_below_the_capacity_alone<130>();
    expect_each_index_below_the_capacity_alone<192>();
    expect_each_index_below_the_capacity_alone<parameter_count>();
    IndexChangeSet<192> set;
    set.mark(0);
    set.mark(63);
    set.mark(64);
    set.mark(127);
    set.mark(130);
    set.mark(192);
    // 0 and 63 are the outer bits of word 0, 64 and 127 those of word 1, and 130 is bit 2 of word
    // 2. 192 equals the capacity and leaves no trace.
    EXPECT_EQ(set.take(), (IndexChangeSet<192>::Words{(std::uint64_t{1} << 63) | 1u, (std::uint64_t{1} << 63) | 1u,
                                                      std::uint64_t{1} << 2}));
}

// The bank's sets reach every parameter: a host write to the last one is
// delivered to the audio side and the editor.
TEST_F(ChangeTracking, TheLastParameterIsTrackedLikeTheFirst) {
    // Marks from the capacity on are ignored, so a smaller set would silently lose the changes of
    // the last parameters.
    EXPECT_GE(ParameterChangeSet::capacity, parameter_count);
    drain(*bank);
    bank->set_parameter_from_host(parameter_count - 1, 0.25);
    bank->set_parameter_from_host(0, 0.125);
    EXPECT_THAT(audio_take(), ElementsAre(0u, parameter_count - 1));
    EXPECT_THAT(editor_take(), ElementsAre(0u, parameter_count - 1));
    EXPECT_EQ(changes[parameter_count - 1], 0.25);
}

} // namespace
} // namespace quenmira
