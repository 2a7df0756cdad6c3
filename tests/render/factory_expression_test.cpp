// How the factory sounds answer the player, measured in the loaded plug-in: harder
// playing brightens the sounds of the instrument families that do so, the mod wheel
// moves every sound, the top octave does not alias, hard chords keep headroom and a
// single note sits at a working level. Each check runs over the whole set and
// prints its figures per sound.
#include "factory_set.hpp"
#include "render_test_support.hpp"
#include "signal_measures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

namespace quenmira::render::factory {
namespace {

using namespace measure;
using test_support::TemporaryFolder;

double key_hz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }
int home_key(const Sound& sound) { return sound.is_bass() ? 36 : 60; }
std::vector<int> test_chord(const Sound& sound) {
    return sound.is_bass() ? std::vector<int>{31, 35, 36, 38, 40, 43} : std::vector<int>{55, 59, 60, 62, 64, 67};
}

// Keys (except the organ), mallets, basses, brass and reed, harp and pluck, and the
// world instruments brighten when struck harder; the organ, the flute, the clarinet,
// the pads, the sustained leads and the percussion keep their tone.
const std::set<int> kVelocityBrightens = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 21, 22, 29, 30, 31, 32};

// The whole factory bank loaded into one instance, at `rate`.
class FactoryBank {
public:
    explicit FactoryBank(double rate = 44100.0) : instance_(home_.path(), rate) {
        instance_.load_chunk(bank_chunk(), false);
    }
    Instance& select(int program) {
        instance_.select(program);
        return instance_;
    }

private:
    TemporaryFolder home_;
    Instance instance_;
};

// The strongest of the note's first eight harmonics over the excerpt, from 150 Hz
// up (where a frame of 2048 samples resolves a semitone): the partial whose pitch
// stands for the note's.
double strongest_harmonic(const std::vector<float>& samples, double rate, double fundamental) {
    std::vector<double> harmonics;
    for (int harmonic = 1; harmonic <= 8 && harmonic * fundamental < 0.4 * rate; ++harmonic)
        if (harmonic * fundamental >= 150.0)
            harmonics.push_back(harmonic * fundamental);
    const std::vector<double> levels = components_near(samples, rate, harmonics);
    return harmonics[static_cast<std::size_t>(std::max_element(levels.begin(), levels.end()) - levels.begin())];
}

// Velocity 30 against 127 on the home key (C4, basses C2), over the first half
// second: the centroid rises by at least half on the sounds that follow touch.
TEST(FactoryExpression, HarderPlayingBrightensTheSoundsThatFollowTouch) {
    FactoryBank bank;
    const auto& sounds = factory_sounds();
    for (int program = 0; program < kSoundCount; ++program) {
        const Sound& sound = sounds[program];
        Instance& instance = bank.select(program);
        const int key = home_key(sound);
        const double soft =
            spectral_centroid(excerpt(instance.play({key}, 30, 0.6, 0.0).mono(), instance.rate(), 0.0, 0.5), instance.rate());
        const double hard =
            spectral_centroid(excerpt(instance.play({key}, 127, 0.6, 0.0).mono(), instance.rate(), 0.0, 0.5), instance.rate());
        const bool follows = kVelocityBrightens.count(sound.number()) > 0;
        std::printf("%-20s velocity 30 %7.0f Hz  127 %7.0f Hz  ratio %5.2f%s\n", sound.name.c_str(), soft, hard,
                    hard / soft, follows ? "  (must brighten)" : "");
        if (follows) {
            EXPECT_GE(hard / soft, 1.5) << sound.name << ": the centroid rises only from " << soft << " Hz to " << hard
                                        << " Hz between velocity 30 and 127";
        }
    }
}

// The mod wheel at 127 against 0, on a note of the home key held 2.5 s at velocity
// 100: the centroid over its first 1.25 s moves by at least 10 %, or the pitch from
// 0.8 s on swings at least 5 cents further either way.
TEST(FactoryExpression, TheModWheelMovesEverySound) {
    FactoryBank bank;
    const auto& sounds = factory_sounds();
    for (int program = 0; program < kSoundCount; ++program) {
        const Sound& sound = sounds[program];
        Instance& instance = bank.select(program);
        const double rate = instance.rate();
        const int key = home_key(sound);
        double centroid[2], depth[2];
        for (int wheel = 0; wheel < 2; ++wheel) {
            instance.controller(1, wheel ? 127 : 0);
            const std::vector<float> note = instance.play({key}, 100, 2.5, 0.0).mono();
            centroid[wheel] = spectral_centroid(excerpt(note, rate, 0.0, 1.25), rate);
            const std::vector<float> held = excerpt(note, rate, 0.8, 2.5);
            const double partial = strongest_harmonic(held, rate, key_hz(key));
            depth[wheel] = vibrato_depth(pitch_track(held, rate, partial, partial));
        }
        const double moved = centroid[1] / centroid[0] - 1.0;
        const double vibrato = depth[1] - depth[0];
        std::printf("%-20s centroid %7.0f -> %7.0f Hz (%+6.1f %%)  vibrato %5.1f -> %5.1f cents\n", sound.name.c_str(),
                    centroid[0], centroid[1], 100.0 * moved, depth[0], depth[1]);
        EXPECT_TRUE(std::fabs(moved) >= 0.10 || vibrato >= 5.0)
            << sound.name << ": the wheel moves the centroid by " << 100.0 * moved << " % and adds " << vibrato
            << " cents of vibrato";
    }
}

// Writes raw interleaved f32 samples.
void write_raw(const std::filesystem::path& path, const Stereo& sound) {
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < sound.left.size(); ++i) {
        out.write(reinterpret_cast<const char*>(&sound.left[i]), sizeof(float));
        out.write(reinterpret_cast<const char*>(&sound.right[i]), sizeof(float));
    }
}

Stereo read_raw(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    Stereo sound;
    float frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        sound.left.push_back(frame[0]);
        sound.right.push_back(frame[1]);
    }
    return sound;
}

// The render at 176.4 kHz brought down to 44.1 kHz by sox's linear-phase resampler,
// which removes everything above 22.05 kHz and compensates its own delay, so that
// output frame n is input time n / 44100 s.
Stereo resampled(const Stereo& high, const TemporaryFolder& folder) {
    const auto in = folder / "high.f32", out = folder / "low.f32";
    write_raw(in, high);
    const int status = test::run_command("sox -V1 -t f32 -r 176400 -c 2 '" + in.string() + "' -t f32 '" +
                                         out.string() + "' rate -v 44100");
    EXPECT_EQ(status, 0) << "sox could not resample";
    return read_raw(out);
}

// A render's sample n holds the note at time (n + 1) / rate (the oscillators advance
// before they sound): one sample put in front makes sample n time n / rate at any
// rate, so that the two renders line up.
Stereo on_time(Stereo sound) {
    sound.left.insert(sound.left.begin(), 0.0f);
    sound.right.insert(sound.right.begin(), 0.0f);
    return sound;
}

// Energy of the difference between two renders relative to the second one, in dB,
// over the frames both have, both channels.
double difference_db(const Stereo& rendered, const Stereo& clean) {
    const std::size_t frames = std::min(rendered.left.size(), clean.left.size());
    double difference = 0.0, note = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double l = rendered.left[i] - clean.left[i], r = rendered.right[i] - clean.right[i];
        difference += l * l + r * r;
        note += double(clean.left[i]) * clean.left[i] + double(clean.right[i]) * clean.right[i];
    }
    return 10.0 * std::log10(std::max(difference, 1e-30) / std::max(note, 1e-30));
}

// C7 (key 96) struck at velocity 127, held 0.6 s and released for 0.4 s, rendered
// at 44.1 kHz and at 176.4 kHz with the same noise seed, both lined up on the note's
// start. What the 44.1 kHz render holds that the oversampled one, brought down to
// 44.1 kHz, does not is what the lower rate adds: partials folded back from above
// 22.05 kHz, and the coarser steps of the LFOs and slots, which move every 16
// samples. Its energy, over the whole second and both channels, stays 40 dB below
// the note's. Noise operators are silenced in both (noise is meant to fill the
// band). Program 128, the initial sound's plain sine, shows first that the method
// itself reads far below that.
TEST(FactoryExpression, TheTopOctaveDoesNotAlias) {
    TemporaryFolder folder;
    const auto& sounds = factory_sounds();
    // Fresh instances for every sound: a voice's oscillators run on from where its
    // last note left them, which is a different phase at each rate.
    const auto difference_of = [&](int program) {
        FactoryBank low(44100.0), high(176400.0);
        Instance* pair[2] = {&low.select(program), &high.select(program)};
        for (Instance* instance : pair)
            for (int op = 1; op <= 4; ++op)
                if (instance->shown("Op. " + std::to_string(op) + " wave") == "Noise") {
                    EXPECT_TRUE(instance->set_text("Op. " + std::to_string(op) + " volume", "0"));
                }
        const Stereo at_rate = on_time(pair[0]->play({96}, 127, 0.6, 0.4));
        return difference_db(at_rate, resampled(on_time(pair[1]->play({96}, 127, 0.6, 0.4)), folder));
    };
    const double method = difference_of(127);
    std::printf("%-20s difference %6.1f dB\n", "(initial sound)", method);
    ASSERT_LT(method, -60.0) << "the renders of a plain sine at the two rates do not line up";
    for (int program = 0; program < kSoundCount; ++program) {
        const double difference = difference_of(program);
        std::printf("%-20s difference %6.1f dB\n", sounds[program].name.c_str(), difference);
        EXPECT_LE(difference, -40.0) << sounds[program].name << ": C7 folds back " << difference
                                     << " dB of the note's energy";
    }
}

// The test chord (55 59 60 62 64 67; basses 31 35 36 38 40 43) struck at velocity
// 127 and held 4 s peaks at -1 dBFS at most; the home key alone at velocity 100
// peaks between -24 and -8 dBFS.
TEST(FactoryExpression, ChordsKeepHeadroomAndANoteSitsAtAWorkingLevel) {
    FactoryBank bank;
    const auto& sounds = factory_sounds();
    for (int program = 0; program < kSoundCount; ++program) {
        const Sound& sound = sounds[program];
        Instance& instance = bank.select(program);
        const double chord = decibels(instance.play(test_chord(sound), 127, 4.0, 2.0).peak());
        const double note = decibels(instance.play({home_key(sound)}, 100, 4.0, 2.0).peak());
        std::printf("%-20s chord at 127 %6.1f dBFS  note at 100 %6.1f dBFS\n", sound.name.c_str(), chord, note);
        EXPECT_LE(chord, -1.0) << sound.name << ": the chord at velocity 127 peaks at " << chord << " dBFS";
        EXPECT_GE(note, -24.0) << sound.name << ": a note at velocity 100 peaks at " << note << " dBFS";
        EXPECT_LE(note, -8.0) << sound.name << ": a note at velocity 100 peaks at " << note << " dBFS";
    }
}

} // namespace
} // namespace quenmira::render::factory
