// Reading standard MIDI files: running status, meta and sysex events, tempo maps,
// merging of type 1 tracks, and clean errors for damaged files.
#include "midi_file.hpp"
#include "render_error.hpp"
#include "render_test_support.hpp"
#include "tempo_map.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quenmira::render {
namespace {

using namespace test_support;
using namespace ::testing;

// Reduces a parse to tuples of tick, status, data1 and data2 in the parser's own order, so one
// ElementsAre catches an extra, missing or reordered event as well as a wrong byte. A message with
// a single data byte is expected to show data2 as 0.
std::vector<std::tuple<std::uint64_t, int, int, int>> flatten(const MidiFile& midi) {
    std::vector<std::tuple<std::uint64_t, int, int, int>> events;
    for (const auto& m : midi.messages)
        events.emplace_back(m.tick, m.status, m.data1, m.data2);
    return events;
}

// Ticks are running sums of the deltas: 0, then 0x10 gives 16, the text event adds nothing,
// another 0x10 gives 32, the program change stays there, and 5 more gives 37 for the last two
// events. The text event must not clear the remembered 0x90, or the bytes 60, 0 after it would
// have no status to belong to.
TEST(MidiFile, RunningStatusContinuesAcrossMessagesAndMetaEvents) {
    // Note-on with running status, then a text meta event, then more data bytes that
    // still use the note-on status; a program change has a single data byte.
    const Bytes events = {0x00, 0x90, 60,   100,                              // note on
                          0x10, 64,   90,                                     // running status
                          0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c', 0x10, 60, 0, // running status after a meta event
                          0x00, 0xC1, 5,                                      // program change, one data byte
                          0x05, 7,                                            // running program change
                          0x00, 0xE0, 0x00, 0x40};
    const MidiFile midi = parse_midi_file(midi_file(0, 96, {track(events)}));
    // The note-on with velocity 0 arrives as the note-off it means.
    EXPECT_THAT(flatten(midi), ElementsAre(std::tuple(0u, 0x90, 60, 100), std::tuple(16u, 0x90, 64, 90),
                                           std::tuple(32u, 0x80, 60, 0), std::tuple(32u, 0xC1, 5, 0),
                                           std::tuple(37u, 0xC1, 7, 0), std::tuple(37u, 0xE0, 0, 0x40)));
    EXPECT_EQ(midi.timing.ticks_per_quarter, 96);
    EXPECT_EQ(midi.end_tick, 37u);
}

// The sysex, meta and escape events carry their own byte counts, and a wrong skip over one of them
// would shift the notes behind it. All of them have a delta of 0, so the notes fall on 10 and 10 +
// 20 = 30.
TEST(MidiFile, SysexAndMetaEventsAreNotPassedOnButTempoAndMeterAreKept) {
    const Bytes events = concat({{0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7},  // sysex
                                 {0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8}, // 3/4
                                 {0x00, 0xFF, 0x59, 0x02, 0x00, 0x00},  // key signature
                                 tempo(0, 400000),
                                 {0x00, 0xF7, 0x02, 0x01, 0x02}, // escape sequence
                                 note_on(10, 62),
                                 note_off(20, 62)});
    const MidiFile midi = parse_midi_file(midi_file(0, 480, {track(events)}));
    EXPECT_THAT(flatten(midi), ElementsAre(std::tuple(10u, 0x90, 62, 100), std::tuple(30u, 0x80, 62, 0)));
    ASSERT_EQ(midi.tempo_map.size(), 1u);
    EXPECT_EQ(midi.tempo_map[0].microseconds_per_quarter, 400000u);
    ASSERT_EQ(midi.time_signatures.size(), 1u);
    EXPECT_EQ(midi.time_signatures[0].numerator, 3);
    // The file stores the denominator as an exponent of two: the byte 2 means 2^2 = 4.
    EXPECT_EQ(midi.time_signatures[0].denominator, 4);
}

TEST(MidiFile, Type1TracksMergeByTickKeepingTrackOrderOnTies) {
    const Bytes conductor = concat({tempo(0, 500000), tempo(960, 250000)});
    const Bytes melody = concat({note_on(0, 60, 100, 0), note_off(480, 60, 0), note_on(0, 62, 100, 0)});
    // Each track counts its deltas from tick 0, so the last bass note lands on 480 + 600 = 1080.
    // At tick 480 both melody events must precede the bass note-off, since the melody is the
    // earlier track, and the melody's own note-off must stay ahead of its next note-on.
    const Bytes bass = concat({note_on(0, 36, 90, 1), note_off(480, 36, 1), note_on(600, 38, 90, 1)});
    const MidiFile midi = parse_midi_file(midi_file(1, 480, {track(conductor), track(melody), track(bass)}));
    EXPECT_EQ(midi.track_count, 3);
    EXPECT_THAT(flatten(midi), ElementsAre(std::tuple(0u, 0x90, 60, 100), std::tuple(0u, 0x91, 36, 90),
                                           std::tuple(480u, 0x80, 60, 0), std::tuple(480u, 0x90, 62, 100),
                                           std::tuple(480u, 0x81, 36, 0), std::tuple(1080u, 0x91, 38, 90)));
    ASSERT_EQ(midi.tempo_map.size(), 2u);
    EXPECT_EQ(midi.tempo_map[1].tick, 960u);
    // The end is that of the longest track, here the bass, not the melody's 480 or the tempo
    // change at 960.
    EXPECT_EQ(midi.end_tick, 1080u);
}

TEST(MidiFile, TempoChangesPlaceEventsOnTheirFrames) {
    // 120 BPM for two quarters, then 240 BPM; a tempo in the second track counts too.
    const Bytes conductor = tempo(0, 500000);
    // The tempo event's delta adds to the note before it, which puts the change on tick 960 and
    // the notes on 480, 1440 and 1441.
    const Bytes notes = concat({note_on(480, 60), tempo(480, 250000), note_on(480, 62), note_on(1, 64)});
    const MidiFile midi = parse_midi_file(midi_file(1, 480, {track(conductor), track(notes)}));
    const TempoMap map(midi, 48000);
    EXPECT_EQ(map.frame_of_tick(480), 24000);  // 0.5 s
    EXPECT_EQ(map.frame_of_tick(960), 48000);  // 1.0 s
    EXPECT_EQ(map.frame_of_tick(1440), 60000); // + 480 ticks at 0.25 s per quarter
    EXPECT_EQ(map.frame_of_tick(1441), 60025); // 1 tick = 25 frames here
    EXPECT_DOUBLE_EQ(map.position_at_frame(24000).tempo, 120.0);
    EXPECT_DOUBLE_EQ(map.position_at_frame(54000).tempo, 240.0);
    // Frame 54000 is 6000 frames past the tempo change at quarter 2. A quarter now takes 0.25 s or
    // 12000 frames, so the position is 2 + 0.5.
    EXPECT_DOUBLE_EQ(map.position_at_frame(54000).ppq, 2.5);
}

TEST(MidiFile, FramesRoundToTheNearestSample) {
    // 96 ticks per quarter at 120 BPM and 44100 Hz: one tick is 229.6875 frames.
    const MidiFile midi = parse_midi_file(midi_file(0, 96, {track(note_on(1, 60))}));
    const TempoMap map(midi, 44100);
    EXPECT_EQ(map.frame_of_tick(1), 230);
    // Rounding applies to the absolute position. Adding up rounded ticks would give 2 * 230 = 460
    // here, and the error would grow with the length of the song.
    EXPECT_EQ(map.frame_of_tick(2), 459); // 459.375
    EXPECT_EQ(map.frame_of_tick(96), 22050);
}

// A negative high byte of the division, here -25 as 0x100 - 25, selects SMPTE time, with the ticks
// per frame in the low byte. Tempo then has no say: 1500 ticks are 1.5 s, or 72000 frames at 48000
// Hz, whatever the tempo event in the track asks for.
TEST(MidiFile, SmpteDivisionCountsTicksInSeconds) {
    // 25 frames per second, 40 ticks per frame: 1000 ticks per second.
    const int division = (0x100 - 25) << 8 | 40;
    const MidiFile midi =
        parse_midi_file(midi_file(0, division, {track(concat({tempo(0, 250000), note_on(1500, 60)}))}));
    const TempoMap map(midi, 48000);
    EXPECT_EQ(map.frame_of_tick(1500), 72000);
}

// The separate vlq(4 * 480) is the delta of the second time signature, which therefore falls on
// tick 1920, the start of quarter 4. With no tempo event in the file, the map uses the MIDI
// default of 120 BPM.
TEST(MidiFile, TimeSignatureGivesBarStarts) {
    // 4/4 for one bar, then 3/4 from quarter 4.
    const Bytes events = concat(
        {{0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8}, vlq(4 * 480), {0xFF, 0x58, 0x04, 3, 2, 24, 8}, note_on(4 * 480, 60)});
    const MidiFile midi = parse_midi_file(midi_file(0, 480, {track(events)}));
    const TempoMap map(midi, 1000); // 120 BPM: 500 frames per quarter
    EXPECT_DOUBLE_EQ(map.position_at_frame(1500).bar_start_ppq, 0.0);
    // Bars are counted from the latest signature change: 3/4 bars start at quarters 4, 7 and 10,
    // and 3600 / 500 = 7.2 falls in the one from 7.
    EXPECT_DOUBLE_EQ(map.position_at_frame(3600).bar_start_ppq, 7.0); // ppq 7.2 in the second 3/4 bar
    EXPECT_EQ(map.position_at_frame(3600).numerator, 3);
}

// One damaged file: `what` labels the case and becomes part of the test name, `message` is a
// fragment that the error text must contain.
struct BadFile {
    const char* what;
    Bytes bytes;
    const char* message;
};

class BrokenMidiFile : public ::testing::TestWithParam<BadFile> {};

// Only a RenderError counts as a refusal; an exception of another type leaves the body uncaught
// and fails the test.
TEST_P(BrokenMidiFile, IsRefusedWithAClearMessage) {
    try {
        parse_midi_file(GetParam().bytes);
        FAIL() << "accepted " << GetParam().what;
    } catch (const RenderError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
}

// The valid file from which the two truncation cases are cut. Its first 14 bytes are the complete
// MThd header, so keeping just those leaves a file that announces a track and has none.
const Bytes kGood = midi_file(0, 480, {track(concat({note_on(0, 60), note_off(480, 60)}))});

// Most cases break one rule in an otherwise well-formed file, so the expected message shows which
// check fired. The long number has four bytes with the continuation bit set and then a fifth,
// while the format allows four in all; 0xF2 is a system common status, which has no place in a
// track.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenMidiFile,
    ::testing::Values(
        BadFile{"empty", {}, "not a standard MIDI file"},
        BadFile{"RIFF", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a standard MIDI file"},
        BadFile{"cut in the track", Bytes(kGood.begin(), kGood.end() - 6), "truncated MIDI file"},
        BadFile{"missing track", Bytes(kGood.begin(), kGood.begin() + 14), "truncated MIDI file"},
        BadFile{"type 2", midi_file(2, 480, {track({})}), "type 2"},
        BadFile{"zero division", midi_file(0, 0, {track({})}), "time division"},
        BadFile{"data byte first", midi_file(0, 480, {track({0x00, 60, 100})}), "without a status byte"},
        BadFile{"long number", midi_file(0, 480, {track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})}),
                "longer than 4 bytes"},
        BadFile{"zero tempo", midi_file(0, 480, {track(tempo(0, 0))}), "tempo of zero"},
        BadFile{"system common", midi_file(0, 480, {track({0x00, 0xF2, 0x00, 0x00})}), "unexpected status"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, and the names must differ,
        // so "cut in the track" becomes cut_in_the_track. Two labels that differ only in
        // punctuation would collide.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The two tracks and the sysex put cuts inside the header, a chunk header, a delta, a sysex body
// and exactly between the tracks, where the first track is whole but the announced second one is
// absent.
TEST(MidiFile, EveryTruncationOfAFileIsAnErrorNotACrash) {
    const Bytes file = midi_file(
        1, 480,
        {track(tempo(0, 500000)), track(concat({note_on(0, 60), {0x00, 0xF0, 0x02, 1, 0xF7}, note_off(480, 60)}))});
    for (std::size_t size = 0; size < file.size(); ++size) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(parse_midi_file(cut), RenderError) << "cut at " << size;
    }
    // The uncut file has to parse, otherwise the loop above could pass because of a fault in the
    // file itself and not because of the cuts.
    EXPECT_NO_THROW(parse_midi_file(file));
}

// The path has to reach the message, so that a user can tell which file could not be read.
TEST(MidiFile, ReadingAMissingFileNamesIt) {
    try {
        read_midi_file("/nonexistent/song.mid");
        FAIL();
    } catch (const RenderError& error) {
        EXPECT_THAT(error.what(), HasSubstr("/nonexistent/song.mid"));
    }
}

} // namespace
} // namespace quenmira::render
