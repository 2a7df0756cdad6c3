// process() on the audio thread allocates nothing, whatever the events bring
// (notes, MIDI, tuning, values and modulation for every voice or for one note).
#include "clap_fixture.hpp"

#include "parameters/parameter_catalogue.hpp"
#include "support/allocation_counter.hpp"

namespace quenmira::test {
namespace {

// An output list that only counts, so that the host allocates nothing either.
struct CountingOutput {
    int pushed = 0;
    // The list points back to this object through ctx, so the object must stay where it was built;
    // a copy would still count into the first one. Returning true tells the plug-in that the event
    // was accepted.
    clap_output_events list{this, [](const clap_output_events* self, const clap_event_header*) {
                                ++static_cast<CountingOutput*>(self->ctx)->pushed;
                                return true;
                            }};
};

// Guards the test below: a count of zero there means something only if the counter is known to see
// allocations made inside the loaded module.
TEST(ClapAllocations, CountedInsideTheModule) {
    ClapTestHost host;
    ASSERT_TRUE(host.load(built_clap_path()));
    ASSERT_TRUE(host.create("com.trelvane.quenmira"));
    count_allocations(true);
    const long before = counted_allocations.load();
    EXPECT_FALSE(host.save_state(SIZE_MAX).empty());
    const long during = counted_allocations.load() - before;
    count_allocations(false);
    EXPECT_GT(during, 0) << "the counter must see the plug-in's own allocations";
}

class ClapAudioThread : public ClapPluginTest {};

TEST_F(ClapAudioThread, ProcessAllocatesNothing) {
    ASSERT_TRUE(host_.activate(48000, 1, 512));
    // Single note change for key 69 (45), which moves to the pitch of key 70 (46 00 00).
    const std::vector<std::uint8_t> tuning_dump{0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 0x45, 0x46, 0x00, 0x00, 0xF7};
    ClapEventList events;
    events.add(clap_note(CLAP_EVENT_NOTE_ON, 0, 60, 0.7, 1).header);
    events.add(clap_note(CLAP_EVENT_NOTE_ON, 0, 60, 0.7, 2, 1).header); // takes the key over: a NOTE_END
    events.add(clap_midi(10, 0x90, 64, 90).header);
    // A CLAP sysex event points to its bytes, so tuning_dump has to live until the events have
    // been processed.
    const clap_event_midi_sysex sysex = clap_sysex(20, tuning_dump);
    events.add(sysex.header);
    events.add(clap_param_value(30, 0, 0.5).header);
    clap_event_param_value note_value = clap_param_value(31, 0, 0.25);
    // Id 2 is the note that took key 60 over, so it is the one still sounding there.
    note_value.note_id = 2; // one note's own value
    events.add(note_value.header);
    clap_event_param_mod note_modulation{};
    note_modulation.header = {sizeof note_modulation, 32, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
    note_modulation.param_id = static_cast<clap_id>(lfo_parameter_index(0, LfoRow::Amount));
    // Here the note is addressed by key instead: -1 matches any id, port or channel, and key 64 is
    // the note started by MIDI.
    note_modulation.note_id = -1;
    note_modulation.port_index = note_modulation.channel = -1;
    note_modulation.key = 64;
    note_modulation.amount = 0.2;
    events.add(note_modulation.header);
    clap_event_note_expression expression{};
    expression.header = {sizeof expression, 33, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_EXPRESSION, 0};
    expression.expression_id = 2; // tuning
    expression.note_id = 2;
    expression.port_index = expression.channel = expression.key = -1;
    expression.value = 0.5;
    events.add(expression.header);
    events.add(clap_note(CLAP_EVENT_NOTE_CHOKE, 40, 64, 0.0).header);
    // Key -1 is a wildcard, so this releases whatever still sounds. The events are added in order
    // of time, as CLAP requires of an input list.
    events.add(clap_note(CLAP_EVENT_NOTE_OFF, 50, -1, 0.0, -1, -1).header);
    const ClapEventList none;
    CountingOutput out;
    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer output{channels, nullptr, 2, 0, 0};
    clap_process process{0, 512, nullptr, nullptr, &output, 0, 1, events.input(), &out.list};

    // Buffers, events and lists are all built before counting starts, so only process() is
    // measured.
    count_allocations(true);
    const long before = counted_allocations.load();
    for (int i = 0; i < 200; ++i) {
        // Called on the plug-in directly, because the host's own process() returns its audio in
        // vectors and would allocate.
        host_.plugin().process(&host_.plugin(), &process);
        // The events go in once. The other 199 blocks, about 2 s in all, run without input, which
        // covers the releases too.
        process.in_events = none.input();
        process.steady_time += 512;
    }
    const long during = counted_allocations.load() - before;
    count_allocations(false);
    EXPECT_EQ(during, 0) << "allocations on the audio thread";
    EXPECT_GE(out.pushed, 1) << "the take-over's NOTE_END";
}

} // namespace
} // namespace quenmira::test
