// The MIDI channel an instance hears, through the loaded plug-in: every channel by
// default, one when set (Quenmira's vendor call), and kept by the host's bank
// chunk from one instance to the next while program chunks leave it alone.
#include "host/cases/plugin_fixture.hpp"

#include <cmath>
#include <string>

using namespace quenmira::test;

namespace {

// Whether a note of key 60 on `channel` (1-16) sounds.
bool heard_on(TestHost& host, int channel) {
    const auto status = [channel](std::uint8_t kind) { return static_cast<std::uint8_t>(kind | (channel - 1)); };
    host.send_midi({{status(0x90), 60, 100}});
    float loudest = 0.0f;
    for (const float sample : render_left(host, 2048, 512))
        loudest = std::max(loudest, std::fabs(sample));
    host.send_midi({{status(0x80), 60, 0}});
    render_left(host, 44100, 512); // the release ends
    return loudest > 0.01f;
}

vst2::intptr set_channel(TestHost& host, vst2::intptr channel) {
    return host.dispatch(vst2::effVendorSpecific, vst2::kQuenmiraMidiChannelTag, channel);
}

std::string chunk(TestHost& host, bool preset_only) {
    void* data = nullptr;
    const vst2::intptr size = host.dispatch(vst2::effGetChunk, preset_only ? 1 : 0, 0, &data);
    return size > 0 && data != nullptr ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                                       : std::string();
}

vst2::intptr load_chunk(TestHost& host, const std::string& bytes, bool preset_only) {
    return host.dispatch(vst2::effSetChunk, preset_only ? 1 : 0, static_cast<vst2::intptr>(bytes.size()),
                         const_cast<char*>(bytes.data()));
}

class MidiChannelHost : public LoadedPlugin {
protected:
    void load_other() {
        ASSERT_TRUE(other_.load(built_plugin_path())) << other_.error();
        ASSERT_NE(other_.effect(), nullptr);
        other_.dispatch(vst2::effOpen);
    }
    TestHost other_;
};

} // namespace

TEST_F(MidiChannelHost, ANoteOnChannelFiveIsHeardInOmniAndNotWhenListeningToChannelOne) {
    EXPECT_TRUE(heard_on(host_, 5));
    EXPECT_TRUE(heard_on(host_, 16));
    ASSERT_EQ(set_channel(host_, 1), 1);
    EXPECT_FALSE(heard_on(host_, 5));
    EXPECT_TRUE(heard_on(host_, 1));
    ASSERT_EQ(set_channel(host_, 5), 1);
    EXPECT_TRUE(heard_on(host_, 5));
    EXPECT_FALSE(heard_on(host_, 1));
    // Values that are no channel are refused and change nothing.
    EXPECT_EQ(set_channel(host_, 17), 0);
    EXPECT_EQ(set_channel(host_, -1), 0);
    EXPECT_TRUE(heard_on(host_, 5));
    ASSERT_EQ(set_channel(host_, 0), 1);
    EXPECT_TRUE(heard_on(host_, 1));
}

TEST_F(MidiChannelHost, TheChannelSurvivesTheBankChunkAndNotAProgramChunk) {
    const std::string fresh_bank = chunk(host_, false);
    ASSERT_EQ(set_channel(host_, 1), 1);
    const std::string bank = chunk(host_, false);
    const std::string program = chunk(host_, true);
    EXPECT_NE(bank, fresh_bank);
    EXPECT_EQ(program, chunk(host_, true));

    load_other();
    ASSERT_EQ(load_chunk(other_, program, true), 1);
    EXPECT_TRUE(heard_on(other_, 5)) << "a program chunk carries no channel";
    ASSERT_EQ(load_chunk(other_, bank, false), 1);
    EXPECT_FALSE(heard_on(other_, 5)) << "the bank chunk restored channel 1";
    EXPECT_TRUE(heard_on(other_, 1));
    EXPECT_EQ(chunk(other_, false), bank);
    ASSERT_EQ(load_chunk(other_, program, true), 1);
    other_.dispatch(vst2::effSetProgram, 0, 3);
    EXPECT_FALSE(heard_on(other_, 5)) << "programs leave the channel alone";
    // A bank saved before the setting existed (no member) is a session at omni.
    ASSERT_EQ(load_chunk(other_, fresh_bank, false), 1);
    EXPECT_TRUE(heard_on(other_, 5));
}
