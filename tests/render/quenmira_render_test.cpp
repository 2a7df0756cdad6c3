// Quenmira itself through quenmira-render: the demo presets load without --force and
// play the demo piece, odd block sizes render, text entry reaches its parameters,
// QUENMIRA_GENERATOR chooses the generator, and --seed makes noise reproducible.
#include "parameters/parameter_catalogue.hpp"
#include "preset_file.hpp"
#include "render_test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quenmira::render {
namespace {

using namespace test_support;
using namespace ::testing;

// Decoding goes through a file because read_wav takes a path. The scratch file is overwritten on
// each call while the decoded samples are returned by value, so one scratch path can serve several
// comparisons in a row.
Wav wav_of(const Bytes& file, const std::filesystem::path& scratch) {
    write_file(scratch, file);
    return read_wav(scratch);
}

// Scans both channels of the interleaved samples together and returns 0 when there are none. A
// file of zero samples gives exactly 0.0f, which lets later tests write EXPECT_EQ(..., 0.0f) for a
// note that must not be heard.
float peak(const Wav& wav) {
    float largest = 0.0f;
    for (const float sample : wav.samples)
        largest = std::max(largest, std::fabs(sample));
    return largest;
}

// A plug-in that missed the events would render silence: both channels must sound.
void expect_sound_on_both_channels(const Wav& wav) {
    float left = 0.0f, right = 0.0f;
    // Samples alternate left and right, so even indices are left. The bound is i + 1 < size()
    // rather than i < size() - 1 because for an empty file the latter would wrap round to a huge
    // unsigned number.
    for (std::size_t i = 0; i + 1 < wav.samples.size(); i += 2) {
        left = std::max(left, std::fabs(wav.samples[i]));
        right = std::max(right, std::fabs(wav.samples[i + 1]));
    }
    // 0.01 is -40 dBFS, so a channel holding nothing but rounding residue fails as well as a
    // silent one.
    EXPECT_GT(left, 0.01f);
    EXPECT_GT(right, 0.01f);
}

TEST(QuenmiraRender, EveryDemoPresetPlaysTheDemoPiece) {
    TemporaryFolder folder;
    // Counted so that a demo folder without presets, over which the loop would run zero times,
    // cannot pass. The total is checked after the loop.
    int presets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kDemoFolder)) {
        // The folder also holds demo.mid, which must not be handed to --preset.
        if (entry.path().extension() != ".fxp")
            continue;
        ++presets;
        SCOPED_TRACE(entry.path().filename().string());
        const auto wav = folder / "demo.wav";
        // The fixed two-second tail makes the length predictable; an automatic tail would depend
        // on how long each preset rings. No --rate is given, so the length below is worked out at
        // 44100 Hz.
        const auto result = run_render({(kDemoFolder / "demo.mid").string(), "--plugin", kQuenmira.string(),
                                        "--preset", entry.path().string(), "-o", wav.string(), "--tail", "2"});
        // A fatal check, because demo.wav is reused: after a failed run the file of the preset
        // before it could still be there and would be measured instead.
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const Wav out = read_wav(wav);
        // 14 bars at 100 BPM, two bars slowing from 97 to 76 BPM, then the tail.
        double seconds = 14 * 4 * 0.6;
        // The beats run at 97, 94, 91 and so on to 76 BPM: beat 0 gives 100 - 3 = 97 and beat 7
        // gives 100 - 24 = 76. They add about 5.58 s to the 33.6 s of steady tempo, so with the
        // tail the file lasts about 41.18 s, or some 1,816,240 frames.
        for (int beat = 0; beat < 8; ++beat)
            seconds += 60.0 / (100 - 3 * (beat + 1));
        // One frame of slack is needed because a MIDI file stores a tempo as whole microseconds
        // per quarter note, so 60 / 97 s is not held exactly.
        EXPECT_NEAR(static_cast<double>(out.frames), std::round((seconds + 2.0) * 44100), 1.0);
        expect_sound_on_both_channels(out);
        EXPECT_LT(peak(out), 1.0f) << "demo presets leave headroom";
    }
    // Adding or removing a demo preset means changing this count.
    EXPECT_EQ(presets, 5);
}

TEST(QuenmiraRender, AnyBlockSizeRenders) {
    TemporaryFolder folder;
    // Both notes start at tick 0 and end at tick 480, the second note-off having a delta time of
    // 0. Without a tempo event a MIDI file plays at 120 BPM, so with 480 ticks per quarter note
    // they last half a second.
    write_file(
        folder / "in.mid",
        midi_file(0, 480, {track(concat({note_on(0, 57), note_on(0, 64), note_off(480, 57), note_off(0, 64)}))}));
    // Neither 16 nor 4096 divides the 44100 frames of the render: after ten blocks of 4096 there
    // are 3140 frames left. The exact frame count below therefore also shows that a last, partly
    // used block is not written whole.
    for (const int block : {1, 7, 16, 4096}) {
        SCOPED_TRACE("block " + std::to_string(block));
        const auto result =
            run_render({(folder / "in.mid").string(), "--plugin", kQuenmira.string(), "--block",
                        std::to_string(block), "--tail", "0.5", "-o", (folder / "out.wav").string(), "-q"});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const Wav out = read_wav(folder / "out.wav");
        // 22050 frames of notes and 22050 of tail.
        EXPECT_EQ(out.frames, 44100);
        expect_sound_on_both_channels(out);
    }
}

TEST(QuenmiraRender, RawChunksAsThePluginWritesThemLoadLikePresetFiles) {
    TemporaryFolder folder;
    // Runs the renderer with state options alone, without a MIDI file. The arguments are taken by
    // value because the plug-in option is inserted in front of them.
    const auto save = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--plugin", kQuenmira.string()});
        const auto result = run_render(arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
    };
    save({"--set", "Op. 1 wave=noise", "--program-name", "Raw", "--save-preset", (folder / "a.fxp").string(),
          "--save-bank", (folder / "a.fxb").string()});
    // Decoding strips the .fxp and .fxb wrapping, so the two files written next hold the plug-in's
    // own bytes and nothing that says whether they are a preset or a bank. The option that loads
    // them has to supply that.
    const ProgramFile program = decode_program_file(read_bytes(folder / "a.fxp"));
    const BankFile bank = decode_bank_file(read_bytes(folder / "a.fxb"));
    write_file(folder / "preset.chunk", program.chunk);
    write_file(folder / "bank.chunk", bank.chunk);
    save({"--preset", (folder / "preset.chunk").string(), "--save-preset", (folder / "b.fxp").string()});
    save({"--bank", (folder / "bank.chunk").string(), "--save-bank", (folder / "b.fxb").string()});
    // The second save comes from another process, so equal bytes mean that the chunk restored the
    // whole state it describes and that the plug-in writes equal states in the same way.
    EXPECT_EQ(decode_program_file(read_bytes(folder / "b.fxp")).chunk, program.chunk);
    EXPECT_EQ(decode_bank_file(read_bytes(folder / "b.fxb")).chunk, bank.chunk);
    // The raw chunk file had no header with a name field, so the name can only have come from
    // inside the chunk.
    EXPECT_EQ(decode_program_file(read_bytes(folder / "b.fxp")).name, "Raw");
}

TEST(QuenmiraRender, ParametersAreFoundByNameAndSetFromText) {
    // The two options read their values differently. --set passes text for the parameter to
    // interpret, so "1" becomes Operator 1, "reverse saw" becomes REV SAW and "2" becomes 2.00,
    // while --set-value takes the normalized value, so 0.5 is shown as 50.00%.
    const auto result =
        run_render({"--plugin", kQuenmira.string(), "--set", "Op. 3 mod out=1", "--set", "LFO 2 shape=reverse saw",
                    "--set", "Op. 1 attack time=2", "--set-value", "Op. 1 feedback=0.5", "--list-params"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_THAT(result.out, ContainsRegex("Op\\. 3 mod out +Operator 1"));
    EXPECT_THAT(result.out, ContainsRegex("LFO 2 shape +REV SAW"));
    EXPECT_THAT(result.out, ContainsRegex("Op\\. 1 attack time +2\\.00"));
    EXPECT_THAT(result.out, ContainsRegex("Op\\. 1 feedback +50\\.00%"));

    // The modulation slots and the LFOs' later rows, by name and in their own units.
    const auto slots = run_render({"--plugin", kQuenmira.string(), "--set", "Mod 3 source=CC 1", "--set",
                                   "mod 3 target=LFO 4 amount", "--set", "Mod 3 amount=-50 %", "--set",
                                   "LFO 4 polarity=bipolar", "--set", "LFO 2 delay=500 ms", "--list-params"});
    ASSERT_EQ(slots.exit_code, 0) << slots.err;
    // These rows are matched with their index in front and the normalized value behind, so a
    // parameter that moved to another index fails here. The source is listed under its display
    // name, Mod wheel, though it was typed as CC 1.
    EXPECT_THAT(slots.out, ContainsRegex("131  Mod 3 source +Mod wheel +0\\.096774"));
    EXPECT_THAT(slots.out, ContainsRegex("132  Mod 3 target +LFO 4 amount +1\\.000000"));
    // On a scale from -100% to 100%, -50% lies a quarter of the way up: (-50 + 100) / 200 = 0.25.
    EXPECT_THAT(slots.out, ContainsRegex("133  Mod 3 amount +-50\\.00% +0\\.250000"));
    EXPECT_THAT(slots.out, ContainsRegex("149  LFO 4 polarity +BIPOLAR +1\\.000000"));
    EXPECT_THAT(slots.out, ContainsRegex("146  LFO 2 delay +0\\.50 s +0\\.050000"));
    // This delay was not set. It shows that setting LFO 2 delay and LFO 4 polarity, its neighbours
    // in the list, left it alone.
    EXPECT_THAT(slots.out, ContainsRegex("150  LFO 4 delay +0\\.00 s +0\\.000000"));

    // A refusal names the forms the parameter takes, on one line.
    const auto refused = run_render({"--plugin", kQuenmira.string(), "--set", "Op. 1 pan=60R", "--list-params"});
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_THAT(refused.err, HasSubstr("refused the text '60R' for parameter 'Op. 1 pan', which takes a position "
                                       "from -50L (left) through C to 50R (right), e.g. \"C\", \"25L\""));
    const auto volume =
        run_render({"--plugin", kQuenmira.string(), "--set", "master volume=+20 dB", "--list-params"});
    EXPECT_NE(volume.exit_code, 0);
    // MatchesRegex has to match the entire text, and the outer parts exclude line breaks, so this
    // also proves that the refusal is a single line. HasSubstr in the checks beside it would
    // accept further lines.
    EXPECT_THAT(volume.err, MatchesRegex("[^\n]*refused the text '\\+20 dB' for parameter 'master volume', which "
                                         "takes a level in dB from -inf to 6\\.02 dB, e\\.g\\. \"-6\", "
                                         "\"-6 dB\"[^\n]*\n"));
    // Not every controller number is a source: CC 1 was accepted above, CC 7 is refused.
    const auto source = run_render({"--plugin", kQuenmira.string(), "--set", "Mod 1 source=CC 7", "--list-params"});
    EXPECT_NE(source.exit_code, 0);
    EXPECT_THAT(source.err, HasSubstr("refused the text 'CC 7' for parameter 'Mod 1 source', which takes a source, "
                                      "\"Off\", \"Velocity\""));
}

// The normalized value at the end of the line is left out on purpose: a display text is rounded,
// so typing it back may give a slightly different value while the text stays the same.
struct ListedParameter {
    std::string name;
    std::string display;
};

// The lines of --list-params: index, name in 24 columns, display text in 20, value.
std::vector<ListedParameter> listed_parameters(const std::string& out) {
    std::vector<ListedParameter> parameters;
    std::istringstream lines(out);
    // For a text of blanks alone find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // whole text is erased rather than kept.
    const auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(' ') + 1); };
    for (std::string line; std::getline(lines, line);) {
        // A parameter line has five columns of index, 24 of name, a blank, 20 of display text and
        // another blank, 51 in all, before its value. Shorter lines are not parameters, and
        // skipping them also keeps both substr calls within the line.
        if (line.size() < 51)
            continue;
        // Cut by column rather than split at blanks, because names such as "Op. 1 attack time" and
        // texts such as "0.50 s" contain blanks themselves.
        parameters.push_back({trimmed(line.substr(5, 24)), trimmed(line.substr(30, 20))});
    }
    return parameters;
}

// A preset with every parameter off its default (and one with every parameter at
// each end), listed; then each display text typed with --set into a fresh plug-in
// lists the same texts again.
TEST(QuenmiraRender, EveryListedDisplayTextSetsBackToTheSameText) {
    TemporaryFolder folder;
    const auto preset = folder / "off-defaults.fxp";
    for (const std::string pattern : {"spread", "lowest", "highest"}) {
        SCOPED_TRACE(pattern);
        std::vector<std::string> arguments = {"--plugin", kQuenmira.string()};
        for (std::size_t index = 0; index < parameter_count; ++index) {
            // Steps of 0.0731 wrapped at 1 scatter neighbouring parameters over the range: index 0
            // gets 0.137, index 11 gets 0.9411 and index 12 wraps to 0.0142.
            const double spread = std::fmod(0.137 + 0.0731 * static_cast<double>(index), 1.0);
            const double value = pattern == "spread" ? spread : pattern == "lowest" ? 0.0 : 1.0;
            // The parameter is addressed by index here, so a name that cannot be looked up shows
            // itself in the --set run and not already while the preset is made.
            arguments.insert(arguments.end(), {"--set-value", std::to_string(index) + "=" + std::to_string(value)});
        }
        arguments.insert(arguments.end(), {"--save-preset", preset.string()});
        ASSERT_EQ(run_render(arguments).exit_code, 0);

        const auto shown = run_render({"--plugin", kQuenmira.string(), "--preset", preset.string(), "--list-params"});
        ASSERT_EQ(shown.exit_code, 0) << shown.err;
        const std::vector<ListedParameter> expected = listed_parameters(shown.out);
        // Guards the comparison itself: had listed_parameters skipped a line, that parameter would
        // go unchecked.
        ASSERT_EQ(expected.size(), parameter_count) << shown.out;

        // This run starts from the defaults and does not load the preset, so a text that was
        // accepted but had no effect would show up as the default text.
        std::vector<std::string> typed = {"--plugin", kQuenmira.string()};
        for (const ListedParameter& parameter : expected)
            typed.insert(typed.end(), {"--set", parameter.name + "=" + parameter.display});
        typed.push_back("--list-params");
        const auto again = run_render(typed);
        ASSERT_EQ(again.exit_code, 0) << again.err;
        const std::vector<ListedParameter> listed = listed_parameters(again.out);
        ASSERT_EQ(listed.size(), expected.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(listed[i].name, expected[i].name);
            EXPECT_EQ(listed[i].display, expected[i].display) << expected[i].name;
        }
    }
}

// Every instance draws its own noise seed, as it should in a host; --seed sets it,
// so the same command writes the same file byte for byte.
TEST(QuenmiraRender, TheSameSeedWritesTheSameFileAndOtherSeedsOtherNoise) {
    TemporaryFolder folder;
    write_file(
        folder / "in.mid",
        midi_file(0, 480, {track(concat({note_on(0, 57), note_on(0, 64), note_off(960, 57), note_off(0, 64)}))}));
    // Returns the bytes of the whole file. Each call writes the same out.wav, so a result needed
    // later has to be kept in memory, as seven and unseeded are.
    const auto render = [&](const std::string& preset, std::vector<std::string> seed) {
        std::vector<std::string> arguments = {(folder / "in.mid").string(),
                                              "--plugin",
                                              kQuenmira.string(),
                                              "--preset",
                                              (kDemoFolder / preset).string(),
                                              "--tail",
                                              "0.5",
                                              "-o",
                                              (folder / "out.wav").string(),
                                              "-q"};
        arguments.insert(arguments.end(), seed.begin(), seed.end());
        const auto result = run_render(arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return read_bytes(folder / "out.wav");
    };
    // Used where two renders must differ: comparing decoded samples makes sure that the audio
    // differs and not merely some byte of the header.
    const auto samples = [&](const Bytes& file) { return wav_of(file, folder / "scratch.wav").samples; };

    const Bytes seven = render("noise_perc.fxp", {"--seed", "7"});
    // Without this check a silent render would pass the equality below for any seed.
    EXPECT_GT(peak(wav_of(seven, folder / "scratch.wav")), 0.01f);
    EXPECT_TRUE(render("noise_perc.fxp", {"--seed", "7"}) == seven) << "not the same bytes";
    EXPECT_NE(samples(render("noise_perc.fxp", {"--seed", "8"})), samples(seven));
    // 2^32 + 7: every bit of the seed counts.
    EXPECT_NE(samples(render("noise_perc.fxp", {"--seed", "4294967303"})), samples(seven));
    const Bytes unseeded = render("noise_perc.fxp", {});
    EXPECT_NE(samples(render("noise_perc.fxp", {})), samples(unseeded)) << "without --seed the noise is new";
    // Sines alone sound the same every time, and the file holds no time of writing.
    EXPECT_TRUE(render("bell.fxp", {}) == render("bell.fxp", {}));
}

// A note on channel 5 is heard by default (omni) and with --channel 5, not with
// --channel 1; the channel asked for is saved in the bank, and holds over the
// channel of a bank loaded in the same run.
TEST(QuenmiraRender, ChannelChoosesWhatTheInstrumentHears) {
    TemporaryFolder folder;
    // The helpers count channels from 0, so the 4 here is the channel that --channel calls 5.
    write_file(folder / "in.mid", midi_file(0, 480, {track(concat({note_on(0, 64, 100, 4), note_off(480, 64, 4)}))}));
    const auto render = [&](std::vector<std::string> options) {
        std::vector<std::string> arguments = {(folder / "in.mid").string(), "--plugin", kQuenmira.string(),
                                              "--tail",   "0.2", "-o", (folder / "out.wav").string(), "-q"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto result = run_render(arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return peak(read_wav(folder / "out.wav"));
    };
    EXPECT_GT(render({}), 0.01f);
    EXPECT_GT(render({"--channel", "omni"}), 0.01f);
    EXPECT_GT(render({"--channel", "5"}), 0.01f);
    EXPECT_EQ(render({"--channel", "1"}), 0.0f);
    const std::string bank = (folder / "channel-1.fxb").string();
    // The render is silent just as before; the run is there for the bank it saves.
    EXPECT_EQ(render({"--channel", "1", "--save-bank", bank}), 0.0f);
    EXPECT_EQ(render({"--bank", bank}), 0.0f) << "the bank brings its channel";
    // The order on the command line does not decide here: --channel stands before --bank and still
    // wins.
    EXPECT_GT(render({"--channel", "5", "--bank", bank}), 0.01f) << "--channel holds over the bank's";
}

// --scale and --keymap set the tuning after the preset options: a key the mapping
// leaves out is silent, the bank saved keeps the tuning, and a file that does not
// load stops the run with its reason.
TEST(QuenmiraRender, ScaleAndKeymapSetTheTuning) {
    TemporaryFolder folder;
    const std::string tunings = std::string(QUENMIRA_SOURCE_DIR) + "/data/tunings/";
    // Each key has its own file name, so the MIDI file for one key is not overwritten by that for
    // another.
    const auto key = [&](std::uint8_t note) {
        const std::string file = (folder / ("key" + std::to_string(note) + ".mid")).string();
        write_file(file, midi_file(0, 480, {track(concat({note_on(0, note), note_off(480, note)}))}));
        return file;
    };
    const auto render = [&](const std::string& midi, std::vector<std::string> options) {
        std::vector<std::string> arguments = {midi, "--plugin", kQuenmira.string(), "--tail", "0.2",
                                              "-o", (folder / "out.wav").string(), "-q"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto result = run_render(arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return peak(read_wav(folder / "out.wav"));
    };
    const std::vector<std::string> white{"--scale", tunings + "just-diatonic.scl", "--keymap", tunings + "white-keys.kbm"};
    // Shows that key 61 sounds without a mapping, so that its silence on the next line is the
    // mapping's doing. Key 60 afterwards shows that the mapping does not silence everything.
    EXPECT_GT(render(key(61), {}), 0.01f);
    EXPECT_EQ(render(key(61), white), 0.0f) << "a black key is x in the mapping";
    EXPECT_GT(render(key(60), white), 0.01f);
    const std::string bank = (folder / "white.fxb").string();
    std::vector<std::string> saving = white;
    saving.insert(saving.end(), {"--save-bank", bank});
    // The peak is ignored; this run serves to write the bank.
    render(key(60), saving);
    EXPECT_EQ(render(key(61), {"--bank", bank}), 0.0f) << "the bank brings its tuning";
    // Key 61 sounds again, so a scale given without --keymap also sets aside the mapping that the
    // bank brought along.
    EXPECT_GT(render(key(61), {"--bank", bank, "--scale", tunings + "12-tet.scl"}), 0.01f)
        << "--scale holds over the bank's";

    const auto refused = run_render({key(60), "--plugin", kQuenmira.string(), "-o", (folder / "no.wav").string(),
                                     "--scale", tunings + "white-keys.kbm"});
    EXPECT_NE(refused.exit_code, 0);
    // A key mapping is handed over as a scale. The message must name the option, the file and the
    // place in it; the line number is left open.
    EXPECT_THAT(refused.err, HasSubstr("--scale: white-keys.kbm: scale: line"));
    const auto lonely = run_render({key(60), "--plugin", kQuenmira.string(), "-o", (folder / "no.wav").string(),
                                    "--keymap", tunings + "white-keys.kbm"});
    EXPECT_NE(lonely.exit_code, 0);
    EXPECT_THAT(lonely.err, HasSubstr("--keymap maps the keys of a scale"));
}

// Each run names its generator in the log. Avx512 sounds exactly like Avx; asked for
// where the processor lacks it, or asked for by a name that is no kind, the plug-in
// plays with the kind it detected.
TEST(QuenmiraRender, GeneratorVariableChoosesTheKindAndTheLogNamesIt) {
    TemporaryFolder folder;
    write_file(
        folder / "in.mid",
        midi_file(0, 480, {track(concat({note_on(0, 57), note_on(0, 64), note_off(960, 57), note_off(0, 64)}))}));
    struct Run {
        Wav wav;
        std::string log;
    };
    const auto render = [&](const std::string& requested) {
        // Each request gets a home folder of its own, because the plug-in writes its log below
        // HOME and the lines of several runs must not mix.
        const auto home = folder / ("home-" + (requested.empty() ? std::string("unset") : requested));
        std::filesystem::create_directories(home);
        const auto result = run_render({(folder / "in.mid").string(), "--plugin", kQuenmira.string(), "--preset",
                                        (kDemoFolder / "bell.fxp").string(), "--tail", "0.5", "-o",
                                        (home / "out.wav").string(), "-q"},
                                       {{"HOME", home.string()}, {"QUENMIRA_GENERATOR", requested}});
        EXPECT_EQ(result.exit_code, 0) << requested << ": " << result.err;
        std::stringstream log;
        // Copies the log whole. If the file does not exist nothing is copied, and the empty text
        // then fails the HasSubstr checks.
        log << std::ifstream(home / "tmp" / "Quenmira.log").rdbuf();
        return Run{read_wav(home / "out.wav"), log.str()};
    };
    // Compares bit patterns, which is stricter than comparing floats: 0.0f == -0.0f holds, but
    // their bytes differ. The sizes are compared first so that memcmp stays within both buffers.
    const auto same_bits = [](const Wav& a, const Wav& b) {
        return a.samples.size() == b.samples.size() &&
               std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(float)) == 0;
    };
    __builtin_cpu_init();
    const bool has_avx512 = __builtin_cpu_supports("avx512f") != 0;
    const bool has_avx = __builtin_cpu_supports("avx") != 0;
    // The best kind comes first, since a processor with avx512f has avx too.
    const std::string detected = has_avx512 ? "Avx512" : has_avx ? "Avx" : "Fallback";

    const Run unset = render("");
    EXPECT_THAT(unset.log, HasSubstr("[info] generator " + detected + " (detected)\n"));
    expect_sound_on_both_channels(unset.wav);

    const Run fallback = render("fallback");
    EXPECT_THAT(fallback.log, HasSubstr("generator Fallback (QUENMIRA_GENERATOR=fallback)\n"));
    // Fallback's silence test looks at single frames, not pairs: the two differ only
    // in the second frame of the notes' first pair, whose first frame is below the
    // silence threshold (0.001 before the voice gain of 0.1, the master gain of 1.1
    // and the operators' gains of up to 2, with the attack rising in between).
    ASSERT_EQ(fallback.wav.samples.size(), unset.wav.samples.size());
    for (std::size_t i = 0; i < unset.wav.samples.size(); ++i) {
        if (i == 2 || i == 3) { // frame 1, left and right
            // The tolerance follows from the gains named above: 0.001 * 0.1 * 1.1 * 2 = 0.00022,
            // with the rest left for the rising attack.
            ASSERT_NEAR(fallback.wav.samples[i], unset.wav.samples[i], 5e-4) << i;
        } else {
            ASSERT_EQ(fallback.wav.samples[i], unset.wav.samples[i]) << i;
        }
    }

    const Run bogus = render("sse9");
    EXPECT_THAT(bogus.log, HasSubstr("QUENMIRA_GENERATOR=sse9 is not one of avx512, avx, fallback; generator " +
                                     detected + " (detected)\n"));
    EXPECT_TRUE(same_bits(bogus.wav, unset.wav));

    // Without AVX a request for either of the remaining kinds could not be met, so there is
    // nothing further to compare.
    if (!has_avx)
        return;
    const Run avx = render("avx");
    const Run avx512 = render("avx512");
    EXPECT_THAT(avx.log, HasSubstr("generator Avx (QUENMIRA_GENERATOR=avx)\n"));
    EXPECT_THAT(avx512.log, HasSubstr(has_avx512 ? "generator Avx512 (QUENMIRA_GENERATOR=avx512)\n"
                                                 : "QUENMIRA_GENERATOR=avx512 asks for Avx512, which this "
                                                   "processor cannot run; generator Avx (detected)\n"));
    // Where the processor lacks AVX-512 both runs play with Avx, and this checks no more than that
    // the render repeats. The kinds are really compared on a processor that has both.
    EXPECT_TRUE(same_bits(avx512.wav, avx.wav));
    EXPECT_FALSE(same_bits(fallback.wav, avx.wav)) << "the silence tests differ at the release's end";
}

} // namespace
} // namespace quenmira::render
