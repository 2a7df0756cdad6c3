// What a musician hears of the modulation slots, measured in the sound of the
// loaded plug-in, one render per setting: the mod wheel bringing in vibrato in
// proportion, channel pressure opening an FM pair, and a random value per note.
#include "host/cases/plugin_fixture.hpp"
#include "host/cases/zero_crossings.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <set>
#include <string>
#include <vector>

using namespace quenmira::test;

namespace {

constexpr double rate = 44100.0;

class ModulationSlots : public LoadedPlugin {
protected:
    void set_value(const std::string& parameter, double sync) {
        host_.set_parameter(index_of(parameter), static_cast<float>(sync));
    }
    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 0) {
        host_.send_midi({{status, data1, data2, 0}});
    }
    std::vector<float> render(int frames) { return render_left(host_, frames, 512); }
    // One note of `seconds`, then released until its voice has long ended.
    std::vector<float> play(int key, double seconds) {
        send(0x90, static_cast<std::uint8_t>(key), 127);
        std::vector<float> note = render(static_cast<int>(seconds * rate));
        send(0x80, static_cast<std::uint8_t>(key));
        render(static_cast<int>(rate));
        return note;
    }
};

std::vector<float> excerpt(const std::vector<float>& samples, double from, double to) {
    return {samples.begin() + static_cast<std::ptrdiff_t>(from * rate),
            samples.begin() + static_cast<std::ptrdiff_t>(to * rate)};
}

// Peak-to-peak pitch excursion (Hz): the spread of the frequencies of single
// periods, each from one rising zero crossing to the next.
double vibrato_depth(const std::vector<float>& samples) {
    std::vector<double> crossings;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double a = samples[i - 1], b = samples[i];
        if (a < 0.0 && b >= 0.0)
            crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
    }
    double low = 1e9, high = 0.0;
    for (std::size_t i = 1; i < crossings.size(); ++i) {
        const double hz = rate / (crossings[i] - crossings[i - 1]);
        low = std::min(low, hz);
        high = std::max(high, hz);
    }
    return high - low;
}

// Magnitude-weighted mean frequency (Hz) of the Hann-windowed samples, from a DFT
// over the bins up to 8 kHz.
double spectral_centroid(const std::vector<float>& samples) {
    const std::size_t n = samples.size();
    double weighted = 0.0, total = 0.0;
    for (std::size_t k = 1; k < n * 8000 / static_cast<std::size_t>(rate); ++k) {
        std::complex<double> sum = 0.0;
        const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / n);
        std::complex<double> w = 1.0;
        for (std::size_t i = 0; i < n; ++i, w *= turn) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
            sum += samples[i] * window * w;
        }
        const double hz = static_cast<double>(k) * rate / static_cast<double>(n);
        weighted += std::abs(sum) * hz;
        total += std::abs(sum);
    }
    return weighted / total;
}

double peak(const std::vector<float>& samples) {
    double loudest = 0.0;
    for (float s : samples)
        loudest = std::max(loudest, std::fabs(static_cast<double>(s)));
    return loudest;
}

} // namespace

// LFO 1 (one-way triangle, 2 Hz) on master frequency, its amount 0 and moved only
// by the wheel: at full wheel it sweeps 450 Hz up by about 20 cents (±10 around
// the middle). Half the wheel gives half that depth, a quarter a quarter.
TEST_F(ModulationSlots, ModWheelOnAnLfosAmountSetsTheVibratoDepthInProportion) {
    const double master_sync = (8.0 + 5.0 / 35.0) / 11.0; // 450 Hz, between 445 and 480 Hz
    const double slot_amount = 0.0034;
    set_value("Master frequency", master_sync);
    set_text("LFO 1 target", "Master frequency");
    set_value("LFO 1 freq ratio", 5.0 / 8.0); // 2 cycles per second
    set_text("Mod 1 source", "Mod wheel");
    set_text("Mod 1 target", "LFO 1 amount");
    set_value("Mod 1 amount", (slot_amount + 1.0) / 2.0);
    // The slot moves LFO 1's amount (-2 to 2 over its sync range) by 4 x amount x
    // wheel; the LFO's output moves master frequency's sync value, 385 Hz per unit here.
    const double amount_as_sent = 2.0 * static_cast<double>(static_cast<float>((slot_amount + 1.0) / 2.0)) - 1.0;
    const double full_depth = 385.0 * 4.0 * amount_as_sent;
    ASSERT_NEAR(1200.0 * std::log2((450.0 + full_depth) / 450.0), 20.0, 0.5) << "about 20 cents";

    struct Case {
        std::uint8_t wheel;
        double share; // of the full depth
    };
    for (const Case& c : {Case{127, 1.0}, Case{64, 0.5}, Case{32, 0.25}}) {
        send(0xB0, 1, c.wheel);
        const std::vector<float> note = play(69, 2.1);
        const double depth = vibrato_depth(excerpt(note, 0.1, 2.1)); // four whole cycles
        std::printf("wheel %3d: vibrato %.4f Hz peak to peak, %.4f of the full %.4f Hz\n", c.wheel, depth,
                    depth / full_depth, full_depth);
        EXPECT_NEAR(depth, c.share * full_depth, 0.03 * c.share * full_depth)
            << "wheel " << int(c.wheel) << ": " << depth << " Hz of " << full_depth << " Hz";
    }
    send(0xB0, 1, 0);
    EXPECT_LT(vibrato_depth(excerpt(play(69, 1.1), 0.1, 1.1)), 0.01 * full_depth) << "no wheel, no vibrato";
}

// Pressure on the modulator's volume of a 2:1 pair: the harder the press, the more
// sidebands and the higher the centroid; no pressure leaves the plain sine.
TEST_F(ModulationSlots, ChannelPressureOnTheModulatorRaisesTheCentroid) {
    set_value("Op. 2 volume", 0.0);
    set_text("Op. 2 freq ratio", "2");
    set_value("Op. 1 mod index", 0.45);
    set_text("Mod 1 source", "Channel pressure");
    set_text("Mod 1 target", "Op. 2 vol");
    set_text("Mod 1 amount", "40");
    std::vector<double> centroids;
    for (const std::uint8_t pressure : {0, 64, 127}) {
        send(0xD0, pressure);
        centroids.push_back(spectral_centroid(excerpt(play(69, 0.3), 0.1, 0.3)));
        std::printf("pressure %3d: centroid %.1f Hz\n", pressure, centroids.back());
    }
    EXPECT_NEAR(centroids[0], 440.0, 5.0);
    EXPECT_GT(centroids[1], centroids[0] + 50.0);
    EXPECT_GT(centroids[2], centroids[1] + 50.0);
}

// Random onto master volume: each note its own level, held from start to end.
TEST_F(ModulationSlots, RandomPerNoteGivesEachNoteItsOwnLevelHeldThroughTheNote) {
    set_text("Mod 1 source", "Random");
    set_text("Mod 1 target", "Master volume");
    set_text("Mod 1 amount", "-30");
    std::set<long> levels; // in steps of 1 % of the first note's
    double first_level = 0.0;
    for (int note = 0; note < 4; ++note) {
        const std::vector<float> sound = play(60, 1.0); // one key: only the draw differs
        // A sample falls within 0.02 % of a 262 Hz sine's crest in every period.
        const double early = peak(excerpt(sound, 0.05, 0.25)), late = peak(excerpt(sound, 0.75, 0.95));
        EXPECT_GT(early, 0.001) << "note " << note;
        EXPECT_NEAR(late, early, 5e-4 * early) << "note " << note << " keeps its value";
        if (note == 0)
            first_level = early;
        levels.insert(std::lround(early / first_level * 100.0));
        std::printf("note %d: crest %.6f early, %.6f late\n", note, early, late);
    }
    EXPECT_GE(levels.size(), 2u) << "four notes drew the same value";
}
