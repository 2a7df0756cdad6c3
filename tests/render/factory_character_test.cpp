// What a few factory sounds must be heard to be, measured in the loaded plug-in:
// the flute's second harmonic, the pad's stereo pair that never cancels, the bass
// whose fundamental carries the note, the lead whose vibrato swings about the note
// for as long as it is held, and bells and pianos that ring on past four seconds.
#include "factory_set.hpp"
#include "render_test_support.hpp"
#include "signal_measures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace quenmira::render::factory {
namespace {

using namespace measure;
using test_support::TemporaryFolder;

double key_hz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

class FactoryCharacter : public ::testing::Test {
protected:
    FactoryCharacter() : instance_(home_.path()) { instance_.load_chunk(bank_chunk(), false); }

    // The program of the sound with this name.
    Instance& sound(const std::string& name) {
        const auto& sounds = factory_sounds();
        for (std::size_t program = 0; program < sounds.size(); ++program)
            if (sounds[program].name == name) {
                instance_.select(static_cast<int>(program));
                return instance_;
            }
        throw std::runtime_error("no factory sound named " + name);
    }
    double rate() const { return instance_.rate(); }

    TemporaryFolder home_;
    Instance instance_;
};

// RMS levels (dB) over consecutive 50 ms windows from `from` to `to` seconds.
std::vector<double> window_levels(const std::vector<float>& samples, double rate, double from, double to) {
    std::vector<double> levels;
    for (double start = from; start + 0.05 <= to; start += 0.05) {
        const std::vector<float> window = excerpt(samples, rate, start, start + 0.05);
        levels.push_back(decibels(std::sqrt(energy(window) / double(window.size()))));
    }
    return levels;
}

// A flute's spectrum has every harmonic, the second about as strong as the third,
// and its breath stays near the tone instead of hissing up to 22 kHz.
TEST_F(FactoryCharacter, TheFluteHasItsSecondHarmonicAndNoHighHiss) {
    Instance& flute = sound("Breathy Flute");
    const std::vector<float> held = excerpt(flute.play({72}, 100, 1.5, 0.0).mono(), rate(), 0.5, 1.5);
    const double fundamental = key_hz(72);
    const double second = decibels(component_near(held, rate(), 2 * fundamental));
    const double third = decibels(component_near(held, rate(), 3 * fundamental));
    const double hiss = energy_above_db(held, rate(), 8000.0);
    std::printf("C5: 1st %.1f dB, 2nd %.1f dB, 3rd %.1f dB; above 8 kHz %.1f dB of the energy\n",
                decibels(component_near(held, rate(), fundamental)), second, third, hiss);
    EXPECT_LE(std::fabs(second - third), 6.0) << "2nd harmonic " << second << " dB, 3rd " << third << " dB";
    EXPECT_LE(hiss, -40.0) << "the breath above 8 kHz holds " << hiss << " dB of the energy";
}

// The pad's two detuned carriers beat, but never cancel: over the held sustain of a
// single C4 the level in 50 ms windows varies by at most 12 dB, in each channel and
// summed to mono.
TEST_F(FactoryCharacter, TheWidePadNeverCancels) {
    const Stereo note = sound("Wide Pan Pad").play({60}, 100, 8.0, 0.0);
    const std::pair<const char*, std::vector<float>> channels[] = {
        {"left", note.left}, {"right", note.right}, {"mono", note.mono()}};
    for (const auto& [name, samples] : channels) {
        const std::vector<double> levels = window_levels(samples, rate(), 2.0, 8.0);
        const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
        std::printf("%-5s level from %.1f to %.1f dBFS: dips %.1f dB\n", name, *low, *high, *high - *low);
        EXPECT_LE(*high - *low, 12.0) << name << ": the level dips by " << *high - *low << " dB";
    }
}

// The bass's own pitch carries the note: its fundamental stands at least 6 dB above
// the sine an octave below it.
TEST_F(FactoryCharacter, TheSolidBassFundamentalStandsAboveItsSubOctave) {
    const std::vector<float> held =
        excerpt(sound("Solid FM Bass").play({36}, 100, 1.5, 0.0).mono(), rate(), 0.5, 1.5);
    const double fundamental = decibels(component_near(held, rate(), key_hz(36)));
    const double sub = decibels(component_near(held, rate(), key_hz(24)));
    std::printf("C2: fundamental %.1f dB, sub-octave %.1f dB\n", fundamental, sub);
    EXPECT_GE(fundamental - sub, 6.0) << "the fundamental stands only " << fundamental - sub << " dB above the sub";
}

// The lead's vibrato swings both ways about the note: over a C5 held ten seconds its
// mean pitch is within 1 cent of the note, and at eight seconds it still swings.
TEST_F(FactoryCharacter, TheVibratoLeadStaysOnPitchAndKeepsItsVibrato) {
    const std::vector<float> note = sound("Soft Vibrato Lead").play({72}, 100, 10.0, 0.0).mono();
    const double hz = key_hz(72);
    const double centre = mean(pitch_track(excerpt(note, rate(), 1.0, 9.5), rate(), hz, hz));
    const double late = vibrato_depth(pitch_track(excerpt(note, rate(), 7.5, 8.5), rate(), hz, hz));
    std::printf("C5: mean pitch %+.2f cents, vibrato at 8 s %.1f cents\n", centre, late);
    EXPECT_LE(std::fabs(centre), 1.0) << "the mean pitch is " << centre << " cents off the note";
    EXPECT_GE(late, 3.0) << "at 8 s the vibrato swings only " << late << " cents";
}

// Bells and pianos ring down over many seconds: a C4 held eight seconds is still
// heard at 4 s, within 40 dB of its loudest, and is another 6 dB quieter by 8 s,
// without a cliff at the end of a 4 s stage nor a flat hold after it.
TEST_F(FactoryCharacter, BellsAndPianosRingOnPastFourSeconds) {
    for (const char* name : {"Tine Piano", "Bright FM Piano", "Tubular Bell", "Glass Bell"}) {
        const std::vector<float> note = sound(name).play({60}, 100, 8.5, 0.0).mono();
        const std::vector<double> levels = window_levels(note, rate(), 0.0, 8.5);
        const double loudest = *std::max_element(levels.begin(), levels.end());
        const double at_4 = levels[80], at_8 = levels[160]; // the windows from 4.0 s and 8.0 s
        std::printf("%-16s at 4 s %6.1f dB, at 8 s %6.1f dB below its loudest\n", name, loudest - at_4,
                    loudest - at_8);
        EXPECT_GE(at_4, loudest - 40.0) << name << " has faded by " << loudest - at_4 << " dB at 4 s";
        EXPECT_LE(at_8, at_4 - 6.0) << name << " falls only " << at_4 - at_8 << " dB from 4 s to 8 s";
    }
}

} // namespace
} // namespace quenmira::render::factory
