// The factory sound set in data/factory: the bank and the preset files hold the sounds
// exactly as their .sound files describe them, every sound plays its group's phrase
// at an even level without DC or non-finite samples, and every sound is heard on
// every key from 24 to 96. Spectrograms of the phrases go to artifacts/factory/.
#include "factory_set.hpp"
#include "host/test_host.hpp"
#include "midi_file.hpp"
#include "preset_file.hpp"
#include "render_test_support.hpp"
#include "signal_measures.hpp"
#include "tempo_map.hpp"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

extern char** environ;

namespace quenmira::render {
namespace {

using namespace test_support;
using namespace factory;
using measure::decibels;
namespace fs = std::filesystem;
using test::StereoBlock;
using test::TestHost;

// Applies a sound's settings to the current program as a host would: text through
// effString2Parameter, values through setParameter. Failures name the setting.
void apply(Instance& instance, const Sound& sound) {
    TestHost& host = instance.host();
    host.dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>(sound.name.c_str()));
    for (const Setting& setting : sound.settings) {
        SCOPED_TRACE(sound.stem + ": " + setting.parameter + " = " + setting.value);
        const int index = instance.index_of(setting.parameter);
        ASSERT_GE(index, 0) << "no such parameter";
        if (setting.from_text) {
            EXPECT_EQ(host.dispatch(vst2::effString2Parameter, index, 0, const_cast<char*>(setting.value.c_str())), 1)
                << "text refused";
        } else {
            host.set_parameter(index, std::stof(setting.value));
            EXPECT_EQ(host.text(vst2::effGetParamDisplay, index, 64), setting.shown);
        }
    }
}

TEST(FactorySounds, ThirtyTwoSoundsInEightGroupsOfFour) {
    const auto& sounds = factory_sounds();
    ASSERT_EQ(sounds.size(), std::size_t(kSoundCount));
    std::map<std::string, int> per_group;
    std::set<std::string> names;
    for (const Sound& sound : sounds) {
        EXPECT_FALSE(sound.name.empty()) << sound.stem;
        EXPECT_LE(sound.name.size(), 24u) << sound.stem << ": a program name has at most 24 bytes";
        EXPECT_TRUE(names.insert(sound.name).second) << "two sounds named " << sound.name;
        EXPECT_TRUE(fs::exists(kFactory / "phrases" / (sound.group + ".mid"))) << sound.stem;
        ++per_group[sound.group];
    }
    EXPECT_EQ(per_group.size(), 8u);
    for (const auto& [group, count] : per_group)
        EXPECT_EQ(count, 4) << group;
}

// The committed bank and preset files are what the .sound files say (a sound edited
// without running scripts/make_factory_presets.sh fails here), and the programs after
// the factory sounds are the plug-in's initial sound, as in a fresh instance.
TEST(FactorySounds, BankAndPresetFilesHoldTheSoundsAsWritten) {
    TemporaryFolder home;
    Instance expected(home.path());
    const std::vector<float> initial = expected.values();
    const auto& sounds = factory_sounds();
    for (int program = 0; program < kSoundCount; ++program) {
        expected.select(program);
        apply(expected, sounds[program]);
    }

    Instance loaded(home.path());
    loaded.select(5);
    loaded.load_chunk(bank_chunk(), false);
    EXPECT_EQ(loaded.host().dispatch(vst2::effGetProgram), 5) << "a bank load keeps the program number";
    Instance single(home.path());
    for (int program = 0; program < 128; ++program) {
        SCOPED_TRACE("program " + std::to_string(program + 1));
        loaded.select(program);
        if (program >= kSoundCount) {
            char number[12]; // room for any int, which the compiler cannot rule out
            std::snprintf(number, sizeof number, "%03d", program + 1);
            EXPECT_EQ(loaded.program_name(), number);
            EXPECT_EQ(loaded.values(), initial);
            continue;
        }
        const Sound& sound = sounds[program];
        expected.select(program);
        EXPECT_EQ(loaded.program_name(), sound.name);
        EXPECT_EQ(loaded.values(), expected.values());

        const ProgramFile preset = decode_program_file(read_bytes(kFactory / "presets" / (sound.stem + ".fxp")));
        EXPECT_EQ(preset.name, sound.name);
        single.load_chunk(preset.chunk, true);
        EXPECT_EQ(single.program_name(), sound.name);
        EXPECT_EQ(single.values(), expected.values());
    }
}

// quenmira-render --bank takes the whole bank in: saved again, every program's name and
// values come out as they went in.
TEST(FactorySounds, RendererLoadsTheBank) {
    TemporaryFolder folder;
    const auto copy = folder / "copy.fxb";
    const auto preset = folder / "program.fxp";
    const auto result = run_render({"--plugin", kQuenmira.string(), "--bank", kBankFile.string(), "--save-bank",
                                    copy.string(), "--program", "12", "--save-preset", preset.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(decode_bank_file(read_bytes(copy)).chunk, bank_chunk());
    const ProgramFile program = decode_program_file(read_bytes(preset));
    const auto& sound = factory_sounds()[12];
    EXPECT_EQ(program.name, sound.name);
    EXPECT_EQ(program.chunk, decode_program_file(read_bytes(kFactory / "presets" / (sound.stem + ".fxp"))).chunk);
}

struct PhraseLevels {
    double peak = 0.0;
    double rms = 0.0; // over the phrase, up to its last note-off
    double dc[2] = {0.0, 0.0};
    bool finite = true;
};

PhraseLevels measure(const Wav& wav, std::size_t phrase_frames) {
    PhraseLevels levels;
    double sum[2] = {0.0, 0.0}, phrase_square = 0.0;
    for (std::size_t frame = 0; frame < static_cast<std::size_t>(wav.frames); ++frame) {
        for (int channel = 0; channel < 2; ++channel) {
            const double sample = wav.samples[frame * 2 + channel];
            levels.finite = levels.finite && std::isfinite(sample);
            levels.peak = std::max(levels.peak, std::fabs(sample));
            sum[channel] += sample;
            if (frame < phrase_frames)
                phrase_square += sample * sample;
        }
    }
    for (int channel = 0; channel < 2; ++channel)
        levels.dc[channel] = std::fabs(sum[channel] / double(wav.frames));
    levels.rms = std::sqrt(phrase_square / double(2 * std::max<std::size_t>(phrase_frames, 1)));
    return levels;
}

// The frame at `rate` where the phrase's last event plays.
std::size_t phrase_frames(const fs::path& midi, int rate) {
    const MidiFile file = read_midi_file(midi);
    EXPECT_LE(file.tempo_map.size(), 1u) << "a phrase keeps one tempo";
    const std::uint64_t last_tick = file.messages.empty() ? 0 : file.messages.back().tick;
    return static_cast<std::size_t>(TempoMap(file, rate).frame_of_tick(last_tick).value_or(0));
}

// Starts sox on a spectrogram of the render; the pictures are drawn while the next
// sounds render, and `finish_spectrograms` waits for them.
pid_t start_spectrogram(const fs::path& wav, const fs::path& png, const std::string& title) {
    fs::create_directories(png.parent_path());
    std::vector<std::string> arguments = {"sox", "-V1", wav.string(), "-n", "remix", "1,2", "spectrogram", "-x",
                                          "600", "-y",  "300",        "-t", title,   "-o",  png.string()};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    EXPECT_EQ(posix_spawnp(&child, "sox", nullptr, nullptr, argv.data(), environ), 0) << "sox is not installed";
    return child;
}

void finish_spectrograms(const std::vector<pid_t>& children) {
    for (const pid_t child : children) {
        if (child <= 0)
            continue;
        const std::optional<int> status = quenmira::test::wait_for_exit(child, quenmira::test::command_deadline);
        if (!status) {
            ADD_FAILURE() << "sox still drew a spectrogram after the deadline, killed";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "sox failed to draw a spectrogram";
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// How far below the rest of the set each group's phrase is meant to sit. Every sound
// is levelled so that a six-note chord struck at velocity 127 keeps 1 dB of headroom;
// at that level a single line (leads, world) carries 2 dB less energy than chords, a
// line of fast-decaying mallet notes 3 dB less, and the percussion phrase, nine short
// hits and a gated chord, 7.5 dB less.
const std::map<std::string, double> kGroupOffset = {
    {"keys", 0.0},     {"basses", 0.0}, {"brass", 0.0},  {"pads", 0.0},
    {"leads", -2.0},   {"world", -2.0}, {"mallets", -3.0}, {"percussion", -7.5},
};

// Levels are those of the phrase as a musician hears it: less its group's offset,
// every phrase's RMS lies within 3 dB of the set's median, so switching sounds needs
// no fader move; no phrase peaks above -1 dBFS.
TEST(FactorySounds, EveryPhraseRendersAtASensibleLevel) {
    const char* artifacts = std::getenv("QUENMIRA_ARTIFACTS");
    const fs::path pictures = fs::path(artifacts ? artifacts : QUENMIRA_BINARY_DIR "/artifacts") / "factory";
    TemporaryFolder folder;
    std::vector<std::pair<std::string, double>> levelled; // name, RMS less the group's offset
    std::vector<pid_t> spectrograms;
    const auto& sounds = factory_sounds();
    for (int program = 0; program < kSoundCount; ++program) {
        const Sound& sound = sounds[program];
        SCOPED_TRACE(sound.stem);
        ASSERT_EQ(kGroupOffset.count(sound.group), 1u) << "no level offset for the group " << sound.group;
        const fs::path phrase = kFactory / "phrases" / (sound.group + ".mid");
        const fs::path wav = folder / (sound.stem + ".wav");
        const auto result =
            run_render({phrase.string(), "--plugin", kQuenmira.string(), "--bank", kBankFile.string(), "--program",
                        std::to_string(program), "--tail", "1", "-q", "-o", wav.string()});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        if (result.exit_code != 0)
            continue;
        const Wav rendered = read_wav(wav);
        const PhraseLevels levels = measure(rendered, phrase_frames(phrase, rendered.rate));
        EXPECT_TRUE(levels.finite);
        EXPECT_LE(decibels(levels.peak), -1.0);
        EXPECT_LT(std::max(levels.dc[0], levels.dc[1]), 0.001) << "DC offset above -60 dBFS";
        levelled.emplace_back(sound.name, decibels(levels.rms) - kGroupOffset.at(sound.group));
        std::printf("%-20s %-11s peak %6.1f dBFS  RMS %6.1f dBFS (%+.1f for its group)  DC %6.1f dBFS\n",
                    sound.name.c_str(), sound.group.c_str(), decibels(levels.peak), decibels(levels.rms),
                    levelled.back().second - decibels(levels.rms), decibels(std::max(levels.dc[0], levels.dc[1])));
        spectrograms.push_back(start_spectrogram(wav, pictures / (sound.stem + ".png"), sound.name));
    }
    finish_spectrograms(spectrograms);
    std::vector<double> values;
    for (const auto& member : levelled)
        values.push_back(member.second);
    const double middle = median(values);
    std::printf("median of the levelled phrase RMS: %.1f dBFS\n", middle);
    for (const auto& [name, rms] : levelled)
        EXPECT_NEAR(rms, middle, 3.0) << name << ": levelled RMS " << rms << " dBFS, the set's median " << middle;
}

// Each key held a quarter of a second at velocity 100 must be heard: a peak above
// -40 dBFS (a note of the home key peaks at -24 to -8 dBFS). Releases are shortened to the
// minimum first, which changes nothing while the key is held and lets each key be
// measured alone without waiting out long tails.
TEST(FactorySounds, EverySoundIsHeardOnEveryKeyFrom24To96) {
    TemporaryFolder home;
    Instance instance(home.path());
    instance.load_chunk(bank_chunk(), false);
    const auto& sounds = factory_sounds();
    for (int program = 0; program < kSoundCount; ++program) {
        instance.select(program);
        for (int op = 1; op <= 4; ++op)
            instance.host().set_parameter(instance.index_of("Op. " + std::to_string(op) + " release time"), 0.0f);
        instance.host().process(512); // the new release times take effect
        std::vector<int> silent_keys;
        double quietest = 1.0;
        for (int key = 24; key <= 96; ++key) {
            instance.host().send_midi({{0x90, std::uint8_t(key), 100, 0}});
            double peak = 0.0;
            for (int block = 0; block < 22; ++block) {
                const StereoBlock out = instance.host().process(512);
                for (std::size_t i = 0; i < out.left.size(); ++i)
                    peak = std::max({peak, std::fabs(double(out.left[i])), std::fabs(double(out.right[i]))});
            }
            instance.host().send_midi({{0x80, std::uint8_t(key), 0, 0}});
            for (int block = 0; block < 40; ++block) {
                const StereoBlock out = instance.host().process(512);
                if (std::all_of(out.left.begin(), out.left.end(), [](float s) { return s == 0.0f; }) &&
                    std::all_of(out.right.begin(), out.right.end(), [](float s) { return s == 0.0f; }))
                    break;
            }
            if (decibels(peak) < -40.0)
                silent_keys.push_back(key);
            quietest = std::min(quietest, peak);
        }
        EXPECT_TRUE(silent_keys.empty()) << sounds[program].name << " is not heard on " << silent_keys.size()
                                         << " keys, the first " << silent_keys.front();
        RecordProperty(sounds[program].stem + "_quietest_key_dbfs", std::to_string(decibels(quietest)));
    }
}

} // namespace
} // namespace quenmira::render
