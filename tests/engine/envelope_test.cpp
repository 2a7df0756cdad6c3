/*
 * Checks the operator volume envelope in two ways. Small tests compare single samples of
 * get_volume with values worked out from the shared curve table, and walk one envelope from attack
 * to its end. A parameterized test then drives two envelopes with the same random key and setting
 * changes, one through evaluate_envelope in chunks of 16 frames and one through get_volume, and
 * demands the same bits from both. The envelope keeps its stage and levels between calls, while
 * the caller supplies the time since the note started.
 */
#include "engine/envelope.hpp"

#include "engine/audio_gen.hpp"
#include "generators_under_test.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace quenmira {
namespace {

const EnvelopeCurveTable curve = make_envelope_curve_table();
constexpr double dt = 1.0 / 44100.0;

// The two ends are compared exactly, the inner entries only to within a few units in the last
// place.
TEST(EnvelopeCurveTable, RunsLogarithmicallyFromZeroToOne) {
    EXPECT_EQ(curve[0], 0.0);
    EXPECT_DOUBLE_EQ(curve[1], 0.1106982974936897);
    EXPECT_DOUBLE_EQ(curve[2], 0.19883438619424096);
    EXPECT_DOUBLE_EQ(curve[30], 0.9872048017595707);
    EXPECT_EQ(curve[31], 1.0);
}

// The table has 31 steps, so r = 0.5 lands at 0.5 * 31 = 15.5, midway between entries 15 and 16:
// the result is their mean.
TEST(Envelope, HalfwayThroughAOneSecondAttackInterpolatesTheTable) {
    VoiceOperatorVolumeEnvelope envelope;
    const EnvelopeParameters parameters{1.0, 1.0, 1.0, 0.5, 1.0};
    EXPECT_DOUBLE_EQ(get_volume(envelope, curve, parameters, true, 0.5), 0.5 * (curve[15] + curve[16]));
    EXPECT_EQ(envelope.stage, VolumeEnvelopeStage::Attack);
}

TEST(Envelope, ShortStagesBlendTowardsAStraightLine) {
    VoiceOperatorVolumeEnvelope envelope;
    const EnvelopeParameters parameters{0.004, 1.0, 1.0, 0.5, 1.0};
    // 4 ms: 40 % of the table's shape, 60 % straight line, at r = 0.5.
    const double expected = 0.5 * 0.6 + 0.5 * (curve[15] + curve[16]) * 0.4;
    EXPECT_NEAR(get_volume(envelope, curve, parameters, true, 0.002), expected, 1e-15);
}

TEST(Envelope, ZeroLengthAttackMovesStraightToDecayAtTheLastVolume) {
    VoiceOperatorVolumeEnvelope envelope;
    envelope.last_volume = 0.3;
    // restart() makes the last volume the level the attack starts from, so last_volume has to be
    // set before it.
    envelope.restart();
    const EnvelopeParameters parameters{0.0, 1.0, 1.0, 0.5, 1.0};
    EXPECT_EQ(get_volume(envelope, curve, parameters, true, 0.0), 0.3);
    EXPECT_EQ(envelope.stage, VolumeEnvelopeStage::Decay);
}

TEST(Envelope, WalksThroughEveryStageAndEnds) {
    VoiceOperatorVolumeEnvelope envelope;
    const EnvelopeParameters parameters{0.01, 1.0, 0.01, 0.4, 0.02};
    double x = 0.0;
    double value = 0.0;
    // Leaves x at the first time not yet evaluated, so the next call goes on without a gap; value
    // holds the last sample before `end`.
    auto run_until = [&](double end, bool pressed) {
        for (; x < end; x += dt)
            value = get_volume(envelope, curve, parameters, pressed, x);
    };
    // Attack lasts to about 0.01 s and decay to 0.02 s; the key goes up at 0.03 s and the release
    // is over by about 0.05 s. Every check sits well inside a stage, so a change that falls one
    // sample later does not matter.
    run_until(0.005, true);
    EXPECT_EQ(envelope.stage, VolumeEnvelopeStage::Attack);
    EXPECT_GT(value, 0.5); // logarithmic: well past half after half the time
    run_until(0.015, true);
    EXPECT_EQ(envelope.stage, VolumeEnvelopeStage::Decay);
    EXPECT_LT(value, 1.0);
    run_until(0.03, true);
    EXPECT_EQ(envelope.stage, VolumeEnvelopeStage::Sustain);
    EXPECT_EQ(value, 0.4);
    // A change of the sustain level is heard at the next sample.
    const EnvelopeParameters louder{0.01, 1.0, 0.01, 0.7, 0.02};
    EXPECT_EQ(get_volume(envelope, curve, louder, true, x), 0.7);
    run_until(0.04, false);
    EXPECT_EQ(envelope.stage, VolumeEnvelopeStage::Release);
    EXPECT_GT(value, 0.0);
    EXPECT_LT(value, 0.4);
    run_until(0.07, false);
    EXPECT_TRUE(envelope.ended());
    EXPECT_EQ(value, 0.0);
    // The end also clears the stored level and time, so nothing of this note is left for the next
    // one.
    EXPECT_EQ(envelope.last_volume, 0.0);
    EXPECT_EQ(envelope.duration_at_state_change, 0.0);
}

TEST(Envelope, RetriggerStartsTheAttackFromTheCurrentLevel) {
    VoiceOperatorVolumeEnvelope envelope;
    const EnvelopeParameters parameters{0.01, 1.0, 0.01, 0.8, 1.0};
    double x = 0.0;
    for (; x < 0.05; x += dt)
        get_volume(envelope, curve, parameters, true, x);
    for (; x < 0.3; x += dt)
        get_volume(envelope, curve, parameters, false, x);
    const double level = envelope.last_volume;
    // 0.25 s into a release of 1 s the level must lie strictly between silence and sustain, or the
    // retrigger below would prove nothing.
    ASSERT_GT(level, 0.05);
    ASSERT_LT(level, 0.8);
    envelope.restart();
    // The first sample after the retrigger is at the old level, not 0.
    EXPECT_EQ(get_volume(envelope, curve, parameters, true, 0.0), level);
    EXPECT_GT(get_volume(envelope, curve, parameters, true, dt), level);
}

// Stricter than ==: it tells 0.0 from -0.0, and a NaN matches only a NaN with the same bits.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// A chunk's evaluation, with its samples or without (an operator nobody hears), is
// sample-by-sample evaluation: the same samples, and the same envelope afterwards.
// Short random stages put stage changes anywhere in a chunk; keys are let go and
// struck again at random, settings change between chunks, and after every chunk a
// probe continues both envelopes by one sample, which shows any difference left in
// them (a last volume left unread included). The runs of frames are taken with the
// registers of each generator kind, and one frame after the other without one.
struct RunsWith {
    const char* name;
    const test::GeneratorUnderTest* generator; // none: frame after frame
};

// The suite at the end names these entries one by one, so a new entry must be added there too or
// it is not run.
const RunsWith runs_with[] = {{"Avx512", &test::avx512_generator},
                              {"PairedAvx", &test::paired_avx_generator},
                              {"Avx", &test::avx_generator},
                              {"Fallback", &test::fallback_generator},
                              {"FrameByFrame", nullptr}};

// Lets GoogleTest print the name of a parameter instead of its pointer value.
void PrintTo(const RunsWith* runs, std::ostream* out) { *out << runs->name; }

class EnvelopeChunks : public ::testing::TestWithParam<const RunsWith*> {};

TEST_P(EnvelopeChunks, AreSampleBySampleEvaluationBitForBit) {
    const test::GeneratorUnderTest* const runs_with_registers = GetParam()->generator;
    if (runs_with_registers && !runnable(*runs_with_registers)) {
        GTEST_SKIP() << "this processor cannot run " << GetParam()->name;
    }
    const AudioGen* generator = runs_with_registers ? &runs_with_registers->gen : nullptr;
    constexpr std::size_t frames = 16;
    // The fixed seed, and draws that do not depend on any result, give every generator the same
    // sequence of runs.
    std::mt19937_64 random(1517);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto duration = [&] { return unit(random) < 0.2 ? 0.004 : 0.004 + 0.03 * unit(random); };
    const auto settings = [&] {
        // Braces evaluate their elements from left to right, which fixes the order of the draws.
        // One decay level in ten is exactly 0.
        return EnvelopeParameters{duration(), unit(random), duration(), unit(random) < 0.1 ? 0.0 : unit(random),
                                  duration()};
    };
    std::size_t compared_samples = 0, unheard_chunks = 0, stage_changes = 0;
    for (int run = 0; run < 400; ++run) {
        VoiceOperatorVolumeEnvelope by_chunk, by_sample;
        EnvelopeParameters parameters = settings();
        bool pressed = true;
        double x = 0.0;
        for (int chunk = 0; chunk < 80; ++chunk) {
            if (unit(random) < 0.1)
                parameters = settings();
            // This can also press the key again during a release without a restart, unlike the new
            // note below.
            if (unit(random) < 0.08)
                pressed = !pressed;
            if (unit(random) < 0.04) {
                by_chunk.restart();
                by_sample.restart();
                pressed = true;
                x = 0.0;
            }
            double durations[frames];
            // Both evaluations read these same times, so rounding in the sum cannot set them
            // apart. Afterwards x is the time of the frame following the chunk, which the probe
            // uses.
            for (double& d : durations) {
                d = x;
                x += dt;
            }
            const bool heard = unit(random) < 0.5;
            // Read after a possible restart, so stage_changes counts only changes made by the
            // evaluation itself.
            const VolumeEnvelopeStage stage_before = by_sample.stage;
            double values[frames];
            evaluate_envelope(by_chunk, curve, parameters, pressed, durations, heard ? values : nullptr, generator);
            for (std::size_t n = 0; n < frames; ++n) {
                // Runs for unheard chunks too, since the envelope must still move on; only the
                // comparison is left out, as values was never filled.
                const double expected = get_volume(by_sample, curve, parameters, pressed, durations[n]);
                if (heard) {
                    ASSERT_TRUE(same_bits(values[n], expected))
                        << "run " << run << " chunk " << chunk << " frame " << n;
                    ++compared_samples;
                }
            }
            unheard_chunks += !heard;
            stage_changes += by_sample.stage != stage_before;
            ASSERT_EQ(by_chunk.stage, by_sample.stage) << "run " << run << " chunk " << chunk;
            ASSERT_TRUE(same_bits(by_chunk.duration_at_state_change, by_sample.duration_at_state_change));
            // Copies, so that the extra sample and restart leave the envelopes under test
            // untouched.
            VoiceOperatorVolumeEnvelope chunk_probe = by_chunk, sample_probe = by_sample;
            // A restart starts from last_volume, so a wrong one that the current stage would not
            // read shows up here.
            if (unit(random) < 0.3) {
                chunk_probe.restart();
                sample_probe.restart();
            }
            ASSERT_TRUE(same_bits(get_volume(chunk_probe, curve, parameters, pressed, x),
                                  get_volume(sample_probe, curve, parameters, pressed, x)))
                << "run " << run << " chunk " << chunk;
            ASSERT_TRUE(same_bits(chunk_probe.volume_at_state_change, sample_probe.volume_at_state_change));
        }
    }
    // Guards against a test that passes without testing much: of 400 * 80 = 32000 chunks about
    // half are heard, giving some 256000 samples and 16000 unheard chunks, well above these
    // bounds.
    EXPECT_GT(compared_samples, 100000u);
    EXPECT_GT(unheard_chunks, 10000u);
    EXPECT_GT(stage_changes, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Generators, EnvelopeChunks,
                         ::testing::Values(&runs_with[0], &runs_with[1], &runs_with[2], &runs_with[3], &runs_with[4]),
                         [](const auto& info) { return std::string(info.param->name); });

} // namespace
} // namespace quenmira
