// The tuning in LV2: a Scala scale in a VST 2.4 session's bank reaches an LV2
// instance and survives its state saved to a file; MIDI Tuning Standard messages
// come as midi:MidiEvent atoms, and the state then keeps the key frequencies.
#include "host/cases/zero_crossings.hpp"
#include "host/lv2_cases/lv2_fixture.hpp"

#include "lv2/plugin_identity.hpp"

#include <lv2/midi/midi.h>

#include <cmath>
#include <string>

using namespace quenmira;
using namespace quenmira::test;

namespace {

constexpr double rate = 44100.0;

double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

// The frequency of `key` held 1 s; all sound off then cuts it.
double key_frequency(Lv2TestHost& host, std::uint8_t key) {
    host.send_midi(0, 0x90, key, 127);
    std::vector<float> note;
    for (int b = 0; b < 86; ++b) {
        const StereoBlock block = host.run(512);
        note.insert(note.end(), block.left.begin(), block.left.end());
    }
    host.send_midi(0, 0x80, key, 0);
    host.send_midi(0, 0xB0, 120, 0);
    host.run(64);
    return frequency_of(note, rate);
}

std::string bank_text(const StateProperties& properties) {
    std::string text = properties.at(lv2::bank_state_key).bytes;
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// Saved to a file as a host keeps a project, and restored into a fresh instance.
void reopen(Lv2TestHost& saved_from, Lv2TestHost& fresh, const std::string& directory) {
    const StatePointer saved = saved_from.save_state();
    ASSERT_NE(saved, nullptr);
    ASSERT_TRUE(saved_from.save_state_file(*saved, directory));
    ASSERT_TRUE(fresh.instantiate());
    const StatePointer read = fresh.load_state_file(directory);
    ASSERT_NE(read, nullptr);
    fresh.restore_state(*read);
}

class Lv2Tuning : public LoadedLv2Plugin {};

} // namespace

TEST_F(Lv2Tuning, TheScaleOfAVstSessionPlaysInLv2AndSurvivesItsState) {
    const std::string scale = std::string(QUENMIRA_SOURCE_DIR) + "/data/tunings/bohlen-pierce.scl";
    vst2::QuenmiraTuningFiles files{scale.c_str(), nullptr, {}};
    ASSERT_EQ(host_.dispatch(vst2::effVendorSpecific, vst2::kQuenmiraTuningTag, 0, &files), 1) << files.reason;
    void* chunk = nullptr;
    const auto size = host_.dispatch(vst2::effGetChunk, 0, 0, &chunk);
    ASSERT_GT(size, 0);
    StateProperties properties = lv2_.save_properties();
    properties[lv2::bank_state_key].bytes = std::string(static_cast<const char*>(chunk), size) + '\0';
    ASSERT_EQ(lv2_.restore_properties(properties), 0);
    EXPECT_NEAR(cents(key_frequency(lv2_, 61), 261.6255653 * 27.0 / 25.0), 0.0, 0.01);

    Lv2TestHost fresh;
    reopen(lv2_, fresh, (home_ / "tuned-project").string());
    EXPECT_NEAR(cents(key_frequency(fresh, 61), 261.6255653 * 27.0 / 25.0), 0.0, 0.01);
    EXPECT_NEAR(cents(key_frequency(fresh, 73), 261.6255653 * 3.0), 0.0, 0.01) << "the period is 3/1";
    EXPECT_TRUE(bank_text(fresh.save_properties()) == bank_text(lv2_.save_properties()));
}

TEST_F(Lv2Tuning, MidiTuningMessagesRetuneAndTheStateKeepsTheKeys) {
    // A real-time single note change: key 64 to 64.5 (40 00 is half a semitone).
    const std::vector<std::uint8_t> change{0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 64, 64, 0x40, 0x00, 0xF7};
    lv2_.send_atom(0, lv2_.urids().map(LV2_MIDI__MidiEvent), change);
    lv2_.run(512);
    const double retuned = 440.0 * std::exp2((64.5 - 69.0) / 12.0);
    EXPECT_NEAR(cents(key_frequency(lv2_, 64), retuned), 0.0, 0.01);
    EXPECT_NE(bank_text(lv2_.save_properties()).find("\"keys\": ["), std::string::npos);

    // One cut short is refused, and the worker writes why to the host's log.
    const std::vector<std::uint8_t> cut(change.begin(), change.begin() + 9);
    lv2_.send_atom(0, lv2_.urids().map(LV2_MIDI__MidiEvent), cut);
    lv2_.run(512);
    bool logged = false;
    for (const std::string& message : lv2_.log_messages())
        logged = logged || message.find("tuning message (08 02) refused: it ends at byte 9") != std::string::npos;
    EXPECT_TRUE(logged);

    Lv2TestHost fresh;
    reopen(lv2_, fresh, (home_ / "retuned-project").string());
    EXPECT_NEAR(cents(key_frequency(fresh, 64), retuned), 0.0, 0.01);
    EXPECT_NEAR(cents(key_frequency(fresh, 65), 440.0 * std::exp2((65.0 - 69.0) / 12.0)), 0.0, 0.01);
}

// The scale as a patch:writable path, as hosts offer it with their own file
// dialog: the worker loads it, the host hears the path back, a patch:Get asks
// for it again, and a file that does not load changes nothing and is logged.
TEST_F(Lv2Tuning, TheScalePropertyLoadsTheFileThroughTheWorker) {
    const std::string folder = std::string(QUENMIRA_SOURCE_DIR) + "/data/tunings/";
    const std::string just = folder + "just-major.scl";
    lv2_.send_patch_set(0, lv2::scale_property, just);
    lv2_.run(512);
    lv2_.run(64);
    EXPECT_EQ(lv2_.take_patch_paths(), std::vector<std::string>{just}) << "the loaded path comes back";
    EXPECT_NEAR(cents(key_frequency(lv2_, 64), 261.6255653 * 5.0 / 4.0), 0.0, 0.01);
    lv2_.send_patch_get(0, lv2::scale_property);
    lv2_.run(64);
    EXPECT_EQ(lv2_.take_patch_paths(), std::vector<std::string>{just});

    lv2_.send_patch_set(0, lv2::scale_property, folder + "white-keys.kbm");
    lv2_.run(512);
    lv2_.run(64);
    EXPECT_TRUE(lv2_.take_patch_paths().empty());
    bool logged = false;
    for (const std::string& message : lv2_.log_messages())
        logged = logged || message.find("LV2 scale not loaded: white-keys.kbm: scale: line") != std::string::npos;
    EXPECT_TRUE(logged) << "the host's log says why";
    EXPECT_NEAR(cents(key_frequency(lv2_, 64), 261.6255653 * 5.0 / 4.0), 0.0, 0.01) << "the scale still plays";
}

TEST_F(Lv2Tuning, WithoutAWorkerTheScalePropertyIsNotHeard) {
    Lv2TestHost no_worker;
    no_worker.withhold_worker();
    ASSERT_TRUE(no_worker.instantiate());
    no_worker.send_patch_set(0, lv2::scale_property, std::string(QUENMIRA_SOURCE_DIR) + "/data/tunings/just-major.scl");
    no_worker.run(512);
    EXPECT_NEAR(cents(key_frequency(no_worker, 64), 440.0 * std::exp2(-5.0 / 12.0)), 0.0, 0.01)
        << "no file is read on the audio thread";
}
