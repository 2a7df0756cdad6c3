// What a musician hears of an LFO's polarity and delay, measured in the pitch of
// the loaded plug-in's A4: a bipolar vibrato swings evenly about the note and starts
// on it; a delayed one leaves the note alone until it sets in and then fades in.
#include "host/cases/plugin_fixture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace quenmira::test;

namespace {

constexpr double rate = 44100.0;
constexpr double a4 = 440.0;

// Master frequency maps its sync value linearly between 438, 440, 442 and 445 Hz,
// one eleventh of the range apart: +10 cents (442.546 Hz) lies 2 / 22 + 0.546 / 33 =
// 0.1074 above 440 Hz's sync value, −10 cents (437.462 Hz) 0.1072 below it. An amount
// of 0.1074 swings the pitch by about 10 cents either way.
constexpr const char* ten_cents_amount = "0.1074";

// One pitch reading per period: the time (s) halfway through it and its pitch in
// cents against A4, from rising zero crossings placed between their samples.
struct PitchReading {
    double time;
    double cents;
};

std::vector<PitchReading> pitch_track(const std::vector<float>& samples) {
    std::vector<PitchReading> track;
    double previous = -1.0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double a = samples[i - 1], b = samples[i];
        if (a < 0.0 && b >= 0.0) {
            const double at = static_cast<double>(i - 1) + a / (a - b);
            if (previous >= 0.0) {
                const double hz = rate / (at - previous);
                track.push_back({(at + previous) / 2.0 / rate, 1200.0 * std::log2(hz / a4)});
            }
            previous = at;
        }
    }
    return track;
}

struct PitchSpan {
    double lowest = 1e9, highest = -1e9, mean = 0.0; // cents; mean weighted by time
};

PitchSpan span(const std::vector<PitchReading>& track, double from, double to) {
    PitchSpan s;
    double weighted = 0.0, total = 0.0;
    for (std::size_t i = 0; i < track.size(); ++i) {
        if (track[i].time < from || track[i].time > to)
            continue;
        s.lowest = std::min(s.lowest, track[i].cents);
        s.highest = std::max(s.highest, track[i].cents);
        const double period = 1.0 / (a4 * std::exp2(track[i].cents / 1200.0));
        weighted += track[i].cents * period;
        total += period;
    }
    s.mean = total > 0.0 ? weighted / total : 0.0;
    return s;
}

class LfoShapes : public LoadedPlugin {
protected:
    // LFO 1 as a 4 Hz vibrato of about ±10 cents on the master frequency.
    void vibrato(const char* polarity, const char* delay) {
        set_text("LFO 1 target", "Master frequency");
        set_text("LFO 1 bpm sync", "Off");
        set_text("LFO 1 freq ratio", "4");
        set_text("LFO 1 amount", ten_cents_amount);
        set_text("LFO 1 polarity", polarity);
        set_text("LFO 1 delay", delay);
    }
    std::vector<PitchReading> play_a4(double seconds) {
        host_.send_midi({{0x90, 69, 127, 0}});
        return pitch_track(render_left(host_, static_cast<int>(seconds * rate), 512));
    }
};

TEST_F(LfoShapes, BipolarVibratoSwingsTenCentsEitherWayAboutTheNote) {
    vibrato("BIPOLAR", "0");
    const std::vector<PitchReading> track = play_a4(2.05);
    const PitchSpan whole = span(track, 0.0, 2.0); // eight whole cycles
    std::printf("bipolar vibrato, 0-2 s: %.2f to %+.2f cents, mean %+.3f cents\n", whole.lowest, whole.highest,
                whole.mean);
    EXPECT_NEAR(whole.mean, 0.0, 0.5);
    EXPECT_NEAR(whole.lowest, -10.0, 0.5);
    EXPECT_NEAR(whole.highest, 10.0, 0.5);
    const PitchSpan start = span(track, 0.0, 0.005);
    EXPECT_NEAR(start.mean, 0.0, 1.0) << "the cycle starts at its zero crossing: the note starts on pitch";
}

TEST_F(LfoShapes, OneWayVibratoOnlyRaisesThePitch) {
    vibrato("ONE-WAY", "0");
    const PitchSpan whole = span(play_a4(2.05), 0.0, 2.0);
    std::printf("one-way vibrato, 0-2 s: %+.2f to %+.2f cents, mean %+.3f cents\n", whole.lowest, whole.highest,
                whole.mean);
    EXPECT_GT(whole.lowest, -0.5);
    EXPECT_NEAR(whole.highest, 10.0, 0.5);
    EXPECT_GT(whole.mean, 4.0);
}

TEST_F(LfoShapes, OneSecondDelayLeavesThePitchAloneThenFadesTheVibratoIn) {
    vibrato("BIPOLAR", "1");
    const std::vector<PitchReading> track = play_a4(1.65);
    const PitchSpan waiting = span(track, 0.0, 0.99);
    const PitchSpan fading = span(track, 1.0, 1.1);
    const PitchSpan full = span(track, 1.1, 1.6); // two whole cycles from the set-in
    std::printf("1 s delay: 0-0.99 s %+.3f to %+.3f cents; 1.0-1.1 s %+.2f to %+.2f; 1.1-1.6 s %+.2f to %+.2f, "
                "mean %+.3f\n",
                waiting.lowest, waiting.highest, fading.lowest, fading.highest, full.lowest, full.highest,
                full.mean);
    EXPECT_GT(waiting.lowest, -0.5);
    EXPECT_LT(waiting.highest, 0.5);
    // The depth grows linearly over 0.1 s while the 4 Hz cycle climbs to its top at
    // 1/16 s: 10 cents x 0.625 there.
    EXPECT_NEAR(fading.highest, 6.25, 0.75);
    EXPECT_NEAR(full.lowest, -10.0, 0.5);
    EXPECT_NEAR(full.highest, 10.0, 0.5);
}

} // namespace
