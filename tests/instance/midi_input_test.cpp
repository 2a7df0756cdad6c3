// MIDI bytes as every format hands them to the instance: what is a channel
// message, what is system exclusive, and what is skipped, by the bytes and their
// length alone.
#include "instance/midi_input.hpp"
#include "instance/plugin_instance.hpp"
#include "support/allocation_counter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quenmira {
namespace {

struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    MidiInputKind kind;
    MidiMessage message{};
};

TEST(MidiInput, ReadsEachMessageByItsStatusAndLength) {
    const std::vector<Case> cases{
        {"nothing", {}, MidiInputKind::Ignored},
        {"note-on", {0x90, 60, 100}, MidiInputKind::Channel, {7, 0x90, 60, 100}},
        {"note-off on channel 16", {0x8F, 1, 2}, MidiInputKind::Channel, {7, 0x8F, 1, 2}},
        {"note-on cut after its key", {0x90, 60}, MidiInputKind::Ignored},
        {"a status byte alone", {0xB0}, MidiInputKind::Ignored},
        {"program change: two bytes", {0xC0, 5}, MidiInputKind::Channel, {7, 0xC0, 5, 0}},
        {"channel pressure with a third byte not its own", {0xD0, 9, 99}, MidiInputKind::Channel, {7, 0xD0, 9, 0}},
        {"program change without its data byte", {0xC0}, MidiInputKind::Ignored},
        {"a data byte first (running status)", {60, 100}, MidiInputKind::Ignored},
        {"system exclusive, complete", {0xF0, 0x7E, 0x7F, 0x08, 0x02, 0xF7}, MidiInputKind::SystemExclusive},
        {"system exclusive, its start alone", {0xF0}, MidiInputKind::SystemExclusive},
        {"timing clock", {0xF8}, MidiInputKind::Ignored},
        {"song position", {0xF2, 1, 2}, MidiInputKind::Ignored},
        {"an end of exclusive alone", {0xF7}, MidiInputKind::Ignored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MidiInput input = read_midi(7, c.bytes);
        EXPECT_EQ(input.kind, c.kind);
        if (c.kind == MidiInputKind::Channel) {
            EXPECT_EQ(input.message.frame, c.message.frame);
            EXPECT_EQ(input.message.status, c.message.status);
            EXPECT_EQ(input.message.data1, c.message.data1);
            EXPECT_EQ(input.message.data2, c.message.data2);
        }
    }
}

// Bytes behind the given length belong to someone else: a message cut by its
// length is not completed from them.
TEST(MidiInput, ReadsNothingPastTheLengthGiven) {
    const std::array<std::uint8_t, 3> buffer{0x90, 60, 100};
    EXPECT_EQ(read_midi(0, std::span(buffer).first(2)).kind, MidiInputKind::Ignored);
    EXPECT_EQ(read_midi(0, std::span(buffer).first(0)).kind, MidiInputKind::Ignored);
}

class InstanceMidi : public ::testing::Test {
protected:
    void send(std::vector<std::uint8_t> bytes, std::int32_t frame = 0) { instance->receive_midi(frame, bytes); }
    void render_chunk() {
        float left[16], right[16];
        instance->render(left, right, 0, 16);
    }
    const Voice& voice(std::size_t key) const { return instance->engine().voices()[key]; }

    std::unique_ptr<PluginInstance> instance = PluginInstance::create(nullptr, 1);
};

TEST_F(InstanceMidi, ChannelMessagesPlayAndEverythingElseLeavesTheVoicesAlone) {
    ASSERT_NE(instance, nullptr);
    send({0x90, 60, 100});
    send({0x90, 61});             // cut short: not a note-on of velocity 0 or anything else
    send({0xF0, 0x90, 62, 0xF7}); // the note-on inside a system exclusive is not a note
    send({62, 100});
    render_chunk();
    EXPECT_TRUE(voice(60).active);
    EXPECT_FALSE(voice(61).active);
    EXPECT_FALSE(voice(62).active);
    send({0x80, 60, 0});
    render_chunk();
    EXPECT_FALSE(voice(60).key_pressed);
}

// The tuning messages a host sends are system exclusive of any length; taking
// them must cost the audio thread no allocation.
TEST_F(InstanceMidi, SystemExclusiveOfAnyLengthIsTakenWithoutAllocating) {
    ASSERT_NE(instance, nullptr);
    std::vector<std::uint8_t> bulk(1 + 16 + 128 * 3 + 2, 0x01);
    bulk.front() = 0xF0;
    bulk.back() = 0xF7;
    const std::vector<std::uint8_t> note{0x90, 64, 90};
    float left[64], right[64];
    test::count_allocations(true);
    const long before = test::counted_allocations.load();
    for (std::size_t length = 1; length <= bulk.size(); length += 37)
        instance->receive_midi(0, std::span(bulk).first(length));
    instance->receive_midi(3, note);
    instance->render(left, right, 0, 64);
    const long counted = test::counted_allocations.load() - before;
    test::count_allocations(false);
    EXPECT_EQ(counted, 0);
    EXPECT_TRUE(voice(64).active) << "the note after the system exclusive still plays";
}

} // namespace
} // namespace quenmira
