// The LV2 build renders bit for bit what the VST 2.4 build renders for the same
// notes and settings: ports set in the parameters' units on one side, the same
// sync values through setParameter on the other; MIDI atoms against VST events at
// the same frames; a time:Position tempo against the host's time info.
#include "host/lv2_cases/lv2_fixture.hpp"

#include "lv2/parameter_ports.hpp"
#include "parameters/parameter_catalogue.hpp"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <optional>

using namespace quenmira;
using namespace quenmira::test;

namespace {

struct PortSetting {
    std::uint32_t port;
    float value; // in the port's units
};

struct Note {
    int block;
    std::int32_t frame;
    std::uint8_t status, key, velocity;
};

struct Scenario {
    std::vector<PortSetting> settings;
    std::vector<Note> notes;
    std::optional<float> tempo;
    int blocks = 24;
    std::int32_t block_frames = 512;
};

StereoBlock append(StereoBlock all, const StereoBlock& block) {
    all.left.insert(all.left.end(), block.left.begin(), block.left.end());
    all.right.insert(all.right.end(), block.right.begin(), block.right.end());
    return all;
}

StereoBlock render_lv2(Lv2TestHost& host, const Scenario& scenario) {
    for (const PortSetting& setting : scenario.settings)
        host.set_control(setting.port, setting.value);
    StereoBlock all;
    for (int b = 0; b < scenario.blocks; ++b) {
        if (b == 0 && scenario.tempo)
            host.send_tempo(0, *scenario.tempo);
        for (const Note& note : scenario.notes)
            if (note.block == b)
                host.send_midi(note.frame, note.status, note.key, note.velocity);
        all = append(std::move(all), host.run(static_cast<std::uint32_t>(scenario.block_frames)));
    }
    return all;
}

// The VST 2.4 side gets the sync values the ports stand for, as the floats
// setParameter carries. Each is a float already, or a step whose float reads as
// the same step; else the two would not hear the same value.
StereoBlock render_vst(TestHost& host, const Scenario& scenario) {
    static const SyncParameterList catalogue = create_parameters();
    static const std::vector<lv2::ControlPortDescription> ports = lv2::describe_control_ports();
    host.set_tempo(scenario.tempo ? std::optional<double>(*scenario.tempo) : std::nullopt);
    for (const PortSetting& setting : scenario.settings) {
        const double sync = lv2::sync_from_port_value(setting.port, setting.value);
        const double sent = static_cast<float>(sync);
        if (ports[setting.port].enumeration)
            EXPECT_EQ(catalogue[setting.port].text_from_value(sent), catalogue[setting.port].text_from_value(sync));
        else
            EXPECT_EQ(sent, sync) << "port " << setting.port;
        host.set_parameter(static_cast<vst2::int32>(setting.port), static_cast<float>(sync));
    }
    StereoBlock all;
    for (int b = 0; b < scenario.blocks; ++b) {
        std::vector<MidiMessage> messages;
        for (const Note& note : scenario.notes)
            if (note.block == b)
                messages.push_back({note.status, note.key, note.velocity, note.frame});
        if (!messages.empty())
            host.send_midi(messages);
        all = append(std::move(all), host.process(scenario.block_frames));
    }
    return all;
}

const std::vector<Note> a4_held = {{0, 0, 0x90, 69, 100}, {12, 0, 0x80, 69, 0}};

const Scenario default_voice{{}, a4_held, std::nullopt};

// Operator 2 modulating operator 1 at twice its frequency, index 4, with feedback.
const Scenario fm_pair{{{15, 1.0f}, {21, 2.0f}, {19, 4.0f}, {20, 25.0f}}, a4_held, std::nullopt};

// LFO 1 on operator 1's pan, a square at 4 beats per beat, synced to 90 bpm.
const Scenario lfo_on_pan{{{59, 3.0f}, {64, 3.0f}, {61, 4.0f}, {65, 1.0f}}, a4_held, 90.0f, 48};

class Lv2AgainstVst : public LoadedLv2Plugin {
protected:
    void expect_same_render(const Scenario& scenario, const char* what) {
        const StereoBlock lv2 = render_lv2(lv2_, scenario);
        const StereoBlock vst = render_vst(host_, scenario);
        ASSERT_TRUE(audible(lv2.left)) << what;
        EXPECT_TRUE(same_bits(lv2.left, vst.left)) << what << ": left differs";
        EXPECT_TRUE(same_bits(lv2.right, vst.right)) << what << ": right differs";
    }
};

} // namespace

TEST_F(Lv2AgainstVst, DefaultVoiceIsBitIdentical) { expect_same_render(default_voice, "default voice"); }

TEST_F(Lv2AgainstVst, FmPairIsBitIdenticalAndNotTheDefaultVoice) {
    expect_same_render(fm_pair, "FM pair");
    Lv2TestHost plain;
    ASSERT_TRUE(plain.instantiate());
    EXPECT_FALSE(same_bits(render_lv2(plain, default_voice).left, render_lv2(lv2_, fm_pair).left))
        << "the ports changed the sound";
}

TEST_F(Lv2AgainstVst, LfoOnPanWithTimePositionTempoIsBitIdentical) {
    expect_same_render(lfo_on_pan, "LFO on pan at 90 bpm");
}

TEST_F(Lv2AgainstVst, TheTimePositionTempoReachesTheSyncedLfo) {
    Scenario at_120 = lfo_on_pan;
    at_120.tempo.reset();
    Lv2TestHost other;
    ASSERT_TRUE(other.instantiate());
    const StereoBlock at_90 = render_lv2(lv2_, lfo_on_pan);
    const StereoBlock without = render_lv2(other, at_120);
    EXPECT_FALSE(same_bits(at_90.left, without.left)) << "90 bpm and the default 120 bpm sound the same";
    EXPECT_FALSE(same_bits(at_90.left, at_90.right)) << "the LFO moves the pan";
}

// A host's broken rate (an integer 44100 read as a float) is refused as through
// VST 2.4: said in the host's log, and the instance plays at 44.1 kHz.
TEST_F(Lv2AgainstVst, ARefusedSampleRateIsLoggedAndTheInstancePlaysAt44100) {
    Lv2TestHost broken;
    ASSERT_TRUE(broken.instantiate(6.18e-41));
    const std::vector<std::string> messages = broken.log_messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const std::string& m) {
                                return m.find("ignored sample rate 6.18e-41 Hz") != std::string::npos &&
                                       m.find("playing at 44100 Hz") != std::string::npos;
                            }))
        << "log: " << ::testing::PrintToString(messages);
    EXPECT_TRUE(same_bits(render_lv2(broken, fm_pair).left, render_lv2(lv2_, fm_pair).left));
}

TEST_F(Lv2AgainstVst, NotesAtTheirFramesAsVstDeltaFrames) {
    Scenario timed = fm_pair;
    timed.block_frames = 1024;
    timed.blocks = 12;
    timed.notes = {{0, 300, 0x90, 69, 100}, {0, 301, 0x90, 76, 90}, {3, 1000, 0x80, 69, 0}, {5, 17, 0x80, 76, 0}};
    expect_same_render(timed, "notes at frames 300, 301, 1000, 17");
}

// A tempo change within a block acts from its frame: the same as the block cut in
// two there, with the change at the start of the second part.
TEST_F(Lv2AgainstVst, ATempoChangeInsideABlockActsFromItsFrame) {
    Lv2TestHost cut;
    ASSERT_TRUE(cut.instantiate());
    for (Lv2TestHost* host : {&lv2_, &cut})
        for (const PortSetting& setting : lfo_on_pan.settings)
            host->set_control(setting.port, setting.value);
    lv2_.send_midi(0, 0x90, 69, 100);
    cut.send_midi(0, 0x90, 69, 100);
    StereoBlock whole, parts;
    for (int b = 0; b < 16; ++b) {
        if (b == 2)
            lv2_.send_tempo(200, 150.0f);
        whole = append(std::move(whole), lv2_.run(512));
        if (b == 2) {
            parts = append(std::move(parts), cut.run(200));
            cut.send_tempo(0, 150.0f);
            parts = append(std::move(parts), cut.run(312));
        } else {
            parts = append(std::move(parts), cut.run(512));
        }
    }
    EXPECT_TRUE(same_bits(whole.left, parts.left));
    EXPECT_TRUE(same_bits(whole.right, parts.right));
}

// What the event port may carry besides notes changes nothing and breaks nothing.
TEST_F(Lv2AgainstVst, OtherEventsAndOddFramesAreHarmless) {
    auto& urids = lv2_.urids();
    lv2_.send_atom(0, urids.map(LV2_ATOM__Int), {1, 0, 0, 0});
    lv2_.send_atom(0, urids.map(LV2_MIDI__MidiEvent), {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}); // SysEx
    lv2_.send_atom(0, urids.map(LV2_MIDI__MidiEvent), {});
    lv2_.send_atom(0, urids.map(LV2_MIDI__MidiEvent), {0x90});
    lv2_.send_tempo(0, -5.0f);
    lv2_.send_tempo(0, 0.0f);
    Scenario held = default_voice;
    held.notes = {{0, 4000, 0x90, 69, 100}, {12, 0, 0x80, 69, 0}}; // beyond the block: at its end
    expect_same_render(held, "a note after other events");
    EXPECT_TRUE(lv2_.run(0).left.empty());
    EXPECT_EQ(lv2_.run(1).left.size(), 1u);
    EXPECT_EQ(lv2_.run(7).left.size(), 7u);
}

// A note's MIDI atom at frame 300 of a 1024-frame block sounds from there (the
// engine starts it at the first 16-frame chunk at or after its frame).
TEST_F(Lv2AgainstVst, ANoteSoundsFromItsFrame) {
    lv2_.send_midi(300, 0x90, 69, 127);
    const std::vector<float> left = lv2_.run(1024).left;
    const auto first = std::find_if(left.begin(), left.end(), [](float s) { return s != 0.0f; });
    ASSERT_NE(first, left.end());
    const auto at = first - left.begin();
    EXPECT_GE(at, 300);
    EXPECT_LE(at, 300 + 17);
}

// A tempo event cuts the block where it stands; a note just before the cut,
// whose chunk starts after it, still sounds where the VST 2.4 build plays it.
TEST_F(Lv2AgainstVst, ANoteBeforeATempoCutKeepsItsFrame) {
    lv2_.send_midi(195, 0x90, 69, 100);
    lv2_.send_tempo(200, 100.0f);
    host_.send_midi({{0x90, 69, 100, 195}});
    const StereoBlock lv2 = lv2_.run(512);
    const StereoBlock vst = host_.process(512);
    ASSERT_TRUE(audible(lv2.left));
    EXPECT_TRUE(same_bits(lv2.left, vst.left));
}
