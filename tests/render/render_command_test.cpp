// quenmira-render as a user runs it: events land on the frames the tempo map gives
// them for any block size, the host reports the transport, tails end where the sound
// does, presets travel through .fxp/.fxb files, and every failure leaves no output.
#include "file_io.hpp"
#include "preset_bank/chunk_header.hpp"
#include "preset_file.hpp"
#include "render_test_support.hpp"
#include "vst2/aeffect.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <thread>

namespace quenmira::render {
namespace {

using namespace test_support;
using namespace ::testing;

constexpr int kRate = 8000; // 4000 frames per quarter at 120 BPM

// Two tracks: a conductor with 120 BPM, 240 BPM from tick 960; notes on several ticks.
Bytes timing_piece() {
    // The first argument of each helper is a delta time in ticks since the event before it in the
    // same track. The tempo is in microseconds per quarter note, so 500000 is 120 BPM and 250000
    // is 240 BPM.
    const Bytes conductor = concat({tempo(0, 500000), tempo(960, 250000)});
    // The delta times add up to ticks 0, 48, 480, 960, 961 and 1200. The note-on at tick 961 comes
    // one tick after the tempo change, where a position reckoned with the old tempo would be off
    // by four frames.
    const Bytes lead = concat({note_on(0, 60, 127), note_off(48, 60), note_on(432, 62), note_off(480, 62),
                               note_on(1, 64), note_off(239, 64)});
    // The bass shares tick 0 and tick 1200 with the lead, which tests the order of simultaneous
    // events from different tracks. It plays on the second channel, hence the statuses 0x91 and
    // 0x81.
    const Bytes bass = concat({note_on(0, 36, 80, 1), note_off(1200, 36, 1)});
    return midi_file(1, 480, {track(conductor), track(lead), track(bass)});
}

// The frame counts from the start of the render and not from the start of a block, so one table
// serves for every block size. The status includes the channel in its low four bits.
struct ExpectedEvent {
    std::int64_t frame;
    int status;
    int key;
};

// Ticks 0, 48, 480 and 960 at 120 BPM (8.333 frames per tick); 961 and 1200 at
// 240 BPM after frame 8000 (4.1667 frames per tick), rounded to the nearest frame.
// Events on one frame keep their track order.
const std::vector<ExpectedEvent> kTimingEvents = {{0, 0x90, 60},    {0, 0x91, 36},    {400, 0x80, 60},
                                                  {4000, 0x90, 62}, {8000, 0x80, 62}, {8004, 0x90, 64},
                                                  {9000, 0x80, 64}, {9000, 0x81, 36}};

// One loud note of 0.5 s at 120 BPM: 22050 frames at 44.1 kHz.
Bytes half_second_note() { return midi_file(0, 480, {track(concat({note_on(0, 70, 127), note_off(480, 70)}))}); }

// GoogleTest builds a new fixture object for each test, so each has its own empty folder, and the
// instrument's log in it cannot hold lines from another test.
class RenderCommand : public ::testing::Test {
protected:
    std::filesystem::path write_midi(const Bytes& bytes, const std::string& name = "in.mid") {
        write_file(folder / name, bytes);
        return folder / name;
    }
    // The test instrument takes its settings from the environment, since it is loaded by another
    // process: where to write its log, and a mode that makes it misbehave or answer differently.
    // The empty mode is its ordinary behaviour.
    std::map<std::string, std::string> instrument_env(const std::string& mode = "") const {
        return {{"QUENMIRA_TEST_INSTRUMENT_LOG", log.string()}, {"QUENMIRA_TEST_INSTRUMENT_MODE", mode}};
    }
    CommandResult render_with_instrument(std::vector<std::string> arguments, const std::string& mode = "") {
        arguments.insert(arguments.begin(), {"--plugin", kTestInstrument.string()});
        return run_render(arguments, instrument_env(mode));
    }

    // The folder has to be declared before the two paths below, because members are initialized in
    // the order of declaration and both paths are built from it.
    TemporaryFolder folder;
    // The log lies in the same folder as the outputs, so tests that compare folder listings have
    // to leave its name out.
    std::filesystem::path log = folder / "instrument.log";
    std::filesystem::path wav = folder / "out.wav";
};

TEST_F(RenderCommand, EventsArriveOnTheirFramesForEveryBlockSize) {
    const auto midi = write_midi(timing_piece());
    // The sizes put the same event at different places in a block. Frame 4000 opens a block of
    // 500, but with blocks of 7 it is frame 3 of block 571, which starts at 3997.
    for (const int block : {1, 7, 64, 500, 4096}) {
        SCOPED_TRACE("block " + std::to_string(block));
        const auto result =
            render_with_instrument({midi.string(), "-o", wav.string(), "--rate", std::to_string(kRate), "--block",
                                    std::to_string(block), "--tail", "0.1", "--quiet"});
        ASSERT_EQ(result.exit_code, 0) << result.err;

        std::vector<ExpectedEvent> received;
        for (const auto& line : read_log(log)) {
            if (line[0] != "event")
                continue;
            const long long index = std::stoll(line[1]), start = std::stoll(line[2]), delta = std::stoll(line[3]);
            // An event line holds the block's index, its first frame, the offset in it, the status
            // and the key. Blocks before an event must have had the full size, or the start would
            // not be a multiple of it.
            EXPECT_EQ(start, index * block);
            // An event outside its block would break the plug-in interface even if the sum of
            // start and offset came out right, so the offset is checked on its own.
            EXPECT_GE(delta, 0);
            EXPECT_LT(delta, block);
            received.push_back({start + delta, std::stoi(line[4]), std::stoi(line[5])});
        }
        // Fatal, because the loop indexes both lists. The count also requires that the log holds
        // this run alone and not the runs with other block sizes.
        ASSERT_EQ(received.size(), kTimingEvents.size());
        for (std::size_t i = 0; i < received.size(); ++i) {
            EXPECT_EQ(received[i].frame, kTimingEvents[i].frame) << "event " << i;
            EXPECT_EQ(received[i].status, kTimingEvents[i].status) << "event " << i;
            EXPECT_EQ(received[i].key, kTimingEvents[i].key) << "event " << i;
        }
        // The instrument's level changes on the note-on's own frame, not at a block boundary.
        const Wav out = read_wav(wav);
        // The last event is on frame 9000, and the tail of 0.1 s adds 800 frames at 8000 Hz.
        EXPECT_EQ(out.frames, 9000 + 800);
        // The left sample of frame n is at index 2 * n. On frame 3999 the level still follows the
        // bass at velocity 80, which is 0.315; on frame 4000 it jumps to the 0.394 of the new note
        // at velocity 100.
        EXPECT_FLOAT_EQ(out.samples[2 * 3999], 0.5f * 80 / 127);
        EXPECT_FLOAT_EQ(out.samples[2 * 4000], 0.5f * 100 / 127);
    }
}

TEST_F(RenderCommand, TransportFollowsTheTempoMap) {
    const auto midi = write_midi(timing_piece());
    // Blocks of 250 frames put the tempo change at frame 8000 exactly on a block boundary (block
    // 32), so one tempo holds for the whole of each block and the expected values need no case for
    // a change inside one.
    const auto result = render_with_instrument(
        {midi.string(), "-o", wav.string(), "--rate", std::to_string(kRate), "--block", "250", "--tail", "1", "-q"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    int blocks = 0;
    for (const auto& line : read_log(log)) {
        if (line[0] != "block")
            continue;
        ++blocks;
        const double start = std::stod(line[2]);
        const bool fast = start >= 8000;
        SCOPED_TRACE("block at " + line[2]);
        EXPECT_EQ(std::stod(line[4]), start);                                                   // samplePos
        // At 120 BPM a quarter note takes 4000 frames, so frame 8000 is quarter 2; from there it
        // takes 2000. Frame 9000 is therefore at 2 + 1000 / 2000 = 2.5. Reckoning with the current
        // tempo from frame 0 would give 4.5.
        EXPECT_NEAR(std::stod(line[5]), fast ? 2 + (start - 8000) / 2000 : start / 4000, 1e-9); // ppqPos
        EXPECT_EQ(std::stod(line[6]), fast ? 240.0 : 120.0);                                    // tempo
        // A bar holds four quarters, so a block at quarter 6.375 belongs to the bar that starts at
        // 4. The small addition keeps a position of 3.9999999999, which is meant to be 4, from
        // being rounded down to the bar before.
        EXPECT_EQ(std::stod(line[7]), 4 * std::floor(std::stod(line[5]) / 4 + 1e-9));           // bar start in 4/4
        // The flags are a bit set. Three bits are required and others may be set as well, so the
        // value is not compared as a whole.
        const int flags = std::stoi(line[10]);
        EXPECT_TRUE(flags & vst2::kVstTransportPlaying);
        EXPECT_TRUE(flags & vst2::kVstTempoValid);
        EXPECT_TRUE(flags & vst2::kVstPpqPosValid);
        EXPECT_EQ(std::stod(line[11]), kRate);
    }
    // 17000 frames in blocks of 250 make 68. The count also keeps the test from passing on a log
    // without block lines.
    EXPECT_EQ(blocks, (9000 + 8000) / 250);
}

TEST_F(RenderCommand, HostStartsAndStopsThePluginInTheUsualOrder) {
    const auto midi = write_midi(timing_piece());
    // The rate and the block size both differ from those in the other tests here, so the values
    // found in the log must have come from these options.
    ASSERT_EQ(render_with_instrument({midi.string(), "-o", wav.string(), "--rate", "48000", "--block", "333", "-q"})
                  .exit_code,
              0);
    std::vector<std::string> calls;
    std::map<std::string, std::string> answers;
    for (const auto& line : read_log(log)) {
        if (line[0] == "dispatch") {
            std::string call = line[1];
            // The sample rate arrives in the call's floating-point argument, which is field 4 of
            // the log line; the calls below carry a whole number in field 3.
            if (line[1] == "10")
                call += " " + line[4]; // sample rate
            if (line[1] == "11" || line[1] == "12")
                call += " " + line[3]; // block size, on/off
            calls.push_back(call);
        } else if (line[0] != "event" && line[0] != "block") {
            // What remains are the host's replies. A line of two fields is stored under its first
            // word, as "version"; a longer one under its first two, so that "cando sizeWindow" and
            // "cando sendVstEvents" do not overwrite each other. The last field is the answer.
            answers[line[0] + (line.size() > 2 ? " " + line[1] : "")] = line.back();
        }
    }
    // ElementsAre allows no further calls and no other order: the rate and block size are set
    // before processing is switched on with "12 1", and it is switched off before the last call.
    EXPECT_THAT(calls, ElementsAre("0", "10 48000", "11 333", "12 1", "71", "72", "12 0", "1"));
    EXPECT_EQ(answers["version"], "2400");
    EXPECT_EQ(answers["cando sendVstEvents"], "1");
    EXPECT_EQ(answers["cando sendVstTimeInfo"], "1");
    // The host distinguishes a capability it knows and lacks, -1, from one it has not heard of, 0.
    EXPECT_EQ(answers["cando sizeWindow"], "-1");
    EXPECT_EQ(answers["cando noSuchCapability"], "0");
    EXPECT_EQ(answers["hostrate"], "48000");
    EXPECT_EQ(answers["hostblock"], "333");
}

// The level the instrument plays n frames after its note-off, as the WAV holds it.
float released_level(int n) {
    // The literal is a float widened to double, so it has the float's rounding: about 0.99900001
    // and not 0.999. Over thousands of multiplications that difference would show in the exact
    // comparisons below.
    const double decay = 0.999f; // the instrument's default Decay parameter
    double level = 0.5;
    // The loop runs n + 1 times because the first frame after the note-off has already decayed
    // once: released_level(0) is 0.5 * 0.999 = 0.4995.
    for (int i = 0; i <= n; ++i)
        level *= decay;
    // Rounded to float once, at the end; rounding at each step would drift away from the level in
    // the file.
    return static_cast<float>(level);
}

TEST_F(RenderCommand, AutomaticTailEndsHalfASecondAfterTheSoundFallsBelowMinus120dB) {
    // One note from frame 800 to 4800 at 8 kHz, velocity 127: level 0.5, then x0.999 per frame.
    const auto midi = write_midi(midi_file(0, 480, {track(concat({note_on(96, 70, 127), note_off(480, 70)}))}));
    const auto result = render_with_instrument({midi.string(), "-o", wav.string(), "--rate", "8000"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    int quiet_from = 0;
    // 1e-6 is -120 dB. From 0.5 the level gets there after about 13,115 frames, some 1.6 s. The
    // rounded float is tested because that is what the file holds.
    while (static_cast<double>(released_level(quiet_from)) >= 1e-6)
        ++quiet_from;
    const Wav out = read_wav(wav);
    // The note ends at frame 4800 and the last 4000 frames are half a second at 8000 Hz. With
    // about 13,115 frames of decay between them the file has about 21,915.
    EXPECT_EQ(out.frames, 4800 + quiet_from + 4000);
    // Tick 96 is frame 800 at 8.333 frames per tick, so frame 799 is the last silent one.
    EXPECT_EQ(out.samples[2 * 799], 0.0f);
    EXPECT_EQ(out.samples[2 * 800], 0.5f);
    // The instrument plays the right channel inverted, so swapped channels, or one channel written
    // twice, would be noticed here.
    EXPECT_EQ(out.samples[2 * 800 + 1], -0.5f);
    EXPECT_EQ(out.samples[2 * (4800 + 10)], released_level(10));
    // A level of 0.5 is 20 * log10(0.5) = -6.02 dB, printed as -6.0. The RMS level and the speed
    // are left open, but the number of decimals is not.
    EXPECT_THAT(result.out, ContainsRegex("out\\.wav: [0-9]+\\.[0-9]{2} s, 8000 Hz stereo f32, peak -6\\.0 dBFS, "
                                          "RMS -[0-9]+\\.[0-9] dBFS, [0-9.]+x real time\n$"));
}

TEST_F(RenderCommand, FixedTailAndLatencyCompensation) {
    const auto midi = write_midi(midi_file(0, 480, {track(concat({note_on(96, 70, 127), note_off(480, 70)}))}));
    // The same expectations hold for both modes: when the instrument reports latency, its delayed
    // output must be moved back so that the note still starts on frame 800, and the length must
    // not change.
    for (const std::string mode : {"", "latency"}) {
        SCOPED_TRACE("mode '" + mode + "'");
        const auto result = render_with_instrument(
            {midi.string(), "-o", wav.string(), "--rate", "8000", "--tail", "0.25", "--block", "64", "-q"}, mode);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        // With -q even a successful render prints nothing to standard output.
        EXPECT_TRUE(result.out.empty());
        const Wav out = read_wav(wav);
        // 0.25 s at 8000 Hz is 2000 frames, counted from the note-off at frame 4800 and not from
        // the end of the sound.
        EXPECT_EQ(out.frames, 4800 + 2000);
        EXPECT_EQ(out.samples[2 * 799], 0.0f);
        EXPECT_EQ(out.samples[2 * 800], 0.5f);
    }
}

TEST_F(RenderCommand, SampleFormats) {
    const auto midi = write_midi(half_second_note());
    // The formats are compared through the same path, so the names are tied to the subtypes that
    // libsndfile reads back from the finished file.
    for (const auto& [name, subtype] : std::vector<std::pair<std::string, int>>{
             {"f32", SF_FORMAT_FLOAT}, {"s16", SF_FORMAT_PCM_16}, {"s24", SF_FORMAT_PCM_24}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(render_with_instrument({midi.string(), "-o", wav.string(), "--format", name, "--tail", "0", "-q"})
                      .exit_code,
                  0);
        const Wav out = read_wav(wav);
        EXPECT_EQ(out.format, SF_FORMAT_WAV | subtype);
        EXPECT_EQ(out.rate, 44100);
        EXPECT_EQ(out.frames, 22050);
        // Index 100 is the left sample of frame 50, well inside the note. The tolerance is for the
        // integer formats: one step of s16 is about 0.00003, so 0.0001 allows a rounding error but
        // not a wrong scale.
        EXPECT_NEAR(out.samples[100], 0.5f, 1e-4f);
    }
}

TEST_F(RenderCommand, AmsynthRendersTheExpectedLengthWithSound) {
    // A chord for one second at 120 BPM, then a fixed tail: amsynth's envelopes are its own.
    const auto midi = write_midi(midi_file(0, 480,
                                           {track(concat({note_on(0, 60), note_on(0, 64), note_on(0, 67),
                                                          note_off(960, 60), note_off(0, 64), note_off(0, 67)}))}));
    // Blocks of 100 frames against a length of 88200. The frame count can be exact even for a
    // foreign plug-in because a fixed tail does not depend on its sound.
    const auto fixed = run_render(
        {midi.string(), "-o", wav.string(), "--plugin", kAmsynth.string(), "--tail", "1", "--block", "100", "-q"});
    ASSERT_EQ(fixed.exit_code, 0) << fixed.err;
    Wav out = read_wav(wav);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.frames, 2 * 44100);
    float peak = 0.0f;
    // Only the first second is searched, while the chord is held, so sound that appears in the
    // tail alone does not count.
    for (std::int64_t i = 0; i < 44100 * 2; ++i)
        peak = std::max(peak, std::fabs(out.samples[std::size_t(i)]));
    EXPECT_GT(peak, 0.05f);

    const auto automatic = run_render({midi.string(), "-o", wav.string(), "--plugin", kAmsynth.string()});
    ASSERT_EQ(automatic.exit_code, 0) << automatic.err;
    out = read_wav(wav);
    // The end of the sound depends on amsynth, so there are only bounds: at least the half second
    // of quiet after the notes, and at most a tail of 30 s.
    EXPECT_GE(out.frames, 44100 + 22050);
    EXPECT_LE(out.frames, 44100 + 30 * 44100);
    // A silent render would have a level of minus infinity in its summary.
    EXPECT_THAT(automatic.out, Not(HasSubstr("-inf")));
}

TEST_F(RenderCommand, StateOptionsApplyInCommandLineOrder) {
    const auto preset = folder / "gain.fxp";
    // This run needs neither a MIDI file nor -o: saving a preset is work enough.
    ASSERT_EQ(render_with_instrument({"--set", "Gain=0.8", "--save-preset", preset.string()}).exit_code, 0);

    const auto list = [&](std::vector<std::string> arguments) {
        arguments.push_back("--list-params");
        const auto result = render_with_instrument(arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return result.out;
    };
    // In this pair the same two options change places. The preset holds 0.8, so it wins when it
    // comes last, and the typed 0.2 wins in the next line. A renderer that applied presets first
    // in any case would fail here.
    EXPECT_THAT(list({"--set-value", "0=0.2", "--preset", preset.string()}), ContainsRegex("Gain +0\\.800000"));
    EXPECT_THAT(list({"--preset", preset.string(), "--set-value", "0=0.2"}), ContainsRegex("Gain +0\\.200000"));
    // Names are matched without regard to case, as "gain" shows, and several --set options add up.
    EXPECT_THAT(list({"--set", "gain=0.3", "--set", "Mode=Hard"}),
                AllOf(ContainsRegex("Gain +0\\.300000"), ContainsRegex("Mode +Hard")));
    // Each program keeps its own values: program 2 has Spare 0.5.
    EXPECT_THAT(list({"--program", "2", "--set-value", "Gain=0.1"}),
                AllOf(ContainsRegex("Spare +0\\.500000"), ContainsRegex("Gain +0\\.100000")));
}

// Saves, loads into a fresh plug-in, saves again: the state read back must be the same.
TEST_F(RenderCommand, SavedPresetsAndBanksLoadBackToTheSameState) {
    struct Case {
        const char* what;
        std::string plugin;
        std::string mode;
        std::vector<std::string> setup;
        // The form in which the files are expected to be saved. It depends on the plug-in: one
        // that offers chunks is saved as a chunk, one that does not as a list of parameter values.
        bool chunk_form;
    };
    // Both forms are covered with the test instrument, whose mode switches chunks on, and then
    // with two real plug-ins that use chunks. Each setup moves away from program 0 and the
    // defaults, so that a load without effect would be noticed.
    const std::vector<Case> cases = {
        {"parameters",
         kTestInstrument,
         "",
         {"--program", "1", "--set", "Gain=0.125", "--program-name", "Soft keys"},
         false},
        {"chunks",
         kTestInstrument,
         "chunks",
         {"--program", "3", "--set", "Decay=0.5", "--program-name", "Pluck"},
         true},
        {"amsynth", kAmsynth, "", {"--program", "3", "--set-value", "0=0.25"}, true},
        {"quenmira",
         kQuenmira,
         "",
         {"--program", "5", "--set", "Op. 2 volume=0.5", "--set", "LFO 1 shape=square", "--program-name", "Test"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto env = instrument_env(c.mode);
        const auto run = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.begin(), {"--plugin", c.plugin});
            const auto result = run_render(arguments, env);
            EXPECT_EQ(result.exit_code, 0) << result.err;
        };
        // The case is constant, so its setup is copied before the save options are added. They
        // come last, so that they save the state the setup has made.
        std::vector<std::string> save = c.setup;
        save.insert(save.end(),
                    {"--save-preset", (folder / "a.fxp").string(), "--save-bank", (folder / "a.fxb").string()});
        run(save);
        // Each step is a process of its own, so nothing but the file can carry the state from one
        // to the next.
        run({"--preset", (folder / "a.fxp").string(), "--save-preset", (folder / "b.fxp").string()});
        run({"--bank", (folder / "a.fxb").string(), "--save-bank", (folder / "b.fxb").string()});

        const ProgramFile first = decode_program_file(read_bytes(folder / "a.fxp"));
        const ProgramFile second = decode_program_file(read_bytes(folder / "b.fxp"));
        EXPECT_EQ(first.chunk_form, c.chunk_form);
        // Chunk and parameters are both compared, whichever form the file has, so the checks need
        // no branch for the form.
        EXPECT_EQ(second.chunk, first.chunk);
        EXPECT_EQ(second.parameters, first.parameters);
        const BankFile first_bank = decode_bank_file(read_bytes(folder / "a.fxb"));
        const BankFile second_bank = decode_bank_file(read_bytes(folder / "b.fxb"));
        EXPECT_EQ(first_bank.chunk_form, c.chunk_form);
        EXPECT_EQ(second_bank.chunk, first_bank.chunk);
        // A list of parameter values records the current program in the bank's header, and this
        // case selected program 1. For chunk banks the test leaves it open.
        if (!c.chunk_form) {
            EXPECT_EQ(second_bank.current_program, 1);
        }
        // Fatal, because the loop takes its count from the first bank and indexes the second with
        // it.
        ASSERT_EQ(second_bank.programs.size(), first_bank.programs.size());
        for (std::size_t p = 0; p < first_bank.programs.size(); ++p) {
            EXPECT_EQ(second_bank.programs[p].name, first_bank.programs[p].name);
            EXPECT_EQ(second_bank.programs[p].parameters, first_bank.programs[p].parameters);
        }
        if (c.plugin == kTestInstrument) {
            // Our instrument keeps program names, so the files are identical byte for byte
            // (but for the current program of a chunk bank, which is up to the plug-in).
            EXPECT_EQ(read_bytes(folder / "b.fxp"), read_bytes(folder / "a.fxp"));
            if (!c.chunk_form) {
                EXPECT_EQ(read_bytes(folder / "b.fxb"), read_bytes(folder / "a.fxb"));
            }
            EXPECT_EQ(first.name, c.chunk_form ? "Pluck" : "Soft keys");
        }
    }
}

TEST_F(RenderCommand, PresetsOfAnotherPluginNeedForce) {
    ProgramFile foreign;
    foreign.fx_id = 0x616D7379; // amsynth's
    // The file has the instrument's own number of parameters, so the plug-in ID is the one thing
    // that speaks against it, and with --force the values can be applied as they are.
    foreign.num_params = 4;
    foreign.parameters = {0.75f, 0.9f, 1.0f, 0.0f};
    write_file(folder / "foreign.fxp", encode_program_file(foreign));
    const auto refused = render_with_instrument({"--preset", (folder / "foreign.fxp").string(), "--list-params"});
    EXPECT_NE(refused.exit_code, 0);
    // The ID is printed as the four characters its bytes stand for, from the highest down: 0x61
    // 'a', 0x6D 'm', 0x73 's', 0x79 'y'.
    EXPECT_THAT(refused.err, HasSubstr("belongs to another plug-in (fxID 'amsy'"));
    EXPECT_THAT(refused.err, HasSubstr("--force"));
    const auto forced =
        render_with_instrument({"--preset", (folder / "foreign.fxp").string(), "--force", "--list-params"});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    // 0.75 is the first value of the foreign file, so --force has not merely silenced the error
    // but loaded the preset.
    EXPECT_THAT(forced.out, HasSubstr("0.750000"));
}

TEST_F(RenderCommand, InterruptedRenderRemovesItsUnfinishedOutput) {
    // An hour-long note in one-frame blocks: far from done when the signal comes.
    const auto midi = write_midi(midi_file(0, 480, {track(concat({note_on(0, 60), note_off(3600u * 2 * 480, 60)}))}));
    // Taken after the MIDI file is written, so that one more entry can only be something the
    // render has made.
    const auto before = folder.entries();
    // Interrupted once the temporary output exists, that is while rendering.
    const auto rendering = [&] { return folder.entries().size() > before.size(); };
    // The empty environment matters: given a log path the instrument would create its log in this
    // folder, and that extra entry would send the signal before the temporary output exists.
    const auto result = run_render(
        {midi.string(), "-o", wav.string(), "--plugin", kTestInstrument.string(), "--block", "1"}, {}, rendering);
    // 128 plus the signal number is the shell's way of reporting a program ended by a signal, here
    // 130.
    EXPECT_EQ(result.exit_code, 128 + SIGINT) << result.err;
    EXPECT_EQ(result.err, "quenmira-render: interrupted\n");
    EXPECT_THAT(folder.entries(), UnorderedElementsAreArray(before));
}

// One tempo of 16.8 s per quarter at one tick per quarter, then `events` note-ons,
// each after the largest delta time a MIDI file can hold (2^28 - 1 ticks).
Bytes endless_piece(int events) {
    // 0xFFFFFF microseconds, about 16.8 s, is the slowest tempo that the three bytes of a tempo
    // event can hold. At one tick per quarter note, each note-on then adds about 4.5 thousand
    // million seconds.
    Bytes body = tempo(0, 0xFFFFFF);
    for (int i = 0; i < events; ++i)
        body = concat({body, note_on(0x0FFFFFFF, 60)});
    return midi_file(0, 1, {track(body)});
}

TEST_F(RenderCommand, ARenderLongerThanMaxLengthIsRefusedBeforeItStarts) {
    // The 33-byte file of the report: 77 h 40 min at 120 BPM, 98.7 GB as f32 stereo.
    const auto huge = write_midi(midi_file(0, 480, {track(note_on(0x0FFFFFFF, 60))}), "huge.mid");
    // 1920 ticks are four quarter notes, or 2 s at 120 BPM.
    const auto two_seconds = write_midi(midi_file(0, 480, {track(concat({note_on(0, 60), note_off(1920, 60)}))}));
    // 6000 events last about 2.7e13 s. At 384000 Hz that is about 1.04e19 frames, more than the
    // 9.22e18 a signed 64-bit number can hold; at 44100 Hz the count would still fit, which is why
    // this case asks for the high rate.
    const auto uncountable = write_midi(endless_piece(6000), "endless.mid");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // In the first case the notes end after 77:40:20, and the longest automatic tail, 30 s, is
    // added because its real length is unknown beforehand. In the second, 3 s of s16 stereo are 3
    // * 44100 * 4 = 529,200 bytes, and the limit of 2.5 s is printed without its fraction. The
    // third limit, 1e9 s, is 277777:46:40.
    const Case cases[] = {
        {{huge.string()},
         "'" + huge.string() +
             "' asks for 77:40:50 of audio (98.7 GB as a stereo f32 WAV file); "
             "--max-length allows 2:00:00\n"},
        {{two_seconds.string(), "--tail", "1", "--max-length", "2.5", "--format", "s16"},
         "asks for 0:00:03 of audio (529.2 kB as a stereo s16 WAV file); --max-length allows 0:00:02\n"},
        {{uncountable.string(), "--rate", "384000", "--max-length", "1e9"},
         "asks for more audio than can be counted; --max-length allows 277777:46:40\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        auto before = folder.entries();
        // The log does not exist before the first case but does before the others, so it is taken
        // out of both listings.
        std::erase(before, log.filename().string());
        std::vector<std::string> arguments = c.arguments;
        // A preset is asked for as well, so that a check made after the state options were carried
        // out would leave a.fxp behind.
        arguments.insert(arguments.end(), {"-o", wav.string(), "--save-preset", (folder / "a.fxp").string()});
        const auto result = render_with_instrument(arguments);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_THAT(result.err, EndsWith(c.message));
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        auto after = folder.entries();
        std::erase(after, log.filename().string());
        EXPECT_THAT(after, UnorderedElementsAreArray(before)) << "nothing is written, not even the preset";
        // The log may hold calls, since the plug-in can be loaded before the length is checked,
        // but no audio may have been processed.
        for (const auto& line : read_log(log))
            EXPECT_NE(line[0], "block") << "nothing is rendered";
    }
    // The limit itself is allowed: 2 s of note and 1 s of tail are exactly the 3 s given.
    const auto accepted =
        render_with_instrument({two_seconds.string(), "--tail", "1", "--max-length", "3", "-o", wav.string(), "-q"});
    ASSERT_EQ(accepted.exit_code, 0) << accepted.err;
    EXPECT_EQ(read_wav(wav).frames, 3 * 44100);
}

TEST_F(RenderCommand, ARenderTheDiskCannotHoldIsRefusedBeforeItStarts) {
    // 73 of the longest delta times at the slowest tempo: 10,400 years, 116 PB.
    const auto midi = write_midi(endless_piece(73));
    // The limit of 1e12 s is above the 3.3e11 s of the piece, so the length check lets it through
    // and the free space has to stop it. At 44100 Hz and 8 bytes a frame it comes to 116 PB.
    const auto result = render_with_instrument(
        {midi.string(), "--max-length", "1e12", "-o", wav.string(), "--save-preset", (folder / "a.fxp").string()});
    EXPECT_EQ(result.exit_code, 1);
    // The amount of free space depends on the machine and is matched only by its form.
    EXPECT_THAT(result.err, MatchesRegex("quenmira-render: not enough free space for '.*out\\.wav': it may take "
                                         "116\\.0 PB, and .* has [0-9.]+ [kMGT]?B free\n"));
    EXPECT_FALSE(std::filesystem::exists(wav));
    EXPECT_THAT(folder.entries(), UnorderedElementsAre("in.mid", log.filename().string()));
    for (const auto& line : read_log(log))
        EXPECT_NE(line[0], "block") << "nothing is rendered";
}

// Reads everything written into a FIFO, on its own thread, as a pipe's reader would.
class FifoReader {
public:
    // The thread is needed because opening a FIFO for reading waits until somebody opens it for
    // writing. Done on the test's own thread, that would block before the render could start.
    explicit FifoReader(const std::filesystem::path& path) : thread_([this, path] { bytes_ = read_bytes(path); }) {}
    Bytes take() {
        // Joining waits until the writer has closed the FIFO and makes the bytes safe to read from
        // this thread. It must happen once for each reader: a std::thread destroyed while still
        // joinable ends the program, and a second join throws.
        thread_.join();
        return std::move(bytes_);
    }

private:
    // Declared before the thread, so that it is constructed when the thread starts to fill it.
    Bytes bytes_;
    std::thread thread_;
};

// Turns bytes caught from a pipe or from standard output into samples, by way of a file that
// read_wav can open. The scratch file is replaced on each call.
Wav wav_of(const Bytes& bytes, const std::filesystem::path& scratch) {
    write_file(scratch, bytes);
    return read_wav(scratch);
}

TEST_F(RenderCommand, ASymlinkedOutputIsReplacedBesideItsTargetAndStaysALink) {
    const auto midi = write_midi(half_second_note());
    std::filesystem::create_directory(folder / "takes");
    write_file(folder / "takes" / "final.wav", {'o', 'l', 'd'});
    std::filesystem::create_symlink("takes/final.wav", folder / "link.wav");
    // A link to a link: the output has to be followed to the end of the chain, since stopping
    // after one step would replace link.wav with a regular file.
    std::filesystem::create_symlink("link.wav", folder / "link-to-link.wav");
    // The target does not exist yet, so the render must create takes/new.wav rather than put a
    // file in the place of the link.
    std::filesystem::create_symlink("takes/new.wav", folder / "dangling.wav");
    // link.wav is not rendered to directly, being the middle of the chain that the first name
    // follows.
    for (const char* name : {"link-to-link.wav", "dangling.wav"}) {
        SCOPED_TRACE(name);
        const auto result =
            render_with_instrument({midi.string(), "-o", (folder / name).string(), "--tail", "0", "-q"});
        ASSERT_EQ(result.exit_code, 0) << result.err;
    }
    for (const char* name : {"link.wav", "link-to-link.wav", "dangling.wav"})
        EXPECT_TRUE(std::filesystem::is_symlink(folder / name)) << name;
    EXPECT_EQ(read_wav(folder / "takes" / "final.wav").frames, 22050);
    EXPECT_EQ(read_wav(folder / "takes" / "new.wav").frames, 22050);
    // The temporary file is made beside the final target, in this folder, so this is where one
    // left behind would be found.
    std::vector<std::string> takes;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "takes"))
        takes.push_back(entry.path().filename());
    EXPECT_THAT(takes, UnorderedElementsAre("final.wav", "new.wav")) << "no temporary file left";
}

TEST_F(RenderCommand, FifosDevicesAndStandardOutputGetTheFileCopiedInNeverReplaced) {
    const auto midi = write_midi(half_second_note());
    // A stream cannot be replaced by renaming, so its file is first built elsewhere. TMPDIR points
    // that at a folder of the test's own, which can then be checked for leftovers.
    const auto scratch = folder / "temporary";
    std::filesystem::create_directory(scratch);
    auto environment = instrument_env();
    environment["TMPDIR"] = scratch.string();
    const auto render = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--plugin", kTestInstrument.string()});
        return run_render(arguments, environment);
    };

    const auto fifo = folder / "pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Started before the render, whose opening of the FIFO would otherwise wait for a reader that
    // never comes.
    FifoReader reader(fifo);
    const auto into_fifo = render({midi.string(), "-o", fifo.string(), "--tail", "0"});
    // Taken before the exit code is checked: a failed ASSERT leaves the function at once, and the
    // reader's thread has to be joined by then.
    const Bytes from_fifo = reader.take();
    ASSERT_EQ(into_fifo.exit_code, 0) << into_fifo.err;
    // A rename onto this path would have left a regular file here.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    const Wav fifo_wav = wav_of(from_fifo, folder / "copy.wav");
    EXPECT_EQ(fifo_wav.frames, 22050);
    EXPECT_THAT(into_fifo.out, StartsWith(fifo.string() + ": 0.50 s, 44100 Hz stereo f32"));

    // WAV on standard output, the summary on standard error.
    const auto piped = render({midi.string(), "-o", "-", "--tail", "0"});
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    // The same file: it holds no time of writing.
    EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), from_fifo);
    // A stream has no file name to show, so the summary calls it by what it is.
    EXPECT_THAT(piped.err, StartsWith("standard output: 0.50 s, 44100 Hz stereo f32"));

    // Presets and banks alike.
    for (const char* option : {"--save-preset", "--save-bank"}) {
        SCOPED_TRACE(option);
        const auto saved = render({"--set", "Gain=0.25", option, "-"});
        ASSERT_EQ(saved.exit_code, 0) << saved.err;
        // The captured output is text to the test, so it is copied into bytes before decoding. A
        // single stray character in it, such as a printed message, would spoil the comparisons
        // below.
        const Bytes bytes(saved.out.begin(), saved.out.end());
        if (std::string(option) == "--save-preset")
            EXPECT_EQ(decode_program_file(bytes).parameters[0], 0.25f);
        else
            EXPECT_EQ(decode_bank_file(bytes).programs[0].parameters[0], 0.25f);
        FifoReader preset_reader(fifo);
        ASSERT_EQ(render({"--set", "Gain=0.25", option, fifo.string()}).exit_code, 0);
        // The FIFO receives the same bytes as standard output did for the same options.
        EXPECT_EQ(preset_reader.take(), bytes);
        // Rendering too: the summary keeps out of the saved file.
        const auto beside = render(
            {midi.string(), "-o", (folder / "song.wav").string(), "--tail", "0", "--set", "Gain=0.25", option, "-"});
        ASSERT_EQ(beside.exit_code, 0) << beside.err;
        // Here the WAV goes to a file and the preset to standard output, so the summary has to
        // move to standard error although the render itself does not use the stream.
        EXPECT_EQ(Bytes(beside.out.begin(), beside.out.end()), bytes);
        EXPECT_THAT(beside.err, HasSubstr("song.wav: 0.50 s, 44100 Hz stereo f32"));
    }

    // A device node of the kind /dev/null is (made here, so a fault replaces nothing shared).
    const auto device = folder / "null";
    // Making a device node usually takes root's rights. Where it is refused, this part is passed
    // over and the rest of the test goes on.
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const auto into_device = render({midi.string(), "-o", device.string(), "--tail", "0", "-q"});
        EXPECT_EQ(into_device.exit_code, 0) << into_device.err;
        // The node must survive as a device, not be replaced by a WAV file of the same name.
        EXPECT_TRUE(std::filesystem::is_character_file(device));
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch)) << "no temporary file left";

    // Two files on one stream would run into each other and neither could be read back, so the
    // combination is refused.
    const auto twice = render({midi.string(), "-o", "-", "--save-preset", "-"});
    EXPECT_EQ(twice.exit_code, 1);
    EXPECT_THAT(twice.err, HasSubstr("only one of -o, --save-preset, --save-bank and --list-params"));
}

TEST_F(RenderCommand, OtherNamesOfStandardOutputAndOfPipesAreStreamsToo) {
    const auto midi = write_midi(half_second_note());
    // The render to "-" serves as the reference for the other names of the same stream.
    const auto piped = render_with_instrument({midi.string(), "-o", "-", "--tail", "0"});
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    const Wav expected = wav_of(Bytes(piped.out.begin(), piped.out.end()), folder / "expected.wav");
    EXPECT_EQ(expected.frames, 22050);

    // Standard output by another name: the WAV alone on it, the summary on standard error.
    for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        const auto result = render_with_instrument({midi.string(), "-o", name, "--tail", "0"});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(wav_of(Bytes(result.out.begin(), result.out.end()), folder / "copy.wav").samples, expected.samples);
        EXPECT_THAT(result.err, StartsWith("standard output: 0.50 s"));
    }

    // A pipe the program inherits, named as a shell's >(...) names it: the link's
    // text ("pipe:[N]") is no file name.
    int ends[2];
    // pipe() does not set close-on-exec, so the renderer inherits the write end under the same
    // number and can reach it through /proc/self/fd.
    ASSERT_EQ(pipe(ends), 0);
    Bytes received;
    // The pipe is emptied while the render runs. The WAV file has 22050 * 8 = 176,400 bytes of
    // samples, more than the 65,536 a Linux pipe usually holds, so without a reader the render
    // would wait for ever.
    std::thread reader([&] {
        std::uint8_t buffer[4096];
        for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
            received.insert(received.end(), buffer, buffer + got);
    });
    const std::string name = "/proc/self/fd/" + std::to_string(ends[1]);
    const auto result = render_with_instrument({midi.string(), "-o", name, "--tail", "0", "-q"});
    // The test's own copy of the write end has to be closed first. As long as one is open, read()
    // in the thread waits for more instead of returning 0, and the join would not end.
    close(ends[1]);
    reader.join();
    close(ends[0]);
    // Checked after the thread is joined and both ends are closed, so that a failure here does not
    // leave a running thread behind.
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(wav_of(received, folder / "copy.wav").samples, expected.samples);
}

TEST_F(RenderCommand, CtrlCEndsACopyIntoAReaderThatStalled) {
    const auto midi = write_midi(half_second_note());
    const auto scratch = folder / "temporary";
    std::filesystem::create_directory(scratch);
    // A copy of the instrument's settings with TMPDIR added, so that the temporary file for the
    // stream lands in a folder that can be inspected.
    auto environment = instrument_env();
    environment["TMPDIR"] = scratch.string();
    const auto fifo = folder / "pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The reader takes nothing, so the copy of the 176 kB file stops once the FIFO is
    // full; it lets go of the FIFO after 3 s, which ends a copy that ignores the signal.
    // (A render that never fills it, or never opens it, is interrupted after 10 s.)
    std::atomic<bool> full{false};
    std::thread reader([&] {
        // With O_NONBLOCK the FIFO opens for reading at once, even though no writer is there yet.
        const int descriptor = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        int queued = 0;
        // FIONREAD tells how many bytes wait in the FIFO without taking them. 65536 is the usual
        // capacity of a Linux pipe, so at that number the writer is stuck. At one millisecond a
        // round, 10,000 rounds are about 10 s.
        for (int waited = 0; waited < 10'000 && ioctl(descriptor, FIONREAD, &queued) == 0 && queued < 65536; ++waited)
            usleep(1000);
        // Set after the time limit as well, so that a render that does not fill the FIFO is still
        // interrupted and the test comes to an end.
        full = true;
        sleep(3);
        close(descriptor);
    });
    // The third argument says when to send the signal: once the reader has seen the FIFO full,
    // which puts the interruption in the middle of the copy and not in the render before it.
    const auto result =
        run_render({"--plugin", kTestInstrument.string(), midi.string(), "-o", fifo.string(), "--tail", "0"},
                   environment, [&] { return full.load(); });
    reader.join();
    // A copy that sat out the signal would run into the closed FIFO after 3 s and end with a
    // different code or message.
    EXPECT_EQ(result.exit_code, 128 + SIGINT) << result.err;
    EXPECT_EQ(result.err, "quenmira-render: interrupted\n");
    EXPECT_TRUE(std::filesystem::is_empty(scratch)) << "no temporary file left";
}

TEST_F(RenderCommand, AFailedWriteIsAnErrorNotASuccess) {
    const auto midi = write_midi(half_second_note());
    const auto full = folder / "full"; // a device of the kind /dev/full is: every write fails
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node here";
    const auto result = render_with_instrument({midi.string(), "-o", full.string(), "--tail", "0"});
    EXPECT_EQ(result.exit_code, 1);
    // The reason is the system's own text for ENOSPC, the error such a device gives on writing.
    EXPECT_EQ(result.err, "quenmira-render: cannot write '" + full.string() + "': No space left on device\n");
    EXPECT_TRUE(result.out.empty()) << "no summary of a render that failed";
}

TEST_F(RenderCommand, NamesUpToTheLongestAFolderTakesAreWritten) {
    const auto midi = write_midi(half_second_note());
    // Each letter takes two bytes in UTF-8, so this stem has 250 bytes, and a cut at an odd
    // position would leave half a letter.
    std::string umlauts;
    for (int i = 0; i < 125; ++i)
        umlauts += "\xC3\xB6"; // 125 two-byte letters: cut between two of them
    // With the extension the names have 248, 255 and 254 bytes, and a folder takes 255. The
    // temporary name adds a dot in front and ".XXXXXX" behind, 8 bytes, so 248 is the first length
    // that no longer fits whole: 248 + 8 = 256.
    for (const std::string& stem : {std::string(244, 'a'), std::string(251, 'b'), umlauts}) {
        SCOPED_TRACE(stem.size() + 4);
        const auto output = folder / (stem + ".wav");
        const auto preset = folder / (stem + ".fxp");
        const auto result = render_with_instrument(
            {midi.string(), "-o", output.string(), "--save-preset", preset.string(), "--tail", "0", "-q"});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(read_wav(output).frames, 22050);
        EXPECT_FALSE(read_bytes(preset).empty());
    }
    EXPECT_EQ(temporary_name_pattern(std::string(255, 'c')).size(), 255u);
    // Of the 255 bytes, 247 remain for the name. A cut there would split the 124th letter, so it
    // moves back to 246 bytes, which is 123 whole letters, and the pattern has 254 bytes instead
    // of 255.
    EXPECT_EQ(temporary_name_pattern(umlauts + ".wav"), "." + umlauts.substr(0, 246) + ".XXXXXX");
}

// Every regular file in the folder, by name, with its bytes (a symlink's through it).
std::map<std::string, Bytes> folder_contents(const TemporaryFolder& folder) {
    std::map<std::string, Bytes> contents;
    // An entry that is no regular file, such as a folder, is kept with empty contents, so its
    // appearing or vanishing still changes the map.
    for (const auto& name : folder.entries())
        contents[name] = std::filesystem::is_regular_file(folder / name) ? read_bytes(folder / name) : Bytes{};
    return contents;
}

// An output that is a file the run reads, by whatever name, is refused before
// anything is written: `-o song.mid` used to replace the MIDI file with the render.
TEST_F(RenderCommand, AnOutputThatIsAnInputByAnyNameIsRefusedAndTheInputKept) {
    const auto midi = write_midi(half_second_note(), "song.mid");
    // The instrument's own copy, so that a fault replaces nothing other tests load.
    const auto plugin = folder / "instrument.so";
    std::filesystem::copy_file(kTestInstrument, plugin);
    const std::string preset = (folder / "a.fxp").string(), bank = (folder / "a.fxb").string();
    // Makes the preset and the bank that some cases below use both as input and as output. It runs
    // with the copied plug-in, which the cases also name as an output.
    ASSERT_EQ(
        run_render({"--plugin", plugin.string(), "--set", "Gain=0.25", "--save-preset", preset, "--save-bank", bank})
            .exit_code,
        0);
    // A hard link has a path of its own and no target to follow, so it can be recognized only by
    // asking the system whether two names are the same file.
    std::filesystem::create_hard_link(midi, folder / "hard.mid");
    std::filesystem::create_symlink("song.mid", folder / "link.mid");
    // This link has an absolute target while the other has a relative one, so both ways of
    // resolving are used.
    std::filesystem::create_symlink(folder / "link.mid", folder / "link-to-link.mid");
    const std::string m = midi.string(), hard = (folder / "hard.mid").string(), link = (folder / "link.mid").string(),
                      chain = (folder / "link-to-link.mid").string(), p = plugin.string();
    const std::string w = wav.string();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The messages are compared from their beginning and may stop early; the first one is given in
    // full. The cases cover the MIDI file under its different names, as input too, then the
    // plug-in, the preset and the bank, and finally the save options in place of -o.
    const Case cases[] = {
        {{m, "-o", m}, "-o '" + m + "' is the MIDI file '" + m + "' itself; writing there would replace it"},
        {{m, "-o", hard}, "-o '" + hard + "' is the MIDI file '" + m + "' itself"},
        {{m, "-o", link}, "-o '" + link + "' is the MIDI file"},
        {{m, "-o", chain}, "-o '" + chain + "' is the MIDI file"},
        {{link, "-o", hard}, "-o '" + hard + "' is the MIDI file '" + link + "' itself"},
        {{m, "-o", p}, "-o '" + p + "' is the plug-in '" + p + "' itself"},
        {{m, "-o", preset, "--preset", preset}, "-o '" + preset + "' is the preset file '" + preset + "' itself"},
        {{m, "-o", bank, "--set", "Gain=0.5", "--bank", bank}, "-o '" + bank + "' is the bank file"},
        {{m, "-o", w, "--save-preset", link}, "--save-preset '" + link + "' is the MIDI file '" + m + "' itself"},
        {{"--save-bank", p}, "--save-bank '" + p + "' is the plug-in"},
    };
    // Taken after the links and state files are made, so the map has to be the same after each
    // refused run.
    const auto before = folder_contents(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), {"--plugin", p});
        const auto result = run_render(arguments);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_THAT(result.err, StartsWith("quenmira-render: " + c.message));
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // The whole map is compared, names and bytes, which catches a replaced input as well as an
        // output or temporary file that was added. The output of the one case with a harmless -o
        // must not appear either.
        EXPECT_TRUE(folder_contents(folder) == before) << "a file was written, replaced or left behind";
    }
    // Replacing a link by a regular file with the same bytes would leave the map above unchanged,
    // so the links are checked separately.
    for (const char* name : {"link.mid", "link-to-link.mid"})
        EXPECT_TRUE(std::filesystem::is_symlink(folder / name));
    EXPECT_EQ(read_bytes(midi), half_second_note());
}

// Two outputs naming one file would leave only the one written last: the WAV file
// over the preset it was asked to save, or the other way round.
TEST_F(RenderCommand, TwoOutputsThatAreOneFileAreRefused) {
    const auto midi = write_midi(half_second_note(), "song.mid");
    const std::string m = midi.string(), kept = (folder / "kept.fxp").string();
    ASSERT_EQ(render_with_instrument({"--set", "Gain=0.25", "--save-preset", kept}, "").exit_code, 0);
    std::filesystem::create_symlink("kept.fxp", folder / "link.fxp");
    // new.out does not exist, so the two spellings can be matched only by resolving the paths.
    // kept.fxp and the link to it do exist and can be matched as files.
    const std::string fresh = (folder / "new.out").string(), fresh_again = (folder / "." / "new.out").string(),
                      link = (folder / "link.fxp").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The cases pair the outputs in different ways: the same text, another spelling of it, and a
    // link on either side.
    const Case cases[] = {
        {{m, "-o", fresh, "--save-preset", fresh}, "--save-preset '" + fresh + "' is also the output of -o"},
        {{m, "-o", fresh, "--save-bank", fresh_again}, "--save-bank '" + fresh_again + "' is also the output of -o"},
        {{"--save-preset", kept, "--save-bank", link},
         "--save-bank '" + link + "' is also the output of --save-preset"},
        {{m, "-o", link, "--save-preset", kept}, "--save-preset '" + kept + "' is also the output of -o"},
    };
    const auto before = folder_contents(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = render_with_instrument(c.arguments, "");
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_THAT(result.err, StartsWith("quenmira-render: " + c.message));
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // new.out must not exist afterwards, so the refusal comes before the first output is
        // opened.
        EXPECT_TRUE(folder_contents(folder) == before) << "a file was written, replaced or left behind";
    }
}

// A preset or bank output may be the file read: it is read whole before anything is
// written, and replaced atomically.
TEST_F(RenderCommand, APresetOrBankFileIsEditedInPlace) {
    // Both forms are tried, lists of parameter values and chunks, because the file is read and
    // written differently in each.
    for (const std::string mode : {"", "chunks"}) {
        SCOPED_TRACE("mode '" + mode + "'");
        const std::string preset = (folder / "a.fxp").string(), bank = (folder / "a.fxb").string();
        const auto run = [&](const std::vector<std::string>& arguments) {
            const auto result = render_with_instrument(arguments, mode);
            EXPECT_EQ(result.exit_code, 0) << result.err;
            return result.out;
        };
        run({"--set", "Gain=0.25", "--save-preset", preset, "--save-bank", bank});
        // The instrument's log is there already after the first run, so from here on the listing
        // must stay exactly the same.
        const auto before = folder.entries();
        run({"--preset", preset, "--set", "Decay=0.5", "--save-preset", preset});
        run({"--bank", bank, "--program", "2", "--set", "Gain=0.75", "--save-bank", bank});
        // Both files are read and written in one run: the bank is loaded, the preset put into its
        // program 0 and Spare changed, and the result goes into both. Writing either file before
        // both were read could lose what was in it.
        run({"--bank", bank, "--program", "0", "--preset", preset, "--set", "Spare=1", "--save-preset", preset,
             "--save-bank", bank});
        EXPECT_EQ(folder.entries(), before) << "no temporary file left";

        // One value from each run: Gain from the first, Decay from the second, Spare from the
        // third. A file written anew from the defaults at any step would have lost one of them.
        EXPECT_THAT(run({"--preset", preset, "--list-params"}),
                    AllOf(ContainsRegex("Gain +0\\.250000"), ContainsRegex("Decay +0\\.500000"),
                          ContainsRegex("Spare +1\\.000000")));
        // Program 2 was changed in the second bank run. Its values show that the third run, which
        // worked on program 0, carried the other programs over.
        EXPECT_THAT(run({"--bank", bank, "--program", "2", "--list-params"}),
                    AllOf(ContainsRegex("Gain +0\\.750000"), ContainsRegex("Spare +0\\.500000")));
        EXPECT_THAT(run({"--bank", bank, "--program", "0", "--list-params"}),
                    AllOf(ContainsRegex("Gain +0\\.250000"), ContainsRegex("Spare +1\\.000000")));
        const ProgramFile saved = decode_program_file(read_bytes(preset));
        // Editing does not change the form of the file.
        EXPECT_EQ(saved.chunk_form, mode == "chunks");
    }
}

// --seed talks to the plug-in (Quenmira's own vendor call); one that does not answer
// it stops the run before anything is rendered or written.
TEST_F(RenderCommand, ASeedForAPluginThatTakesNoneIsAnError) {
    const auto midi = write_midi(half_second_note());
    // An output from before, to show that the refused runs leave an existing file alone.
    write_file(wav, {'o', 'l', 'd'});
    const auto home = folder / "home";
    std::filesystem::create_directories(home / ".local" / "share"); // amsynth's settings, or it complains
    auto environment = instrument_env();
    environment["HOME"] = home.string();
    struct Case {
        std::string plugin;
        std::string seed;
        std::string message;
    };
    // The first two give a valid seed to plug-ins that take none; the others give Quenmira itself
    // a bad one. 18446744073709551615 is 2^64 - 1, so the next number is one too many, and -1 must
    // not wrap round to that maximum, as C's own conversion would let it. Hexadecimal and empty
    // text are refused too.
    const Case cases[] = {
        {kTestInstrument, "7",
         "--seed: Render Test Instrument takes no noise seed (it does not answer Quenmira's seed call)"},
        {kAmsynth, "7", "--seed: amsynth takes no noise seed (it does not answer Quenmira's seed call)"},
        {kQuenmira, "-1", "--seed expects a whole number from 0 to 18446744073709551615, got '-1'"},
        {kQuenmira, "18446744073709551616",
         "--seed expects a whole number from 0 to 18446744073709551615, got '18446744073709551616'"},
        {kQuenmira, "0x10", "--seed expects a whole number from 0 to 18446744073709551615, got '0x10'"},
        {kQuenmira, "", "--seed expects a whole number from 0 to 18446744073709551615, got ''"},
    };
    const auto before = folder.entries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin + " --seed '" + c.seed + "'");
        const auto result = run_render({midi.string(), "-o", wav.string(), "--plugin", c.plugin, "--seed", c.seed,
                                        "--save-preset", (folder / "a.fxp").string()},
                                       environment);
        EXPECT_EQ(result.exit_code, 1);
        // One line; under LeakSanitizer amsynth's suppressed leaks are listed after it.
        EXPECT_THAT(result.err, StartsWith("quenmira-render: " + c.message + "\n"));
        // Looks for a second message by the program's name instead of counting lines, because
        // lines from the sanitizer may follow. The search starts at 1 to pass over the first
        // message.
        EXPECT_EQ(result.err.find("quenmira-render", 1), std::string::npos) << result.err;
        EXPECT_EQ(read_bytes(wav), (Bytes{'o', 'l', 'd'}));
        auto after = folder.entries();
        std::erase(after, log.filename().string());
        EXPECT_THAT(after, UnorderedElementsAreArray(before));
    }
    for (const auto& line : read_log(log))
        EXPECT_NE(line[0], "block") << "nothing is rendered";
}

// --channel takes omni or 1-16, for a plug-in that answers Quenmira's channel call.
TEST_F(RenderCommand, AChannelThatIsNoneOrForAPluginThatTakesNoneIsAnError) {
    const auto midi = write_midi(half_second_note());
    write_file(wav, {'o', 'l', 'd'});
    const auto environment = instrument_env();
    // The same beginning for the six bad channels, each followed by the text as it was typed.
    const std::string expects = "--channel expects omni or a channel from 1 to 16, got ";
    struct Case {
        std::filesystem::path plugin;
        std::string channel;
        std::string message;
    };
    // The first case is a valid channel for a plug-in without the setting. The others lie just
    // outside the range (0 and 17) or are no whole number from it: a letter, a fraction, a
    // negative number and nothing at all.
    const Case cases[] = {
        {kTestInstrument, "5",
         "--channel: Render Test Instrument takes no MIDI channel setting (it does not answer Quenmira's channel "
         "call)"},
        {kQuenmira, "0", expects + "'0'"},   {kQuenmira, "17", expects + "'17'"},
        {kQuenmira, "x", expects + "'x'"},   {kQuenmira, "3.5", expects + "'3.5'"},
        {kQuenmira, "-1", expects + "'-1'"}, {kQuenmira, "", expects + "''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin.string() + " --channel '" + c.channel + "'");
        const auto result = run_render({midi.string(), "-o", wav.string(), "--plugin", c.plugin.string(),
                                        "--channel", c.channel, "--save-preset", (folder / "a.fxp").string()},
                                       environment);
        EXPECT_EQ(result.exit_code, 1);
        // The whole of standard error is compared, so a second line would fail as well.
        EXPECT_EQ(result.err, "quenmira-render: " + c.message + "\n");
        EXPECT_EQ(read_bytes(wav), (Bytes{'o', 'l', 'd'}));
        EXPECT_FALSE(std::filesystem::exists(folder / "a.fxp"));
    }
}

TEST_F(RenderCommand, HelpDocumentsEveryOption) {
    const auto result = run_render({"--help"});
    EXPECT_EQ(result.exit_code, 0);
    // The list is kept by hand: a new option is covered here only once its name is added.
    for (const char* option :
         {"INPUT",        "--output", "--plugin",      "--rate",      "--block",        "--format", "--tail",
          "--max-length", "--preset", "--bank",        "--program",   "--program-name", "--set",    "--set-value",
          "--force",      "--seed",   "--save-preset", "--save-bank", "--list-params",  "--quiet",  "--version",
          "--channel"})
        EXPECT_THAT(result.out, HasSubstr(option));
}

// One row of the table at the end. The first field becomes part of the test's name, so it has to
// be unique and made of letters, digits and underscores. The mode is passed to the test
// instrument, and the message needs to be only a part of the error line.
struct ErrorCase {
    const char* what;
    std::vector<std::string> arguments; // {midi}, {wav}, {folder} are replaced
    std::string mode;
    std::string message;
};

// Joins the fixture, with its folder and helpers, to GoogleTest's parameter interface, so that
// each row of the table runs as a test with a folder of its own.
class RenderErrors : public RenderCommand, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(RenderErrors, FailWithOneLineAndLeaveNoOutput) {
    const auto good = write_midi(midi_file(0, 480, {track(concat({note_on(0, 60), note_off(480, 60)}))}));
    // This file serves several cases: it is no MIDI file, no library, and as a preset it can only
    // pass for a raw chunk.
    write_file(folder / "text.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    const Bytes full = read_bytes(good);
    // Three bytes short, so the track ends before the length that its header announces.
    write_file(folder / "cut.mid", Bytes(full.begin(), full.end() - 3));
    BankFile bank;
    bank.fx_id = 0x51527469;
    // A complete bank file; the one thing wrong with it is being given to --preset.
    write_file(folder / "bank.fxb", encode_bank_file(bank));
    ProgramFile program;
    program.fx_id = 0x51527469;
    program.parameters = {0.5f, 0.5f, 0.5f, 0.5f};
    const Bytes program_bytes = encode_program_file(program);
    // Parameter values are four bytes each at the end of the file, so cutting two leaves the last
    // one incomplete.
    write_file(folder / "cut.fxp", Bytes(program_bytes.begin(), program_bytes.end() - 2));
    // Quenmira state that does not load: a cut raw chunk, chunk files around broken
    // JSON, and random bytes.
    const std::string header(chunk_header);
    const auto text_bytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    // The header is right and the JSON stops in the middle of a key, so the refusal has to come
    // from reading the contents and not from the header.
    write_file(folder / "cut.chunk", text_bytes(header + "{\n  \"name\": \"Bell\",\n  \"parame"));
    ProgramFile broken_preset;
    broken_preset.chunk_form = true;
    broken_preset.fx_id = 0x55B6E16F;
    broken_preset.chunk = text_bytes(header + "{\"name\": \"x\", \"parameters\": [");
    write_file(folder / "broken.fxp", encode_program_file(broken_preset));
    BankFile broken_bank;
    broken_bank.chunk_form = true;
    broken_bank.fx_id = 0x55B6E16F;
    // Here the JSON is complete, but holds a number where the presets should be, so it parses and
    // must still be refused.
    broken_bank.chunk = text_bytes(header + "{\"presets\": 5}");
    write_file(folder / "broken.fxb", encode_bank_file(broken_bank));
    Bytes noise(3000);
    // A fixed start makes the bytes the same in each run, so a failure can be repeated. The state
    // wraps at 32 bits and its top byte is used, since the low bits of such a generator repeat
    // after short periods.
    std::uint32_t state = 12345;
    for (auto& byte : noise)
        byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    write_file(folder / "random.bin", noise);
    write_file(wav, {'o', 'l', 'd'}); // an earlier render that a failure must not touch
    const auto before = folder.entries();

    std::vector<std::string> arguments;
    // Taken by value, because the placeholders are replaced in it. The table cannot hold the real
    // paths, as the folder is made anew for each test.
    for (std::string argument : GetParam().arguments) {
        for (const auto& [key, value] :
             std::vector<std::pair<std::string, std::string>>{{"{midi}", good.string()},
                                                              {"{wav}", wav.string()},
                                                              {"{folder}", folder.path().string()},
                                                              {"{instrument}", kTestInstrument.string()},
                                                              {"{quenmira}", kQuenmira.string()}})
            if (const auto at = argument.find(key); at != std::string::npos)
                argument.replace(at, key.size(), value);
        arguments.push_back(argument);
    }
    const auto result = run_render(arguments, instrument_env(GetParam().mode));
    EXPECT_NE(result.exit_code, 0);
    // Codes from 128 up stand for an end by a signal. A crash would otherwise count as the failure
    // that is expected here.
    EXPECT_LT(result.exit_code, 128) << "crashed: " << result.err;
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    // One line and no more: a reason reported twice, or a message printed by the plug-in, fails.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_THAT(result.err, StartsWith("quenmira-render: "));
    EXPECT_EQ(read_bytes(wav), (Bytes{'o', 'l', 'd'}));
    auto after = folder.entries();
    // The log appears only in cases where the instrument was loaded far enough to write it, so it
    // is left out of the comparison.
    std::erase(after, log.filename().string());
    EXPECT_THAT(after, UnorderedElementsAreArray(before)) << "a temporary file was left behind";
}

// Placeholders like the ones in braces in the table, replaced by the test with the paths of the
// two plug-ins.
const std::string I = "{instrument}";
const std::string Q = "{quenmira}";

// Some rows depend on each other's limits: the instrument has parameters 0 to 3 and programs 0 to
// 3, so 4 is the first that does not exist, and the long program name has 27 bytes against the 24
// allowed. text.txt as a preset appears twice, once for an instrument without chunks and once in
// the mode that has them and refuses this one. The function at the end names each test after its
// row.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderErrors,
    ::testing::Values(
        ErrorCase{"missing_midi", {"{folder}/none.mid", "-o", "{wav}", "--plugin", I}, "", "cannot open MIDI file"},
        ErrorCase{"midi_is_folder", {"{folder}", "-o", "{wav}", "--plugin", I}, "", "cannot open MIDI file"},
        ErrorCase{"not_midi", {"{folder}/text.txt", "-o", "{wav}", "--plugin", I}, "", "not a standard MIDI file"},
        ErrorCase{"truncated_midi", {"{folder}/cut.mid", "-o", "{wav}", "--plugin", I}, "", "truncated MIDI file"},
        ErrorCase{"no_output_named", {"{midi}", "--plugin", I}, "", "no output file"},
        ErrorCase{
            "output_folder_missing", {"{midi}", "-o", "{folder}/no/such/out.wav", "--plugin", I}, "", "cannot write"},
        ErrorCase{"missing_plugin", {"{midi}", "-o", "{wav}", "--plugin", "{folder}/none.so"}, "", "no such file"},
        ErrorCase{"plugin_not_a_library",
                  {"{midi}", "-o", "{wav}", "--plugin", "{folder}/text.txt"},
                  "",
                  "cannot load plug-in"},
        ErrorCase{"no_entry_point",
                  {"{midi}", "-o", "{wav}", "--plugin", "/lib/x86_64-linux-gnu/libm.so.6"},
                  "",
                  "no VSTPluginMain entry point"},
        ErrorCase{"null_effect", {"{midi}", "-o", "{wav}", "--plugin", I}, "null", "entry point returned null"},
        ErrorCase{"bad_magic", {"{midi}", "-o", "{wav}", "--plugin", I}, "bad-magic", "wrong magic number"},
        ErrorCase{"not_a_synth", {"{midi}", "-o", "{wav}", "--plugin", I}, "effect", "is not an instrument"},
        ErrorCase{"no_outputs", {"{midi}", "-o", "{wav}", "--plugin", I}, "no-outputs", "no audio outputs"},
        ErrorCase{"bank_as_preset",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--preset", "{folder}/bank.fxb"},
                  "",
                  "is a bank file; load it with --bank"},
        ErrorCase{"raw_chunk_without_chunks",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--preset", "{folder}/text.txt"},
                  "",
                  "does not take chunks"},
        ErrorCase{"truncated_preset",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--preset", "{folder}/cut.fxp"},
                  "",
                  "truncated VST program file"},
        ErrorCase{"preset_as_bank",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--bank", "{folder}/cut.fxp"},
                  "",
                  "is a program file; load it with --preset"},
        ErrorCase{"save_into_missing_folder",
                  {"--plugin", I, "--save-preset", "{folder}/no/such/a.fxp"},
                  "",
                  "cannot write"},
        ErrorCase{"missing_preset",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--bank", "{folder}/none.fxb"},
                  "",
                  "cannot open bank file"},
        ErrorCase{"unknown_parameter",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--set", "Volume=1"},
                  "",
                  "unknown parameter 'Volume'"},
        ErrorCase{"refused_text",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--set", "Mode=Loud"},
                  "",
                  "refused the text 'Loud' for parameter 'Mode'"},
        ErrorCase{"no_equals", {"{midi}", "-o", "{wav}", "--plugin", I, "--set", "Gain"}, "", "expects NAME=VALUE"},
        ErrorCase{"value_out_of_range",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--set-value", "0=1.5"},
                  "",
                  "value from 0 to 1"},
        ErrorCase{"index_out_of_range",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--set-value", "4=0.5"},
                  "",
                  "parameter index 4 does not exist"},
        ErrorCase{"program_out_of_range",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--program", "4"},
                  "",
                  "program 4 does not exist"},
        ErrorCase{"program_name_too_long",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--program-name", "a name that is far too long"},
                  "",
                  "longer than 24 bytes"},
        ErrorCase{"bad_block_size", {"{midi}", "-o", "{wav}", "--plugin", I, "--block", "0"}, "", "--block"},
        ErrorCase{"bad_format", {"{midi}", "-o", "{wav}", "--plugin", I, "--format", "mp3"}, "", "--format"},
        ErrorCase{"nothing_to_do", {"--plugin", I}, "", "nothing to do"},
        ErrorCase{"refused_chunk",
                  {"{midi}", "-o", "{wav}", "--plugin", I, "--preset", "{folder}/text.txt"},
                  "chunks",
                  "text.txt': Render Test Instrument refused the preset it holds"},
        ErrorCase{"quenmira_cut_chunk",
                  {"{midi}", "-o", "{wav}", "--plugin", Q, "--preset", "{folder}/cut.chunk"},
                  "",
                  "cut.chunk': Quenmira refused the preset it holds"},
        ErrorCase{"quenmira_broken_preset",
                  {"{midi}", "-o", "{wav}", "--plugin", Q, "--preset", "{folder}/broken.fxp"},
                  "",
                  "broken.fxp': Quenmira refused the preset it holds"},
        ErrorCase{"quenmira_broken_bank",
                  {"{midi}", "-o", "{wav}", "--plugin", Q, "--bank", "{folder}/broken.fxb"},
                  "",
                  "broken.fxb': Quenmira refused the bank it holds"},
        ErrorCase{"quenmira_random_bytes",
                  {"{midi}", "-o", "{wav}", "--plugin", Q, "--preset", "{folder}/random.bin"},
                  "",
                  "random.bin' is not a Quenmira preset (its chunk lacks the header"},
        ErrorCase{"quenmira_refused_save",
                  {"--plugin", Q, "--bank", "{folder}/cut.chunk", "--save-bank", "{wav}"},
                  "",
                  "cut.chunk': Quenmira refused the bank it holds"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace quenmira::render
