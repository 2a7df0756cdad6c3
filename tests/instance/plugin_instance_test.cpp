// The rules the instance keeps for every format: the sample rates it takes, where
// a refusal is said, and which frames render() writes.
#include "instance/plugin_instance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace quenmira {
namespace {

// An accepted 48000 comes first, so that the refusals have a known rate to keep. The three refused
// values are a tiny positive number, NaN and zero.
TEST(PluginInstance, RefusesBrokenRatesKeepingTheRateAndTellsTheHostLogOnce) {
    std::unique_ptr<PluginInstance> instance = PluginInstance::create(nullptr, 1);
    ASSERT_NE(instance, nullptr);
    std::vector<std::string> host_log;
    instance->set_host_log([&](std::string_view message) { host_log.emplace_back(message); });

    EXPECT_TRUE(instance->set_sample_rate(48000.0));
    EXPECT_EQ(instance->sample_rate(), 48000.0);
    EXPECT_FALSE(instance->set_sample_rate(6.18e-41)); // an integer 44100 read as a float
    EXPECT_FALSE(instance->set_sample_rate(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(instance->set_sample_rate(0.0));
    EXPECT_EQ(instance->sample_rate(), 48000.0) << "a refused rate keeps the one that plays";
    ASSERT_EQ(host_log.size(), 1u) << "only the first refusal is said";
    // The text quotes the first refused value, which shows that the single entry comes from that
    // call and not from the NaN or the zero.
    EXPECT_NE(host_log[0].find("ignored sample rate 6.18e-41 Hz"), std::string::npos) << host_log[0];
    EXPECT_NE(host_log[0].find("playing at 48000 Hz"), std::string::npos) << host_log[0];
}

TEST(PluginInstance, RendersOnlyTheFramesAskedForAndNothingWithoutBothOutputs) {
    std::unique_ptr<PluginInstance> instance = PluginInstance::create(nullptr, 1);
    ASSERT_NE(instance, nullptr);
    const std::uint8_t note[] = {0x90, 69, 127};
    instance->receive_midi(0, note);
    // Far outside the range of audio samples, so a frame rendered as silence (0.0) still counts as
    // written.
    const float untouched = 12345.0f;
    std::vector<float> left(64, untouched), right(64, untouched);

    // Three calls that must leave the right buffer alone: one output is null, the range 32 to 32
    // is empty, and the range 40 to 8 ends before it begins. In the last, a length taken as end
    // minus begin would be negative, or huge if unsigned.
    instance->render(nullptr, right.data(), 0, 64);
    instance->render(left.data(), right.data(), 32, 32);
    instance->render(left.data(), right.data(), 40, 8);
    for (std::size_t n = 0; n < 64; ++n)
        ASSERT_EQ(right[n], untouched) << n;

    // The range is a first frame and one past the last: 16 and 48 write the 32 frames 16 to 47.
    // They land at those same indices in the buffers, not at the start.
    instance->render(left.data(), right.data(), 16, 48);
    for (std::size_t n = 0; n < 64; ++n) {
        const bool written = n >= 16 && n < 48;
        EXPECT_EQ(left[n] != untouched, written) << n;
        EXPECT_EQ(right[n] != untouched, written) << n;
    }
}

// The calls every format maps onto, in plain types: an index past the end is
// never valid, whichever the call.
TEST(PluginInstance, IndicesPastTheEndAnswerNothingAndChangeNothing) {
    std::unique_ptr<PluginInstance> instance = PluginInstance::create(nullptr, 1);
    ASSERT_NE(instance, nullptr);
    // Taken before the bad calls and compared after them, so a write that was clamped or wrapped
    // round to the first entry would show.
    const std::string name = instance->current_program_name();
    const double volume = instance->parameter(0);
    // The count itself is the smallest index past the end, which catches an off-by-one check;
    // SIZE_MAX catches a check that adds one and wraps to 0.
    for (const std::size_t index : {PluginInstance::parameter_count(), std::size_t{1000}, SIZE_MAX}) {
        instance->set_parameter(index, 0.25);
        EXPECT_EQ(instance->parameter(index), 0.0);
        EXPECT_FALSE(instance->set_parameter_text(index, "1"));
        EXPECT_EQ(instance->parameter_name(index), "");
        EXPECT_EQ(instance->parameter_display(index), "");
        EXPECT_FALSE(instance->can_be_automated(index));
    }
    for (const std::size_t program : {PluginInstance::program_count(), SIZE_MAX}) {
        instance->select_program(program);
        EXPECT_EQ(instance->program_name(program), "");
    }
    EXPECT_EQ(instance->program(), 0u);
    EXPECT_EQ(instance->current_program_name(), name);
    EXPECT_EQ(instance->parameter(0), volume);
}

TEST(PluginInstance, StateTextRoundTripsAndRefusedTextChangesNothing) {
    std::unique_ptr<PluginInstance> source = PluginInstance::create(nullptr, 1);
    std::unique_ptr<PluginInstance> target = PluginInstance::create(nullptr, 2);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    // Moves the source off its starting program and gives it a name with two non-ASCII letters in
    // UTF-8 (six bytes, four characters), so the bank carries changes that the target must take
    // over.
    source->select_program(5);
    source->set_program_name("Gr\xC3\xBC\xC3\x9F");
    source->set_parameter(3, 0.75);
    const std::vector<char> bank = source->save_state(StateScope::Bank);
    ASSERT_TRUE(target->load_state({bank.data(), bank.size()}, StateScope::Bank));
    // Saving again must give the same bytes, which compares the whole bank without naming its
    // fields.
    EXPECT_EQ(target->save_state(StateScope::Bank), bank);

    // The refusals run against the loaded bank rather than a fresh instance, so a load that
    // cleared or half-replaced the state before rejecting the text would change these bytes.
    const std::vector<char> before = target->save_state(StateScope::Bank);
    std::string error;
    EXPECT_FALSE(target->load_bank("not a chunk", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(target->load_state("not a chunk", StateScope::Program));
    EXPECT_EQ(target->save_state(StateScope::Bank), before);
}

} // namespace
} // namespace quenmira
