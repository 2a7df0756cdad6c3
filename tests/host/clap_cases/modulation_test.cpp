// Parameter modulation: an offset on top of the value, never stored; per note it
// changes only the voices it addresses.
#include "clap_fixture.hpp"

#include "parameters/parameter_catalogue.hpp"

#include <algorithm>

namespace quenmira::test {
namespace {

struct ChordNote {
    std::int16_t key;
    std::int32_t note_id;
    std::int16_t channel;
};
const std::vector<ChordNote> chord{{60, 1, 0}, {64, 2, 0}, {67, 3, 1}};

clap_event_param_mod modulation(clap_id id, double amount, std::int32_t note_id = -1, std::int16_t key = -1,
                                std::int16_t channel = -1) {
    clap_event_param_mod event{};
    event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
    event.param_id = id;
    event.note_id = note_id;
    event.port_index = -1;
    event.channel = channel;
    event.key = key;
    event.amount = amount;
    return event;
}

class ClapModulation : public ClapPluginTest {
protected:
    // A second of the chord's notes among `keys`, with `modulations` right after the notes.
    std::vector<float> play(const std::vector<std::int16_t>& keys, const std::vector<clap_event_param_mod>& modulations) {
        EXPECT_TRUE(host_.activate(48000, 1, 256));
        set_noise_seed(5);
        TimedEvents events;
        for (const ChordNote& note : chord)
            if (std::find(keys.begin(), keys.end(), note.key) != keys.end())
                events.add(0, clap_note(CLAP_EVENT_NOTE_ON, 0, note.key, 0.8, note.note_id, note.channel));
        for (const clap_event_param_mod& m : modulations)
            events.add(0, m);
        std::vector<float> left = render_clap(host_, 48000, 256, events).left;
        host_.deactivate();
        return left;
    }
};

struct ModulationCase {
    const char* what;
    std::vector<clap_event_param_mod> modulations;
    std::vector<std::int16_t> heard; // the keys the result sounds like
};

TEST_F(ClapModulation, PerNoteModulationChangesOnlyTheVoicesItAddresses) {
    const clap_id volume = master_volume_index;
    const std::vector<ModulationCase> cases{
        {"by note id", {modulation(volume, -1.0, 2)}, {60, 67}},
        {"by key", {modulation(volume, -1.0, -1, 60)}, {64, 67}},
        {"by channel", {modulation(volume, -1.0, -1, -1, 1)}, {60, 64}},
        {"by note id and key that differ", {modulation(volume, -1.0, 2, 60)}, {60, 64, 67}},
        {"globally, with one note's own", {modulation(volume, -1.0), modulation(volume, 0.0, 3)}, {67}},
        {"globally", {modulation(volume, -1.0)}, {}},
    };
    for (const ModulationCase& c : cases) {
        const std::vector<float> modulated = play({60, 64, 67}, c.modulations);
        const std::vector<float> expected = play(c.heard, {});
        EXPECT_EQ(modulated, expected) << c.what;
    }
    EXPECT_NE(play({60, 64, 67}, {}), play({60, 67}, {})) << "every key of the chord sounds";
}

TEST_F(ClapModulation, IsNeverStored) {
    const std::vector<char> before = host_.save_state();
    double value_before = 0.0;
    ASSERT_TRUE(params().get_value(&host_.plugin(), master_volume_index, &value_before));
    play({60}, {modulation(master_volume_index, -0.5)});
    EXPECT_EQ(value(master_volume_index), value_before);
    EXPECT_EQ(host_.save_state(), before);
}

TEST_F(ClapModulation, TheSlotTargetsTakeItPerNoteOnlyThey) {
    int per_note = 0;
    for (std::uint32_t i = 0; i < params().count(&host_.plugin()); ++i) {
        clap_param_info info{};
        ASSERT_TRUE(params().get_info(&host_.plugin(), i, &info));
        const bool modulatable = (info.flags & CLAP_PARAM_IS_MODULATABLE) != 0;
        EXPECT_EQ(modulatable, (info.flags & CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID) != 0) << info.name;
        per_note += modulatable ? 1 : 0;
    }
    EXPECT_EQ(per_note, static_cast<int>(modulation_target_count));
    // An amount for a parameter outside them changes nothing.
    const clap_id wave = static_cast<clap_id>(*operator_parameter_index(0, OperatorRow::WaveType));
    EXPECT_EQ(play({60}, {modulation(wave, 1.0)}), play({60}, {}));
}

} // namespace
} // namespace quenmira::test
