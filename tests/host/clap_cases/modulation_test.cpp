// Parameter modulation: an offset on top of the value, never stored; per note it
// changes only the voices it addresses. A value for one note stands in for the
// value set on that note's voice alone, and is never stored either.
#include "clap_fixture.hpp"

#include "parameters/parameter_catalogue.hpp"

#include <algorithm>
#include <cmath>

namespace quenmira::test {
namespace {

// Renders a second of a small chord under some change, then compares it with a render that should
// sound the same, mostly sample for sample. ClapModulation::play does each render: it activates,
// seeds the noise, sends its events and deactivates, so two plays with the same input and stored
// values match. Values passed as `values` go in ahead of the notes and stay set for later plays,
// while modulations and values for single notes follow the notes and must leave nothing behind.
// Tests that change a stored value therefore depend on the order of their plays.
struct ChordNote {
    std::int16_t key;
    std::int32_t note_id;
    std::int16_t channel;
};
// Ids, keys and channels are chosen so that one address picks one note: id 2 is key 64 alone, and
// channel 1 holds key 67 alone.
const std::vector<ChordNote> chord{{60, 1, 0}, {64, 2, 0}, {67, 3, 1}};

// A parameter event of `type` for parameter `id`, addressed to every note or to
// the notes of a note id, key or channel (-1: any).
template <class Event>
Event parameter_event(std::uint16_t type, clap_id id, std::int32_t note_id, std::int16_t key, std::int16_t channel) {
    // Zeroed first, so the fields not set below, the cookie among them, are null or 0. The
    // header's time is 0 too; TimedEvents::add is given the frame separately.
    Event event{};
    event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    event.param_id = id;
    event.note_id = note_id;
    // Any port.
    event.port_index = -1;
    event.channel = channel;
    event.key = key;
    return event;
}

// With the defaults the event addresses no note in particular and sets the parameter's value for
// the whole plug-in.
clap_event_param_value param_value(clap_id id, double value, std::int32_t note_id = -1, std::int16_t key = -1,
                                   std::int16_t channel = -1) {
    auto event = parameter_event<clap_event_param_value>(CLAP_EVENT_PARAM_VALUE, id, note_id, key, channel);
    event.value = value;
    return event;
}

clap_event_param_mod modulation(clap_id id, double amount, std::int32_t note_id = -1, std::int16_t key = -1,
                                std::int16_t channel = -1) {
    auto event = parameter_event<clap_event_param_mod>(CLAP_EVENT_PARAM_MOD, id, note_id, key, channel);
    event.amount = amount;
    return event;
}

class ClapModulation : public ClapPluginTest {
protected:
    // A second of the chord's notes among `keys`, with `modulations` right after the
    // notes; `values` set before them, and `after` (in frame order) after all that.
    std::vector<float> play(const std::vector<std::int16_t>& keys, const std::vector<clap_event_param_mod>& modulations,
                            const std::vector<clap_event_param_value>& values = {}, const TimedEvents& after = {}) {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // method returns the samples.
        EXPECT_TRUE(host_.activate(48000, 1, 256));
        // The same seed before each render; without it exact comparison could fail on the noise
        // alone.
        set_noise_seed(5);
        TimedEvents events;
        for (const clap_event_param_value& v : values)
            events.add(0, v);
        // Walks the chord, not `keys`: notes start in chord order whatever the order of `keys`,
        // and a key outside the chord plays nothing.
        for (const ChordNote& note : chord)
            if (std::find(keys.begin(), keys.end(), note.key) != keys.end())
                events.add(0, clap_note(CLAP_EVENT_NOTE_ON, 0, note.key, 0.8, note.note_id, note.channel));
        // After the notes at the same frame, since an event for one note needs that note's voice
        // to be there already.
        for (const clap_event_param_mod& m : modulations)
            events.add(0, m);
        // Appended without sorting, which is why the caller has to keep `after` in frame order.
        events.events.insert(events.events.end(), after.events.begin(), after.events.end());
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
    // Silence is an easy effect to check: with the volume at 0.5 an offset of -1.0 takes it below
    // 0, and the voice drops out of the mix.
    const clap_id volume = master_volume_index;
    // Each field given must match: id 2 is key 64, so id 2 with key 60 finds no voice and the
    // three keys stay. A note's own amount replaces the global one instead of adding to it: note 3
    // has 0.0 against the global -1.0 and is heard, where a sum of -1.0 would silence it.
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
        // Exact equality also demands that a silenced voice adds nothing at all to the mix.
        EXPECT_EQ(modulated, expected) << c.what;
    }
    // Guards the cases above: were key 64 inaudible, taking it away would prove nothing.
    EXPECT_NE(play({60, 64, 67}, {}), play({60, 67}, {})) << "every key of the chord sounds";
}

// Largest absolute gap between samples at the same index: {0.1, 0.4} against {0.1, 0.1} gives 0.3.
// Buffers of different length start at 1, so they fail each of the upper bounds used below.
float largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
    float largest = a.size() == b.size() ? 0.0f : 1.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// An LFO's own settings are targets too: modulating them changes what the LFO
// does, as setting the value would.
TEST_F(ClapModulation, OfAnLfoSettingActsOnTheLfo) {
    const auto id = [](LfoRow row) { return static_cast<clap_id>(lfo_parameter_index(0, row)); };
    // LFO 1 on the master volume (target step 0), a fast square at depth 1.
    const std::vector<clap_event_param_value> tremolo{param_value(id(LfoRow::Target), 0.0),
                                                      param_value(id(LfoRow::Shape), 3.0),
                                                      param_value(id(LfoRow::FrequencyFree), 0.9),
                                                      param_value(id(LfoRow::Amount), 0.75)};
    std::vector<clap_event_param_value> still = tremolo;
    // Replaces the last entry, so the amount has to stay last in `tremolo`.
    still.back() = param_value(id(LfoRow::Amount), 0.5); // depth 0
    const std::vector<float> trembling = play({60}, {}, tremolo);
    const std::vector<float> steady = play({60}, {}, still);
    ASSERT_GT(largest_difference(trembling, steady), 0.05f) << "the LFO is heard";
    // Each play sends the four settings again. The render of `still` left the amount at 0.5;
    // `tremolo` puts it back to 0.75, and the offset then gives 0.75 - 0.25 = 0.5, the depth of
    // the steady render.
    EXPECT_LT(largest_difference(play({60}, {modulation(id(LfoRow::Amount), -0.25)}, tremolo), steady), 1e-6f)
        << "globally";
    EXPECT_LT(largest_difference(play({60}, {modulation(id(LfoRow::Amount), -0.25, -1, 60)}, tremolo), steady), 1e-6f)
        << "on the note";
}

// Events for play's `after`, which follow the notes at frame 0. Sent through `values` they would
// come before the notes and find no voice to address.
TimedEvents at_start(const std::vector<clap_event_param_value>& values) {
    TimedEvents events;
    for (const clap_event_param_value& v : values)
        events.add(0, v);
    return events;
}

TEST_F(ClapModulation, AValueForNotesChangesOnlyTheirVoices) {
    const clap_id volume = master_volume_index;
    // Volume 0.0 silences a voice as the offset does in the modulation cases. Id 9 belongs to no
    // note of the chord, and 0.5 equals the volume set, so giving it back to note 2 restores the
    // plain sound.
    const struct {
        const char* what;
        std::vector<clap_event_param_value> values;
        std::vector<std::int16_t> heard;
    } cases[] = {
        {"by note id", {param_value(volume, 0.0, 2)}, {60, 67}},
        {"by key", {param_value(volume, 0.0, -1, 60)}, {64, 67}},
        {"by channel", {param_value(volume, 0.0, -1, -1, 1)}, {60, 64}},
        {"by note id and key that differ", {param_value(volume, 0.0, 2, 60)}, {60, 64, 67}},
        {"for a note that is not sounding", {param_value(volume, 0.0, 9)}, {60, 64, 67}},
        {"taken back", {param_value(volume, 0.0, 2), param_value(volume, 0.5, 2)}, {60, 64, 67}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(play({60, 64, 67}, {}, {}, at_start(c.values)), play(c.heard, {})) << c.what;
    }
}

TEST_F(ClapModulation, ANotesValueStandsInForTheValueSet) {
    const clap_id frequency = static_cast<clap_id>(master_parameter_index(MasterRow::Frequency));
    // A value set stays set for the plays after it.
    const std::vector<float> as_set = play({60}, {});
    // Must come before the global play below: that one stores 0.62, after which the note's own
    // value would make no difference to hear.
    const std::vector<float> set_for_the_note = play({60}, {}, {}, at_start({param_value(frequency, 0.62, 1)}));
    const std::vector<float> set_globally = play({60}, {}, {param_value(frequency, 0.62)});
    ASSERT_GT(largest_difference(set_globally, as_set), 0.05f) << "the value is heard";
    EXPECT_LT(largest_difference(set_for_the_note, set_globally), 1e-5f);

    // The value set changes while the note sounds, and glides: the note keeps its own.
    TimedEvents silenced_then_changed = at_start({param_value(master_volume_index, 0.0, -1, 60)});
    // Frame 12000 is 250 ms in. If key 60 followed the change to 0.2 it would become audible and
    // differ from the play of key 64 alone.
    silenced_then_changed.add(12000, param_value(master_volume_index, 0.2));
    TimedEvents changed;
    changed.add(12000, param_value(master_volume_index, 0.2));
    // Read once, before either play. Each play leaves the volume at 0.2, so both send the earlier
    // value first; otherwise the second would start at 0.2 and have no change to glide through.
    const std::vector<clap_event_param_value> volume_as_set{param_value(master_volume_index, value(master_volume_index))};
    EXPECT_EQ(play({60, 64}, {}, volume_as_set, silenced_then_changed), play({64}, {}, volume_as_set, changed));

    // Modulation still adds to a note's value.
    EXPECT_EQ(play({60, 64}, {modulation(master_volume_index, 0.0, -1, 64)}, {},
                   at_start({param_value(master_volume_index, 0.0, -1, 60)})),
              play({64}, {}));
}

TEST_F(ClapModulation, ANotesValueIsNeverStoredNorTakenByOtherParameters) {
    const std::vector<char> before = host_.save_state();
    const double volume_before = value(master_volume_index);
    const clap_id wave = static_cast<clap_id>(*operator_parameter_index(0, OperatorRow::WaveType));
    // Both plays give the note the same volume, which leaves the wave as the one difference
    // between them.
    EXPECT_EQ(play({60}, {}, {}, at_start({param_value(wave, 3.0, 1), param_value(master_volume_index, 0.1, 1)})),
              play({60}, {}, {}, at_start({param_value(master_volume_index, 0.1, 1)})))
        << "a wave for one note changes nothing";
    EXPECT_EQ(value(master_volume_index), volume_before);
    EXPECT_EQ(value(wave), 0.0);
    // The saved bytes cover what the two values read back above do not.
    EXPECT_EQ(host_.save_state(), before);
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
        // Compared both ways: a parameter has the four flags together or none of them.
        EXPECT_EQ(modulatable, (info.flags & CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID) != 0) << info.name;
        EXPECT_EQ(modulatable, (info.flags & CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID) != 0) << info.name;
        EXPECT_EQ(modulatable, (info.flags & CLAP_PARAM_IS_AUTOMATABLE_PER_KEY) != 0) << info.name;
        per_note += modulatable ? 1 : 0;
    }
    EXPECT_EQ(per_note, static_cast<int>(modulation_target_count));
    // An amount for a parameter outside them changes nothing.
    const clap_id wave = static_cast<clap_id>(*operator_parameter_index(0, OperatorRow::WaveType));
    EXPECT_EQ(play({60}, {modulation(wave, 1.0)}), play({60}, {}));
}

} // namespace
} // namespace quenmira::test
