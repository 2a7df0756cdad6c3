// Notes through CLAP: NOTE_END for every voice that finishes, with its note-on's
// ids; wildcards; choke; the MIDI channel setting; the tail while voices sound.
#include "clap_fixture.hpp"

#include "host/test_host.hpp"

#include <algorithm>
#include <cmath>

namespace quenmira::test {
namespace {

// Feeds notes to an active plug-in in blocks of 256 frames at 48 kHz and checks the audio, the
// process status and the NOTE_END events that come back. ClapNotes activates in SetUp; play sends
// its events in one block, and wait_for_note_end runs empty blocks until a voice has finished.
// Voices live on from one call to the next, so a test that starts over has to choke what still
// sounds. An end is reported in one block's output, and a caller that drops that output will not
// find it later.
constexpr std::uint32_t block = 256;
// Far longer than any release of the built-in first program.
constexpr int deadline_blocks = 48000 * 30 / block;

// Largest absolute sample, 0.0 for an empty buffer. Comparing it with exactly 0.0 asks for true
// silence, not just a low level.
double peak(const std::vector<float>& samples) {
    double level = 0.0;
    for (const float s : samples)
        level = std::max(level, std::fabs(static_cast<double>(s)));
    return level;
}

class ClapNotes : public ClapPluginTest {
protected:
    // The base SetUp has to run first, as it prepares the host_ that is activated here.
    void SetUp() override {
        ClapPluginTest::SetUp();
        ASSERT_TRUE(host_.activate(48000, 1, block));
    }
    // Events keep the order given, and CLAP wants them sorted by time, so callers list notes by
    // rising frame.
    ClapBlock play(std::initializer_list<clap_event_note> notes) {
        ClapEventList events;
        for (const clap_event_note& note : notes)
            events.add(note.header);
        return host_.process(block, events);
    }
    // Blocks until one brings NOTE_ENDs; they are answered. Fails at the deadline.
    std::vector<clap_event_note> wait_for_note_end() {
        // Up to 48000 * 30 / 256 = 5625 blocks. The first block with an end stops the search, so
        // notes that finish in later blocks are not in the result.
        for (int i = 0; i < deadline_blocks; ++i) {
            const ClapBlock out = host_.process(block);
            std::vector<clap_event_note> ends = out.out.of_type<clap_event_note>(CLAP_EVENT_NOTE_END);
            if (!ends.empty())
                return ends;
        }
        // The list is empty after a failure, which is why callers assert its size before they
        // index it.
        ADD_FAILURE() << "no NOTE_END within 30 s";
        return {};
    }
    std::uint32_t tail() { return host_.extension<clap_plugin_tail>(CLAP_EXT_TAIL)->get(&host_.plugin()); }
};

TEST_F(ClapNotes, AReleasedNoteEndsWithItsIds) {
    // Id 17, key 60 and channel 2 all differ, so an end with two of them swapped is noticed.
    ClapBlock first = play({clap_note(CLAP_EVENT_NOTE_ON, 3, 60, 0.8, 17, 2)});
    EXPECT_GT(peak(first.left), 0.01);
    EXPECT_EQ(first.status, CLAP_PROCESS_CONTINUE);
    EXPECT_GT(tail(), 0u);
    // 20 blocks are 5120 frames, about 107 ms.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(host_.process(block).out.size(), 0u) << "no NOTE_END while the key is held";
    play({clap_note(CLAP_EVENT_NOTE_OFF, 0, 60, 0.0, -1, 2)}); // hosts may leave the id out of the off
    const std::vector<clap_event_note> ends = wait_for_note_end();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].note_id, 17);
    EXPECT_EQ(ends[0].key, 60);
    EXPECT_EQ(ends[0].channel, 2);
    EXPECT_EQ(ends[0].port_index, 0);
    // Once the end is reported the voice must be wholly gone: no samples left, no tail, and the
    // host may put the plug-in to sleep.
    const ClapBlock after = host_.process(block);
    EXPECT_EQ(peak(after.left), 0.0);
    EXPECT_EQ(after.status, CLAP_PROCESS_SLEEP);
    EXPECT_EQ(tail(), 0u);
}

TEST_F(ClapNotes, AChokedNoteStopsAtOnceAndEnds) {
    play({clap_note(CLAP_EVENT_NOTE_ON, 0, 64, 1.0, 5)});
    const ClapBlock choked = play({clap_note(CLAP_EVENT_NOTE_CHOKE, 10, -1, 0.0, -1, -1)});
    const ClapBlock next = host_.process(block);
    // The end may be pushed in the choke's own block or in the next, so both are gathered before
    // counting.
    std::vector<clap_event_note> ends = choked.out.of_type<clap_event_note>(CLAP_EVENT_NOTE_END);
    const std::vector<clap_event_note> later = next.out.of_type<clap_event_note>(CLAP_EVENT_NOTE_END);
    ends.insert(ends.end(), later.begin(), later.end());
    ASSERT_EQ(ends.size(), 1u) << "ended within a block of the choke";
    EXPECT_EQ(ends[0].note_id, 5);
    EXPECT_EQ(peak(next.left), 0.0);
}

TEST_F(ClapNotes, AKeyTakenByAnotherChannelEndsTheOlderNoteAtOnce) {
    play({clap_note(CLAP_EVENT_NOTE_ON, 0, 60, 0.5, 1, 0)});
    // The same key on channel 1 takes the voice from channel 0. The older note's end carries the
    // frame of the new note-on, 100, not the start of the block.
    const ClapBlock taken = play({clap_note(CLAP_EVENT_NOTE_ON, 100, 60, 0.5, 2, 1)});
    const auto ends = taken.out.of_type<clap_event_note>(CLAP_EVENT_NOTE_END);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].note_id, 1);
    EXPECT_EQ(ends[0].channel, 0);
    EXPECT_EQ(ends[0].header.time, 100u);
    // Struck again on its own channel, a key keeps its one host voice.
    EXPECT_EQ(play({clap_note(CLAP_EVENT_NOTE_ON, 0, 60, 0.5, 3, 1)}).out.size(), 0u);
    play({clap_note(CLAP_EVENT_NOTE_OFF, 0, -1, 0.0, -1, -1)}); // every key, every channel
    // One end for the two strikes on channel 1, with the id of the later one, 3.
    const std::vector<clap_event_note> last = wait_for_note_end();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].note_id, 3);
    EXPECT_EQ(last[0].channel, 1);
}

// An off or a choke ends the held notes its address matches (note id, channel,
// key; −1 for any), and only those.
TEST_F(ClapNotes, AnOffOrAChokeEndsOnlyTheNotesItAddresses) {
    // The held notes are id 1 on key 60, channel 0, and id 2 on key 64, channel 3. An address with
    // id 1 and key 64 matches one field of each but both fields of neither, so nothing ends.
    const struct {
        const char* what;
        clap_event_note event;
        std::vector<std::int32_t> ended; // note ids
    } cases[] = {
        {"off by note id", clap_note(CLAP_EVENT_NOTE_OFF, 0, -1, 0.0, 1, -1), {1}},
        {"off by channel", clap_note(CLAP_EVENT_NOTE_OFF, 0, -1, 0.0, -1, 3), {2}},
        {"off by key and channel", clap_note(CLAP_EVENT_NOTE_OFF, 0, 64, 0.0, -1, 3), {2}},
        {"off by a note id on another key", clap_note(CLAP_EVENT_NOTE_OFF, 0, 64, 0.0, 1, -1), {}},
        {"off by a key on another channel", clap_note(CLAP_EVENT_NOTE_OFF, 0, 60, 0.0, -1, 3), {}},
        {"choke by note id", clap_note(CLAP_EVENT_NOTE_CHOKE, 0, -1, 0.0, 2, -1), {2}},
        {"choke by channel", clap_note(CLAP_EVENT_NOTE_CHOKE, 0, -1, 0.0, -1, 0), {1}},
        {"off of every note", clap_note(CLAP_EVENT_NOTE_OFF, 0, -1, 0.0, -1, -1), {1, 2}},
    };
    for (const auto& c : cases) {
        play({clap_note(CLAP_EVENT_NOTE_ON, 0, 60, 0.8, 1, 0), clap_note(CLAP_EVENT_NOTE_ON, 0, 64, 0.8, 2, 3)});
        std::vector<std::int32_t> ended;
        for (const clap_event_note& end : play({c.event}).out.of_type<clap_event_note>(CLAP_EVENT_NOTE_END))
            ended.push_back(end.note_id);
        // Runs on until the expected number of ends is in. Where none is expected the loop is
        // skipped, and the second of blocks after it does the checking.
        for (int i = 0; i < deadline_blocks && ended.size() < c.ended.size(); ++i)
            for (const clap_event_note& end : host_.process(block).out.of_type<clap_event_note>(CLAP_EVENT_NOTE_END))
                ended.push_back(end.note_id);
        for (int i = 0; i < 48000 / static_cast<int>(block); ++i) // and nothing more within a second
            for (const clap_event_note& end : host_.process(block).out.of_type<clap_event_note>(CLAP_EVENT_NOTE_END))
                ended.push_back(end.note_id);
        // Releases of different length may finish in either order.
        std::sort(ended.begin(), ended.end());
        EXPECT_EQ(ended, c.ended) << c.what;
        play({clap_note(CLAP_EVENT_NOTE_CHOKE, 0, -1, 0.0, -1, -1)}); // the rest, for the next case
        // One more block, for ends that come a block after the choke and would otherwise run into
        // the next case.
        host_.process(block);
    }
}

TEST_F(ClapNotes, MidiNotesEndWithoutANoteId) {
    ClapEventList events;
    // The low four bits of the status byte are the channel: 0x93 is a note-on and 0x83 a note-off
    // on channel 3. MIDI carries no note id, hence the -1 in the end.
    events.add(clap_midi(0, 0x93, 67, 100).header);
    events.add(clap_midi(50, 0x83, 67, 0).header);
    EXPECT_GT(peak(host_.process(block, events).left), 0.01);
    const std::vector<clap_event_note> ends = wait_for_note_end();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].note_id, -1);
    EXPECT_EQ(ends[0].key, 67);
    EXPECT_EQ(ends[0].channel, 3);
}

// A MIDI note-on of velocity 0 is a note-off; a CLAP one is a note, held until its off.
TEST_F(ClapNotes, VelocityZeroIsARealNote) {
    play({clap_note(CLAP_EVENT_NOTE_ON, 0, 60, 0.0, 1)});
    // 937 blocks, just under five seconds. The status must stay CONTINUE however quiet the note
    // is, because its key is still held.
    for (int i = 0; i < 48000 * 5 / static_cast<int>(block); ++i) {
        const ClapBlock held = host_.process(block);
        ASSERT_EQ(held.out.size(), 0u) << "block " << i;
        ASSERT_EQ(held.status, CLAP_PROCESS_CONTINUE);
    }
    play({clap_note(CLAP_EVENT_NOTE_OFF, 0, 60, 0.0)});
    EXPECT_EQ(wait_for_note_end().size(), 1u);
}

// The MIDI channel setting, loaded with a state, filters CLAP notes as it filters MIDI.
TEST_F(ClapNotes, TheMidiChannelSettingFiltersNotes) {
    // The setting is made in the VST build, and its chunk, behind a CLAP header line, becomes the
    // state loaded here. Channel 2 in the setting counts from 1, so it is channel 1 in CLAP
    // events: the note on channel 0 is dropped and the one on channel 1 sounds.
    TestHost vst;
    ASSERT_TRUE(vst.load(built_plugin_path())) << vst.error();
    vst.dispatch(vst2::effOpen);
    ASSERT_EQ(vst.dispatch(vst2::effVendorSpecific, vst2::kQuenmiraMidiChannelTag, 2), 1);
    void* chunk = nullptr;
    const auto size = vst.dispatch(vst2::effGetChunk, 0, 0, &chunk);
    std::string state = "QuenmiraClapState 1 program=0\n";
    // Copied before the unload below, since the chunk's memory belongs to the plug-in.
    state.append(static_cast<const char*>(chunk), static_cast<std::size_t>(size));
    vst.unload();
    ASSERT_TRUE(host_.load_state({state.begin(), state.end()}));

    ClapBlock unheard = play({clap_note(CLAP_EVENT_NOTE_ON, 0, 60, 1.0, 1, 0)});
    unheard = host_.process(block);
    EXPECT_EQ(peak(unheard.left), 0.0);
    EXPECT_EQ(unheard.out.size(), 0u) << "no voice for the host to end";
    // Shows that the silence above came from the filter and not from a state that mutes
    // everything.
    EXPECT_GT(peak(play({clap_note(CLAP_EVENT_NOTE_ON, 0, 62, 1.0, 2, 1)}).left), 0.01);
}

} // namespace
} // namespace quenmira::test
