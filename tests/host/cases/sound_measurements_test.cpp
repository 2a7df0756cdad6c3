// What a musician hears of the envelope, frequency, routing, touch and keyboard
// settings, measured in the sound of the loaded plug-in: levels along a decay, the
// pitch of a note from its zero crossings, where an FM pair's sidebands appear, how
// velocity brightens, and how the key changes level and stage times.
#include "host/cases/plugin_fixture.hpp"
#include "host/cases/zero_crossings.hpp"
#include "support/spectrum.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

using namespace quenmira::test;

namespace {

constexpr double rate = 44100.0;
constexpr double voice_gain = 0.1; // at velocity 127 and master volume 0 dB
constexpr double centre_gain = 0.7071067811865476;

class SoundMeasurements : public LoadedPlugin {
protected:
    void set_value(const std::string& parameter, double sync) {
        host_.set_parameter(index_of(parameter), static_cast<float>(sync));
    }
    std::vector<float> render(int frames) { return render_left(host_, frames, 512); }
    // One note from the start of a block: `frames` of it held, then released until
    // its voice has long ended, so the next note starts afresh.
    std::vector<float> play(int key, int velocity, int frames) {
        host_.send_midi({{0x90, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity), 0}});
        std::vector<float> note = render(frames);
        host_.send_midi({{0x80, static_cast<std::uint8_t>(key), 0, 0}});
        render(static_cast<int>(rate));
        return note;
    }
};

std::vector<float> excerpt(const std::vector<float>& samples, double from, double to) {
    return {samples.begin() + static_cast<std::ptrdiff_t>(from * rate),
            samples.begin() + static_cast<std::ptrdiff_t>(to * rate)};
}

double spectral_centroid(const std::vector<float>& samples) { return quenmira::test::spectral_centroid(samples, rate); }

double rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// The first time (s) after the loudest sample from which the level, the largest
// magnitude over the next `period` seconds, is below `level`.
double time_below(const std::vector<float>& samples, double level, double period) {
    const auto window = static_cast<std::size_t>(period * rate) + 1;
    const auto loudest = static_cast<std::size_t>(
        std::max_element(samples.begin(), samples.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
        samples.begin());
    for (std::size_t i = loudest; i + window <= samples.size(); ++i) {
        bool below = true;
        for (std::size_t k = i; below && k < i + window; ++k)
            below = std::fabs(samples[k]) < level;
        if (below)
            return static_cast<double>(i) / rate;
    }
    return -1.0;
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// The decay curve as the instrument defines it: from `from` to `to` along the
// logarithmic table for stages of 10 ms or longer.
double decay_level(double from, double to, double elapsed, double length) {
    const auto table = [](int i) { return std::log10(1.0 + 9.0 * i / 31.0); };
    if (elapsed >= length)
        return to;
    const double f = 31.0 * elapsed / length;
    const int i = static_cast<int>(f);
    const double shaped = table(i) + (table(std::min(i, 30) + 1) - table(i)) * (f - i);
    return from + (to - from) * shaped;
}

// The largest magnitude within 2.5 ms of `seconds`: more than a period of the A4.
double amplitude_at(const std::vector<float>& samples, double seconds) {
    const auto centre = static_cast<std::ptrdiff_t>(seconds * rate);
    double peak = 0.0;
    for (std::ptrdiff_t i = centre - 110; i <= centre + 110; ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(samples.at(static_cast<std::size_t>(i)))));
    return peak;
}

// Amplitude of the component at `hz` over one second of samples (Hann window,
// so a sine on a whole number of Hz reads as its amplitude).
double component(const std::vector<float>& samples, double hz) {
    const std::size_t n = samples.size();
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
        const double angle = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        re += samples[i] * window * std::cos(angle);
        im -= samples[i] * window * std::sin(angle);
    }
    return 4.0 * std::hypot(re, im) / static_cast<double>(n);
}

} // namespace

TEST_F(SoundMeasurements, DecayReachesItsLevelAtAttackPlusDecayTimeAndNotBefore) {
    set_text("Op. 1 attack time", "0.004");
    set_text("Op. 1 decay time", "1");
    set_value("Op. 1 decay vol", 0.2);
    host_.send_midi({{0x90, 69, 127, 0}});
    const std::vector<float> note = render(static_cast<int>(1.6 * rate));
    const double attack = 0.004, decay = 1.0, level = 0.2;
    for (double t : {0.1, 0.25, 0.5, 0.75, 0.95, 1.1, 1.3, 1.5}) {
        const double expected = decay_level(1.0, level, t - attack, decay);
        const double heard = amplitude_at(note, t) / (voice_gain * centre_gain);
        EXPECT_NEAR(heard, expected, 0.01 + 0.01 * expected) << "at " << t << " s";
    }
    // Still on its way down just before attack + decay: above the decay level by
    // more than the measurement's error.
    EXPECT_GT(amplitude_at(note, 0.95) / (voice_gain * centre_gain), level + 0.012);
}

TEST_F(SoundMeasurements, FrequencyIsBaseTimesRatioTimesFreeTimesFine) {
    struct Case {
        const char* ratio; // text, as typed into the host
        double free_sync;  // free and fine take no text: their table positions
        double fine_sync;
        double factor; // ratio x free x fine
    };
    const Case cases[] = {
        {"1", 6.0 / 13.0, 1.0, 1.2},                     // fine 1.2
        {"1", 8.0 / 13.0, 0.5, 2.0},                     // free 2.0
        {"2", 7.0 / 13.0, 3.0 / 16.0, 2.0 * 1.5 * 0.95}, // all three off 1
        {"0.5", 5.0 / 13.0, 11.0 / 16.0, 0.5 * 0.75 * 1.02},
    };
    const double c4 = 440.0 * std::pow(2.0, -9.0 / 12.0);
    for (const Case& c : cases) {
        set_text("Op. 1 freq ratio", c.ratio);
        set_value("Op. 1 freq free", c.free_sync);
        set_value("Op. 1 freq fine", c.fine_sync);
        host_.send_midi({{0x90, 60, 127, 0}});
        render(2205);
        const double heard = frequency_of(render(static_cast<int>(2 * rate)));
        EXPECT_NEAR(heard, c4 * c.factor, 1e-4 * c4 * c.factor) << "ratio " << c.ratio << " factor " << c.factor;
        host_.send_midi({{0x80, 60, 0, 0}});
        render(static_cast<int>(0.5 * rate));
    }
}

// Operators 1, 2 and 3 as carriers at 440, 1320 and 1760 Hz (2 and 3 straight to the
// output); operator 3 or 4 as a pure modulator at 440 x 0.5 x 0.5 x 0.9 = 99 Hz.
// Its "mod out" decides which carrier grows sidebands at the carrier +- 99 Hz.
TEST_F(SoundMeasurements, AModOutChoicePutsTheSidebandsOnTheChosenCarrierOnly) {
    struct Case {
        int modulator; // operator number
        const char* mod_out;
        int carrier;
    };
    const Case cases[] = {{3, "1", 1}, {3, "2", 2}, {4, "1", 1}, {4, "2", 2}, {4, "3", 3}};
    const double carriers[] = {440.0, 1320.0, 1760.0}, modulator_hz = 99.0;
    for (int slot = 1; const Case& c : cases) {
        SCOPED_TRACE("Op. " + std::to_string(c.modulator) + " mod out " + c.mod_out);
        host_.dispatch(vst2::effSetProgram, 0, slot++); // a fresh program of the built-in bank per case
        set_text("Op. 2 volume", "1");
        set_value("Op. 2 additive", 1.0);
        set_text("Op. 2 freq ratio", "3");
        const bool three_carries = c.modulator == 4;
        set_text("Op. 3 volume", "1");
        set_value("Op. 3 additive", three_carries ? 1.0 : 0.0);
        set_text("Op. 3 freq ratio", three_carries ? "4" : "0.5");
        const std::string modulator = "Op. " + std::to_string(c.modulator);
        set_text(modulator + " freq ratio", "0.5");
        set_value(modulator + " freq free", 4.0 / 13.0); // 0.5
        set_value(modulator + " freq fine", 2.0 / 16.0); // 0.9
        set_value(modulator + " additive", 0.0);
        set_text(modulator + " volume", "1");
        set_text(modulator + " mod out", c.mod_out);

        host_.send_midi({{0x90, 69, 127, 0}});
        render(4410);
        const std::vector<float> second = render(static_cast<int>(rate));
        host_.send_midi({{0x80, 69, 0, 0}});
        render(static_cast<int>(0.5 * rate));

        const int carrier_count = three_carries ? 3 : 2;
        for (int k = 1; k <= carrier_count; ++k) {
            const double fc = carriers[k - 1];
            const double sidebands = component(second, fc - modulator_hz) + component(second, fc + modulator_hz);
            const double carrier = component(second, fc);
            if (k == c.carrier)
                EXPECT_GT(sidebands, 0.2 * carrier) << "carrier " << k << " at " << fc << " Hz is modulated";
            else
                EXPECT_LT(sidebands, 1e-3 * carrier) << "carrier " << k << " at " << fc << " Hz is left alone";
            EXPECT_GT(carrier, 0.01) << "carrier " << k << " sounds";
        }
    }
}

// A 1:1 FM pair, operator 2 at full volume modulating operator 1: with operator 2's
// velocity sensitivity at 100 %, a hard note is much brighter than a soft one.
TEST_F(SoundMeasurements, VelocityOnTheModulatorBrightensHardNotes) {
    set_text("Op. 2 volume", "1");
    set_value("Op. 1 mod index", 0.6);
    set_text("Op. 2 velocity", "100");
    const double hard = spectral_centroid(excerpt(play(69, 127, static_cast<int>(0.6 * rate)), 0.2, 0.55));
    const double soft = spectral_centroid(excerpt(play(69, 30, static_cast<int>(0.6 * rate)), 0.2, 0.55));
    std::printf("spectral centroid, 200-550 ms: velocity 127 %.0f Hz, velocity 30 %.0f Hz, ratio %.2f\n", hard, soft,
                hard / soft);
    EXPECT_GE(hard, 2.0 * soft);
}

TEST_F(SoundMeasurements, LevelScalingOfMinus6DbPerOctaveTakesC6TwelveDbDown) {
    const int c6 = 84;
    const double unscaled = rms(excerpt(play(c6, 127, static_cast<int>(0.5 * rate)), 0.1, 0.5));
    set_text("Op. 1 scale high", "-6"); // above the break key, C4 by default
    const double scaled = rms(excerpt(play(c6, 127, static_cast<int>(0.5 * rate)), 0.1, 0.5));
    const double change = decibels(scaled / unscaled);
    std::printf("C6 with -6 dB/oct above C4: %.2f dB against unscaled\n", change);
    EXPECT_NEAR(change, -12.0, 0.5);
}

// Rate scaling at 100 %: each octave above the break key halves the stage times, so
// C6 decays 2^3 = 8 times as fast as C3. The decay is timed between two levels on
// its way down, so the attack and the note's start drop out.
TEST_F(SoundMeasurements, RateScalingMakesAC6DecayEightTimesShorterThanAC3) {
    set_text("Op. 1 decay time", "1");
    set_value("Op. 1 decay vol", 0.0);
    set_text("Op. 1 rate scale", "100");
    const double full = voice_gain * centre_gain;
    struct Note {
        int key;
        double seconds; // long enough for the decay of C3, 2 s
    };
    double decay[2];
    for (int i = 0; const Note& note : {Note{48, 2.5}, Note{84, 0.5}}) {
        const std::vector<float> samples = play(note.key, 127, static_cast<int>(note.seconds * rate));
        const double period = 1.0 / (440.0 * std::pow(2.0, (note.key - 69) / 12.0));
        const double down_1_db = time_below(samples, full * std::pow(10.0, -1.0 / 20.0), period);
        const double down_20_db = time_below(samples, full * 0.1, period);
        ASSERT_GT(down_1_db, 0.0) << note.key;
        ASSERT_GT(down_20_db, down_1_db) << note.key;
        decay[i++] = down_20_db - down_1_db;
    }
    std::printf("decay from -1 dB to -20 dB: C3 %.4f s, C6 %.4f s, ratio %.3f\n", decay[0], decay[1],
                decay[0] / decay[1]);
    EXPECT_NEAR(decay[0] / decay[1], 8.0, 8.0 * 0.02);
}

// A release of 2 s in the x10 range lasts 20 s: still heard at 19.9 s, silent one
// chunk after 20 s.
TEST_F(SoundMeasurements, ATwentySecondReleaseSoundsToItsEndAndThenStops) {
    set_text("Op. 1 release time", "2");
    set_text("Op. 1 release range", "x10");
    host_.send_midi({{0x90, 69, 127, 0}});
    render(static_cast<int>(0.1 * rate) / 512 * 512); // whole blocks: the release starts at a chunk
    host_.send_midi({{0x80, 69, 0, 0}});
    const std::vector<float> release = render(static_cast<int>(20.5 * rate));
    const double at_19_9 = amplitude_at(release, 19.9);
    const double start = amplitude_at(release, 0.003);
    const std::size_t chunk = 16;
    const auto end = static_cast<std::size_t>(20.0 * rate) + chunk;
    double after = 0.0;
    for (std::size_t i = end; i < release.size(); ++i)
        after = std::max(after, std::fabs(static_cast<double>(release[i])));
    std::printf("release of 20 s: %.1f dBFS at 19.9 s (%.1f dB below its start), peak after 20 s + 16 frames %g\n",
                decibels(at_19_9), decibels(start / at_19_9), after);
    EXPECT_GT(decibels(at_19_9), -100.0);
    EXPECT_EQ(after, 0.0);
}
