// State through lilv: saved from one instance, written to a file as Turtle and
// read back, restored into a fresh one, it gives the same bank bytes and the same
// sound; its bank is the VST 2.4 bank chunk, byte for byte; a broken state
// changes nothing and says why.
#include "host/lv2_cases/lv2_fixture.hpp"

#include "lv2/parameter_ports.hpp"
#include "lv2/plugin_identity.hpp"

#include <lv2/atom/atom.h>

#include <fstream>
#include <iterator>

using namespace quenmira;
using namespace quenmira::test;

namespace {

StereoBlock play(Lv2TestHost& host, int blocks) {
    host.send_midi(0, 0x90, 64, 100);
    StereoBlock all;
    for (int b = 0; b < blocks; ++b) {
        const StereoBlock block = host.run(512);
        all.left.insert(all.left.end(), block.left.begin(), block.left.end());
        all.right.insert(all.right.end(), block.right.begin(), block.right.end());
    }
    host.send_midi(0, 0x80, 64, 0);
    host.run(512);
    return all;
}

// The bank chunk text of a state. Banks are compared with EXPECT_TRUE(a == b):
// they are nearly a megabyte, and a printed diff of two would take minutes.
std::string bank_text(const StateProperties& properties) {
    std::string text = properties.at(lv2::bank_state_key).bytes;
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

class Lv2State : public LoadedLv2Plugin {
protected:
    // Program 5 with an FM patch: ports set, then the program chosen by a state
    // holding the bank as it is.
    void make_a_sound(Lv2TestHost& host) {
        StateProperties properties = host.save_properties();
        const std::int32_t program = 5;
        properties[lv2::program_state_key] = {host.urids().map(LV2_ATOM__Int),
                                              std::string(reinterpret_cast<const char*>(&program), sizeof program)};
        ASSERT_EQ(host.restore_properties(properties), 0);
        for (const auto& [port, value] : {std::pair<std::uint32_t, float>{15, 0.7f},
                                          {21, 3.0f},
                                          {19, 2.5f},
                                          {20, 12.5f},
                                          {14, 1.3f},
                                          {3, -20.0f}})
            host.set_control(port, value);
        host.run(64);
    }
};

} // namespace

TEST_F(Lv2State, RoundTripThroughLilvGivesTheSameBankAndSound) {
    make_a_sound(lv2_);
    const StatePointer saved = lv2_.save_state();
    ASSERT_NE(saved, nullptr);
    const std::string directory = (home_ / "project").string();
    ASSERT_TRUE(lv2_.save_state_file(*saved, directory));
    std::ifstream file(directory + "/state.ttl");
    const std::string turtle((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(turtle.find("vst2 preset data below"), std::string::npos) << "the bank text is in the state";

    Lv2TestHost fresh;
    ASSERT_TRUE(fresh.instantiate());
    const StatePointer read = fresh.load_state_file(directory);
    ASSERT_NE(read, nullptr);
    fresh.restore_state(*read);
    fresh.run(64); // the ports the state set reach the instance

    const StateProperties original = lv2_.save_properties();
    const StateProperties restored = fresh.save_properties();
    EXPECT_TRUE(bank_text(restored) == bank_text(original));
    EXPECT_EQ(restored.at(lv2::program_state_key).bytes, original.at(lv2::program_state_key).bytes);
    for (std::size_t index = 0; index < parameter_count; ++index)
        EXPECT_EQ(fresh.control(lv2::control_port(index)), lv2_.control(lv2::control_port(index))) << index;

    const StereoBlock before = play(lv2_, 20);
    const StereoBlock after = play(fresh, 20);
    ASSERT_TRUE(audible(before.left));
    EXPECT_TRUE(same_bits(before.left, after.left));
    EXPECT_TRUE(same_bits(before.right, after.right));
}

// A project moved between formats keeps its sound: the LV2 state's bank is the
// VST 2.4 bank chunk, and the VST build with it and the program plays the same.
TEST_F(Lv2State, TheStatesBankIsTheVstBankChunk) {
    make_a_sound(lv2_);
    const StateProperties properties = lv2_.save_properties();
    const std::string bank = bank_text(properties);
    ASSERT_EQ(properties.at(lv2::bank_state_key).type, lv2_.urids().map(LV2_ATOM__String));
    ASSERT_EQ(properties.at(lv2::bank_state_key).bytes.back(), '\0');

    host_.dispatch(vst2::effSetChunk, 0, static_cast<vst2::intptr>(bank.size()), const_cast<char*>(bank.data()));
    std::int32_t program = 0;
    std::memcpy(&program, properties.at(lv2::program_state_key).bytes.data(), sizeof program);
    EXPECT_EQ(program, 5);
    host_.dispatch(vst2::effSetProgram, 0, program);
    void* chunk = nullptr;
    const auto size = host_.dispatch(vst2::effGetChunk, 0, 0, &chunk);
    EXPECT_TRUE(std::string(static_cast<const char*>(chunk), static_cast<std::size_t>(size)) == bank);

    // The same history as the LV2 instance's: values taken in one short block
    // before the note, so neither glides into them.
    host_.process(64);
    host_.send_midi({{0x90, 64, 100, 0}});
    StereoBlock vst;
    for (int b = 0; b < 20; ++b) {
        const StereoBlock block = host_.process(512);
        vst.left.insert(vst.left.end(), block.left.begin(), block.left.end());
    }
    EXPECT_TRUE(same_bits(play(lv2_, 20).left, vst.left));
}

// The state's bank leaves out the trailing presets that are as a fresh instance
// has them: a fresh instance saves a few bytes, and a state whose program lies
// beyond the presets listed gives another instance that program and every preset.
TEST_F(Lv2State, TheBankLeavesOutTrailingFreshPresetsAndRestoresWhole) {
    const std::string fresh = bank_text(lv2_.save_properties());
    EXPECT_LT(fresh.size(), 1000u);
    EXPECT_EQ(fresh.substr(fresh.find('{')), "{\n  \"presets\": []\n}");

    make_a_sound(lv2_); // edits program 5 only
    StateProperties properties = lv2_.save_properties();
    const std::string bank = bank_text(properties);
    std::size_t listed = 0;
    for (std::size_t at = bank.find("\"parameters\""); at != std::string::npos;
         at = bank.find("\"parameters\"", at + 1))
        ++listed;
    EXPECT_EQ(listed, 6u);
    const std::int32_t program = 40;
    properties[lv2::program_state_key] = {lv2_.urids().map(LV2_ATOM__Int),
                                          std::string(reinterpret_cast<const char*>(&program), sizeof program)};

    Lv2TestHost other;
    ASSERT_TRUE(other.instantiate());
    ASSERT_EQ(other.restore_properties(properties), 0);
    other.run(64);
    const StateProperties restored = other.save_properties();
    EXPECT_TRUE(bank_text(restored) == bank);
    EXPECT_EQ(restored.at(lv2::program_state_key).bytes, properties.at(lv2::program_state_key).bytes);
}

TEST_F(Lv2State, ABrokenStateChangesNothingAndSaysWhy) {
    make_a_sound(lv2_);
    const StateProperties good = lv2_.save_properties();
    const LV2_URID string_type = lv2_.urids().map(LV2_ATOM__String);
    const LV2_URID int_type = lv2_.urids().map(LV2_ATOM__Int);
    const auto int_bytes = [](std::int32_t value) {
        return std::string(reinterpret_cast<const char*>(&value), sizeof value);
    };
    std::string cut = good.at(lv2::bank_state_key).bytes;
    cut.resize(cut.size() / 2);
    struct Case {
        const char* what;
        StateProperties properties;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"not JSON",
         {{lv2::bank_state_key, {string_type, std::string("no bank here", 13)}}},
         "Couldn't load bank data"},
        {"cut in half", {{lv2::bank_state_key, {string_type, cut}}}, "Couldn't load bank data"},
        {"bank of another type", {{lv2::bank_state_key, {int_type, int_bytes(7)}}}, "not an atom:String"},
        {"program 128",
         {{lv2::bank_state_key, good.at(lv2::bank_state_key)}, {lv2::program_state_key, {int_type, int_bytes(128)}}},
         "program 128"},
        {"program -1",
         {{lv2::bank_state_key, good.at(lv2::bank_state_key)}, {lv2::program_state_key, {int_type, int_bytes(-1)}}},
         "program -1"},
        {"program as text",
         {{lv2::bank_state_key, good.at(lv2::bank_state_key)}, {lv2::program_state_key, {string_type, "3"}}},
         "not an atom:Int"},
        {"preset that is not a chunk",
         {{lv2::preset_state_key, {string_type, std::string("{\"name\":", 9)}}},
         "the preset chunk does not read"},
        {"preset of another type", {{lv2::preset_state_key, {int_type, int_bytes(7)}}}, "not an atom:String"},
    };
    // A twin with the same history but no broken restores plays the reference.
    Lv2TestHost twin;
    ASSERT_TRUE(twin.instantiate());
    make_a_sound(twin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(lv2_.restore_properties(c.properties), 0);
        const std::vector<std::string> messages = lv2_.log_messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().find(c.reason), std::string::npos) << messages.back();
        EXPECT_NE(log_text().find(c.reason), std::string::npos) << "the plug-in's own log says why too";
    }
    // What any of them had changed would show now (each bank export takes a
    // while in a sanitizer build, so the state is compared once).
    const StateProperties now = lv2_.save_properties();
    EXPECT_TRUE(bank_text(now) == bank_text(good));
    EXPECT_EQ(now.at(lv2::program_state_key).bytes, good.at(lv2::program_state_key).bytes);
    const StereoBlock played = play(lv2_, 10);
    ASSERT_TRUE(audible(played.left));
    EXPECT_TRUE(same_bits(played.left, play(twin, 10).left));
}

// A state with nothing of ours (a preset of port values only, or a host resetting
// with an empty state) keeps the bank; its port values then apply as usual.
TEST_F(Lv2State, AStateWithoutABankKeepsTheBank) {
    make_a_sound(lv2_);
    const StateProperties before = lv2_.save_properties();
    EXPECT_EQ(lv2_.restore_properties({}), 0);
    EXPECT_TRUE(lv2_.save_properties().at(lv2::bank_state_key).bytes == before.at(lv2::bank_state_key).bytes);
    EXPECT_TRUE(lv2_.log_messages().empty());
}

// The ports a restore sets are the echo of the restored values: they do not
// write their floats over the bank's exact values (0.7 is no float's double).
TEST_F(Lv2State, RestoredPortsDoNotRoundTheRestoredValues) {
    host_.dispatch(vst2::effString2Parameter, 15, 0, const_cast<char*>("0.7"));
    host_.dispatch(vst2::effString2Parameter, 14, 0, const_cast<char*>("1.3"));
    void* chunk = nullptr;
    const auto size = host_.dispatch(vst2::effGetChunk, 0, 0, &chunk);
    std::string bank(static_cast<const char*>(chunk), static_cast<std::size_t>(size));

    StateProperties properties{{lv2::bank_state_key, {lv2_.urids().map(LV2_ATOM__String), bank + '\0'}}};
    ASSERT_EQ(lv2_.restore_properties(properties), 0);
    for (const std::uint32_t port : {14u, 15u}) {
        // As a host sets its ports from the state it restored.
        const float shown = lv2::port_value_from_sync(port, port == 15 ? 0.7 / 2.0 : 1.3 / 4.0);
        lv2_.set_control(port, shown);
    }
    lv2_.run(64);
    const std::string saved = bank_text(lv2_.save_properties());
    EXPECT_TRUE(saved == bank) << "\"Op. 2 volume\" and \"Op. 1 release time\" keep their values: "
                               << (saved.find("\"value_float\": \"0.35\"") != std::string::npos);
}

namespace {

// Whether a note of key 60 on `channel` (1-16) sounds.
bool heard_on(Lv2TestHost& host, int channel) {
    host.send_midi(0, static_cast<std::uint8_t>(0x90 | (channel - 1)), 60, 100);
    bool sounded = false;
    for (int b = 0; b < 4; ++b)
        sounded = audible(host.run(512).left) || sounded;
    host.send_midi(0, static_cast<std::uint8_t>(0x80 | (channel - 1)), 60, 0);
    for (int b = 0; b < 90; ++b) // the release ends
        host.run(512);
    return sounded;
}

} // namespace

// The MIDI channel is an instance setting in the bank text: a VST 2.4 session's
// bank brings it, the LV2 state keeps it, and a fresh instance restored from that
// state listens to it.
TEST_F(Lv2State, TheMidiChannelSurvivesTheStateRoundTrip) {
    EXPECT_TRUE(heard_on(lv2_, 5)) << "every channel by default";
    ASSERT_EQ(host_.dispatch(vst2::effVendorSpecific, vst2::kQuenmiraMidiChannelTag, 1), 1);
    void* chunk = nullptr;
    const auto size = host_.dispatch(vst2::effGetChunk, 0, 0, &chunk);
    ASSERT_GT(size, 0);
    StateProperties properties = lv2_.save_properties();
    properties[lv2::bank_state_key].bytes = std::string(static_cast<const char*>(chunk), size) + '\0';
    ASSERT_EQ(lv2_.restore_properties(properties), 0);
    EXPECT_FALSE(heard_on(lv2_, 5));
    EXPECT_TRUE(heard_on(lv2_, 1));

    const StatePointer saved = lv2_.save_state();
    ASSERT_NE(saved, nullptr);
    const std::string directory = (home_ / "channel-project").string();
    ASSERT_TRUE(lv2_.save_state_file(*saved, directory));
    Lv2TestHost fresh;
    ASSERT_TRUE(fresh.instantiate());
    const StatePointer read = fresh.load_state_file(directory);
    ASSERT_NE(read, nullptr);
    fresh.restore_state(*read);
    EXPECT_FALSE(heard_on(fresh, 5));
    EXPECT_TRUE(heard_on(fresh, 1));
    EXPECT_TRUE(bank_text(fresh.save_properties()) == bank_text(lv2_.save_properties()));
    EXPECT_TRUE(fresh.take_notifications().empty()) << "a restore the host made is no news to it";
}
