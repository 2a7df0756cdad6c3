// The CLAP build plays exactly what the VST 2.4 build plays for the same notes,
// settings and noise seed, whatever the rate and however the host cuts blocks.
#include "clap_fixture.hpp"

#include "host/test_host.hpp"
#include "parameters/parameter_catalogue.hpp"

#include <array>
#include <cmath>

namespace quenmira::test {
namespace {

// One line of the score. Entries must be in order of frame, since render_vst walks the score once
// with a cursor that only moves forward.
struct Note {
    std::uint64_t frame;
    std::uint8_t status; // 0x90 or 0x80, channel 1
    std::uint8_t key;
    std::uint8_t velocity;
};

// Two chords over a noise operator and some feedback, with a velocity-1 note.
const std::vector<Note> score{{5, 0x90, 60, 100},    {1000, 0x90, 67, 1},   {2100, 0x90, 72, 127},
                              {2100, 0x90, 48, 64},  {6000, 0x80, 60, 0},   {6500, 0x80, 67, 0},
                              {9000, 0x80, 72, 0},   {9001, 0x80, 48, 0},   {9500, 0x90, 60, 90},
                              {12000, 0x80, 60, 0}};
// The last note-off is at 12000, which leaves 8000 frames to compare the release. 20000 is not a
// multiple of 64, so the VST render also ends on a short block.
constexpr std::uint64_t total_frames = 20000;
constexpr std::uint64_t seed = 0x0123456789ABCDEFull;

std::size_t wave_index() { return *operator_parameter_index(0, OperatorRow::WaveType); }
std::size_t feedback_index() { return *operator_parameter_index(1, OperatorRow::Feedback); }
// A float on purpose: the VST call takes it as it is, and widening it to double for the CLAP event
// is exact. Writing 0.3 as a double there would give the two builds slightly different numbers.
constexpr float feedback_sync = 0.3f;

// Renders the reference in blocks of 64 frames whatever the case under test, so a CLAP case with
// another block size also shows that the cutting of blocks has no effect. The seed is set after
// the plug-in is switched on, as the CLAP side sets it after activate.
StereoBlock render_vst(double rate) {
    TestHost host;
    EXPECT_TRUE(host.load(built_plugin_path())) << host.error();
    host.dispatch(vst2::effOpen);
    host.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    host.dispatch(vst2::effMainsChanged, 0, 1);
    host.dispatch(vst2::effVendorSpecific, vst2::kQuenmiraNoiseSeedTag, static_cast<vst2::intptr>(seed));
    // The VST build takes a position from 0 to 1, so position_sync converts step 1 to one. The
    // CLAP build is given the step number itself.
    host.set_parameter(static_cast<vst2::int32>(wave_index()),
                       static_cast<float>(position_sync(row_value(wave_index()).mapping, 1)));
    host.set_parameter(static_cast<vst2::int32>(feedback_index()), feedback_sync);
    constexpr std::uint64_t block = 64;
    StereoBlock all;
    std::size_t next = 0;
    for (std::uint64_t start = 0; start < total_frames; start += block) {
        std::vector<MidiMessage> messages;
        // Takes the notes that fall in this block and makes their frames relative to its start.
        // The note at 1000 belongs to the block starting at 960 and gets offset 40. Notes on the
        // same frame, as at 2100, keep their score order.
        for (; next < score.size() && score[next].frame < start + block; ++next)
            messages.push_back({score[next].status, score[next].key, score[next].velocity,
                                static_cast<vst2::int32>(score[next].frame - start)});
        if (!messages.empty())
            host.send_midi(messages);
        // The last block starts at 19968 and has only 32 frames left.
        const StereoBlock out = host.process(static_cast<vst2::int32>(std::min(block, total_frames - start)));
        all.left.insert(all.left.end(), out.left.begin(), out.left.end());
        all.right.insert(all.right.end(), out.right.begin(), out.right.end());
    }
    host.unload();
    return all;
}

// The minimum and maximum are what the host promises in activate; block is the size it then really
// uses, which must lie between them.
struct ParityCase {
    double rate;
    std::uint32_t min_frames, max_frames, block;
};

class ClapParity : public ClapPluginTest, public ::testing::WithParamInterface<ParityCase> {};

TEST_P(ClapParity, RendersBitIdenticallyToVst2) {
    const ParityCase c = GetParam();
    ASSERT_TRUE(host_.activate(c.rate, c.min_frames, c.max_frames));
    set_noise_seed(seed);
    TimedEvents events;
    events.add(0, clap_param_value(0, static_cast<clap_id>(wave_index()), 1.0)); // step 1: noise
    events.add(0, clap_param_value(0, static_cast<clap_id>(feedback_index()), static_cast<double>(feedback_sync)));
    // The note's start frame serves as its id. Key 60 plays twice, so its off at 6000 carries id 5
    // and its off at 12000 carries 9500. Keys 72 and 48 start together and share id 2100, so only
    // the key tells them apart.
    std::array<std::int32_t, 128> note_ids{}; // an off carries its note-on's id, as hosts send it
    for (const Note& note : score) {
        const bool on = note.status == 0x90;
        if (on)
            note_ids[note.key] = static_cast<std::int32_t>(note.frame);
        // CLAP velocities run from 0 to 1. The plug-in must get from 1/127, about 0.0079, to the
        // same loudness as MIDI velocity 1, or the outputs differ.
        events.add(note.frame, clap_note(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, 0, note.key,
                                         on ? note.velocity / 127.0 : 0.0, note_ids[note.key]));
    }
    const Rendered clap = render_clap(host_, total_frames, c.block, events);
    const StereoBlock vst = render_vst(c.rate);
    ASSERT_EQ(clap.left.size(), vst.left.size());
    double energy = 0.0;
    for (std::size_t i = 0; i < vst.left.size(); ++i) {
        // Exact equality with no tolerance. The assertion stops at the first differing frame,
        // which is the useful one, instead of reporting thousands after it.
        ASSERT_EQ(clap.left[i], vst.left[i]) << "left, frame " << i;
        ASSERT_EQ(clap.right[i], vst.right[i]) << "right, frame " << i;
        energy += static_cast<double>(vst.left[i]) * vst.left[i];
    }
    // Two silent renders would also be equal, so this rules out a pass where neither build played.
    EXPECT_GT(energy, 1.0) << "the score must sound";
}

// The cases cover a block size that is no multiple of a power of two (37), single frames under a
// large maximum, and hosts whose minimum equals their maximum.
INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, ClapParity,
                         ::testing::Values(ParityCase{44100, 1, 37, 37}, ParityCase{48000, 1, 512, 512},
                                           ParityCase{96000, 1, 4096, 1}, ParityCase{44100, 16, 16, 16},
                                           ParityCase{96000, 100, 100, 100}));

} // namespace
} // namespace quenmira::test
