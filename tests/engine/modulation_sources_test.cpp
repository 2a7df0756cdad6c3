// What the modulation slots read of MIDI: the controllers with and without their
// LSB, the pressures and the bend, one state for every channel heard, their start
// and reset state; the per-note key pressure and random value.
#include "engine/midi_channel.hpp"
#include "engine_stream.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quenmira {
namespace {

// The channel is or-ed into the low four bits of the control change status, so it must stay within
// 0 to 15: cc(33, 50, 9) carries the status 0xB9.
MidiMessage cc(std::uint8_t number, std::uint8_t value, std::uint8_t channel = 0) {
    return {0, static_cast<std::uint8_t>(0xB0 | channel), number, value};
}

// A channel with the voices it plays, driven directly and without an engine. Until listen is
// called it hears every channel.
struct Listening {
    MidiChannel channel;
    Voices voices = make_voices();

    // Messages act in the order of the list, which matters wherever an LSB has to follow its MSB.
    void send(std::initializer_list<MidiMessage> messages) {
        for (const MidiMessage& m : messages)
            channel.handle(m, voices);
    }
};

// Every per-channel source at its start state.
void expect_start_state(const ChannelSources& s) {
    EXPECT_EQ(s.mod_wheel, 0.0);
    EXPECT_EQ(s.breath, 0.0);
    EXPECT_EQ(s.foot, 0.0);
    EXPECT_EQ(s.expression, 1.0);
    EXPECT_EQ(s.brightness, 0.0);
    EXPECT_EQ(s.channel_pressure, 0.0);
    EXPECT_EQ(s.pitch_bend, 0.0);
}

// A seven-bit value is divided by 127 and a 14-bit one by 16383, which is 127 * 128 + 127, so both
// forms reach exactly 1.0 at the top.
TEST(ModulationSources, ControllersReadSevenBitsUntilTheirLsbFollowsTheMsb) {
    using Member = double ChannelSources::*;
    // The source is a pointer to member, so that one loop can check a different field in each
    // case.
    struct Case {
        std::string name;
        std::vector<MidiMessage> messages;
        Member source;
        double expected;
    };
    // The LSB of controller n is controller n + 32. In "a later lsb counts again" the pair 20 and
    // 5 gives 2565 / 16383; the earlier LSB of 100 must leave no trace in it.
    const Case cases[] = {
        {"mod wheel msb", {cc(1, 64)}, &ChannelSources::mod_wheel, 64 / 127.0},
        {"mod wheel 14 bits", {cc(1, 64), cc(33, 100)}, &ChannelSources::mod_wheel, (64 * 128 + 100) / 16383.0},
        {"mod wheel top", {cc(1, 127), cc(33, 127)}, &ChannelSources::mod_wheel, 1.0},
        {"a new msb drops the lsb", {cc(1, 64), cc(33, 100), cc(1, 20)}, &ChannelSources::mod_wheel, 20 / 127.0},
        {"a later lsb counts again", {cc(1, 64), cc(33, 100), cc(1, 20), cc(33, 5)}, &ChannelSources::mod_wheel,
         (20 * 128 + 5) / 16383.0},
        {"breath 14 bits", {cc(2, 3), cc(34, 64)}, &ChannelSources::breath, (3 * 128 + 64) / 16383.0},
        {"foot 14 bits", {cc(4, 100), cc(36, 1)}, &ChannelSources::foot, (100 * 128 + 1) / 16383.0},
        {"expression msb", {cc(11, 30)}, &ChannelSources::expression, 30 / 127.0},
        {"expression 14 bits", {cc(11, 30), cc(43, 7)}, &ChannelSources::expression, (30 * 128 + 7) / 16383.0},
        {"brightness", {cc(74, 90)}, &ChannelSources::brightness, 90 / 127.0},
        {"brightness has no lsb", {cc(74, 90), cc(106, 50)}, &ChannelSources::brightness, 90 / 127.0},
        {"channel pressure", {{0, 0xD0, 60, 0}}, &ChannelSources::channel_pressure, 60 / 127.0},
        {"channel pressure broken byte", {{0, 0xD0, 60, 0}, {0, 0xD0, 0x80, 0}}, &ChannelSources::channel_pressure,
         60 / 127.0},
        {"other controllers leave the wheel", {cc(1, 40), cc(7, 100), cc(32, 9), cc(64, 127)},
         &ChannelSources::mod_wheel, 40 / 127.0},
        {"bend top", {{0, 0xE0, 0x7F, 0x7F}}, &ChannelSources::pitch_bend, 1.0},
        {"bend bottom", {{0, 0xE0, 0, 0}}, &ChannelSources::pitch_bend, -1.0},
    };
    // Each case gets its own channel, so that an MSB or LSB from one case can't complete a value
    // in the next.
    for (const Case& c : cases) {
        Listening l;
        for (const MidiMessage& m : c.messages)
            l.channel.handle(m, l.voices);
        EXPECT_DOUBLE_EQ(l.channel.sources().*c.source, c.expected) << c.name;
    }
}

// Both ways back to the start state are tried on a channel whose sources have all been moved away
// from it, as a reset of an untouched channel would prove nothing.
TEST(ModulationSources, ResetAllControllersAndAChannelChangeRestoreTheStartState) {
    Listening l;
    expect_start_state(l.channel.sources());
    // Expression goes to 0 because it starts at 1.0, while the others start at 0 and go up. The
    // bend bytes give 0x60 * 128 + 0x10 = 12304, above the centre of 8192.
    const auto move_everything = [&] {
        l.send({cc(1, 100), cc(33, 3), cc(2, 50), cc(4, 60), cc(11, 0), cc(74, 127), {0, 0xD0, 99, 0},
                {0, 0xE0, 0x10, 0x60}});
    };
    move_everything();
    EXPECT_EQ(l.channel.sources().expression, 0.0);
    l.send({cc(121, 0)});
    expect_start_state(l.channel.sources());
    // Everything is moved again, so that the MSB below meets a wheel that had an LSB, and the
    // channel change has something to restore.
    move_everything();
    l.send({cc(1, 10)}); // after the reset, no LSB is taken over
    EXPECT_DOUBLE_EQ(l.channel.sources().mod_wheel, 10 / 127.0);
    l.channel.listen(*MidiChannelSetting::channel(3), l.voices);
    expect_start_state(l.channel.sources());
}

// In omni an MSB from one channel and an LSB from another form a single value; with one channel
// chosen, messages from elsewhere change nothing.
TEST(ModulationSources, EveryChannelHeardSharesOneStateOthersAreIgnored) {
    Listening omni;
    // The MSB comes on status channel 0 and the LSB on 9, giving 100 * 128 + 50 = 12850 of 16383.
    omni.send({cc(1, 100, 0), cc(33, 50, 9), {0, 0xD5, 70, 0}});
    EXPECT_DOUBLE_EQ(omni.channel.sources().mod_wheel, (100 * 128 + 50) / 16383.0);
    EXPECT_DOUBLE_EQ(omni.channel.sources().channel_pressure, 70 / 127.0);

    Listening three;
    three.channel.listen(*MidiChannelSetting::channel(3), three.voices);
    // channel(3) counts from 1 and so matches status channel 2. The last message alone carries it,
    // and the breath value shows that the channel is listening at all.
    three.send({cc(1, 100, 0), cc(11, 5, 1), {0, 0xD0, 70, 0}, {0, 0xA0, 60, 99}, cc(2, 40, 2)});
    EXPECT_EQ(three.channel.sources().mod_wheel, 0.0);
    EXPECT_EQ(three.channel.sources().expression, 1.0);
    EXPECT_EQ(three.channel.sources().channel_pressure, 0.0);
    EXPECT_EQ(three.voices[60].key_pressure, 0.0);
    EXPECT_DOUBLE_EQ(three.channel.sources().breath, 40 / 127.0);
}

// The pressure belongs to the voice of its key, outlives the note-off and goes back to 0 at the
// next note-on.
TEST(ModulationSources, KeyPressureGoesToItsKeyAndANoteOnClearsIt) {
    Listening l;
    // The value 0x80 has its top bit set and is no MIDI data byte, so key 64 keeps the 0 from its
    // note-on.
    l.send({{0, 0x90, 60, 100}, {0, 0x90, 64, 100}, {0, 0xA0, 60, 99}, {0, 0xA0, 64, 0x80}});
    EXPECT_DOUBLE_EQ(l.voices[60].key_pressure, 99 / 127.0);
    EXPECT_EQ(l.voices[64].key_pressure, 0.0); // a broken byte is ignored
    l.send({{0, 0x80, 60, 0}});
    EXPECT_DOUBLE_EQ(l.voices[60].key_pressure, 99 / 127.0); // a release may still be pressed
    l.send({{0, 0x90, 60, 50}});
    EXPECT_EQ(l.voices[60].key_pressure, 0.0);
    l.send({{0, 0xA0, 0x80, 10}}); // no such key
    l.send({{0, 0xA0, 60, 40}, cc(121, 0)});
    EXPECT_EQ(l.voices[60].key_pressure, 0.0) << "reset all controllers lets go of the key pressures too";
}

// The fixed seed makes the same 64 values come up on each run, so the checks on their spread can't
// fail by chance.
TEST(ModulationSources, ANoteDrawsItsRandomValueAtItsNoteOnAndKeepsIt) {
    Listening l;
    l.channel.seed_note_random(42);
    std::set<double> drawn;
    for (std::uint8_t key = 30; key < 94; ++key) {
        l.send({{0, 0x90, key, 100}});
        const double r = l.voices[key].random;
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
        drawn.insert(r);
        // Neither key pressure, a controller nor the note-off may cause a new draw.
        l.send({{0, 0xA0, key, 50}, cc(1, 64), {0, 0x80, key, 0}});
        EXPECT_EQ(l.voices[key].random, r) << "held for the note";
    }
    // A set drops duplicates, so a size of 64 means that no two of the notes drew the same value.
    EXPECT_EQ(drawn.size(), 64u);
    double low = 1.0, high = 0.0;
    for (double r : drawn) {
        low = std::min(low, r);
        high = std::max(high, r);
    }
    // Of 64 even draws, none would fall below 0.1 with a chance of about 0.9^64, roughly 0.1 %.
    EXPECT_LT(low, 0.1);
    EXPECT_GT(high, 0.9);
    l.send({{0, 0x90, 30, 100}});
    EXPECT_EQ(drawn.count(l.voices[30].random), 0u) << "a retrigger draws again";
}

// A render with a given seed repeats; the noise operators' sequence is its own.
TEST(ModulationSources, NoteRandomsRestartWithTheSeedAndLeaveTheNoiseAlone) {
    // The block of 16 frames lets each note-on act before its voice is read.
    const auto randoms = [](test::EngineStream& stream) {
        std::vector<double> values;
        for (std::uint8_t key = 40; key < 48; ++key) {
            stream.note_on(0, key);
            stream.block(16);
            values.push_back(stream.voice(key).random);
        }
        return values;
    };
    test::EngineStream first, second;
    const std::vector<double> values = randoms(first);
    EXPECT_EQ(randoms(second), values);
    // The eight note-ons in first have drawn random values, yet its noise state equals that of a
    // new engine with seed 42, so the two sequences are separate.
    EXPECT_EQ(first.engine().noise_state(), AudioEngine(42).noise_state());

    // A reset and setting the same seed again both start the sequence over; a different seed has
    // to change it.
    first.engine().reset();
    EXPECT_EQ(randoms(first), values);
    first.engine().set_noise_seed(42);
    EXPECT_EQ(randoms(first), values);
    first.engine().set_noise_seed(43);
    EXPECT_NE(randoms(first), values);
}

} // namespace
} // namespace quenmira
