// Host writes reach both the audio side and the editor through the change sets.
#include "vst2/quenmira.hpp"
#include "preset_bank/sync_state.hpp"

#include <gtest/gtest.h>

using namespace quenmira;

namespace {

// Lists the indices that hold a value, so a test can compare the whole set at once and notice a
// stray mark as well as a lacking one.
std::vector<std::size_t> present(const ParameterChanges& changes) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < changes.size(); ++i)
        if (changes[i])
            indices.push_back(i);
    return indices;
}

} // namespace

TEST(HostMarks, ASetParameterIsDeliveredOnceToTheAudioSideAndToTheEditor) {
    auto plugin = Quenmira::create(nullptr, 7);
    ASSERT_TRUE(plugin);
    PresetBank& bank = plugin->instance().sync().bank;
    ParameterChanges changes{};
    // The built-in bank marked everything: both readers see every parameter once.
    ASSERT_TRUE(bank.get_changed_parameters_from_processing(changes));
    // These first takes also clear the marks left from creation; otherwise the single write below
    // could not show up alone.
    EXPECT_EQ(present(changes).size(), parameter_count);
    ASSERT_TRUE(bank.take_editor_changes(changes));
    EXPECT_EQ(present(changes).size(), parameter_count);
    EXPECT_FALSE(bank.get_changed_parameters_from_processing(changes)) << "indices past the catalogue are dropped";

    // One write marks the parameter for two readers, and the audio side's take leaves the editor's
    // mark standing. The array is reused uncleared, so finding exactly {3} also shows that a take
    // removes the entries of the one before.
    plugin->instance().sync().set_parameter(3, 0.25f);
    ASSERT_TRUE(bank.get_changed_parameters_from_processing(changes));
    EXPECT_EQ(present(changes), std::vector<std::size_t>{3});
    EXPECT_EQ(changes[3], 0.25);
    ASSERT_TRUE(bank.take_editor_changes(changes));
    EXPECT_EQ(present(changes), std::vector<std::size_t>{3});
    EXPECT_FALSE(bank.get_changed_parameters_from_processing(changes)) << "delivered once";

    // One past the last index, then a negative one.
    plugin->instance().sync().set_parameter(parameter_count, 0.5f);
    plugin->instance().sync().set_parameter(-1, 0.5f);
    EXPECT_FALSE(bank.get_changed_parameters_from_processing(changes)) << "invalid indices mark nothing";
    EXPECT_FALSE(bank.take_editor_changes(changes));
}
