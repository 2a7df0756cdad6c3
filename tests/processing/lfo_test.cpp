/*
 * Drives the LFO engine in chunks of 1/64 s and checks what it adds to parameter targets against
 * exact numbers. The fixture tests write settings as sync values, restart the voice's LFOs and
 * then call run(), which advances the clock and returns the additions of the last chunk. run()
 * evaluates each chunk twice, directly and from settings read up front on a copy of the states,
 * and requires equal results. Settings, states and clock persist between run() calls, so expected
 * phases add up over them. The other tests call the shape, wave, target list and restart code
 * directly.
 */
#include "engine/lfo.hpp"

#include "parameters/parameter_catalogue.hpp"
#include "parameters/processing_parameters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quenmira {
namespace {

// A binary fraction of a second, so phases add up exactly: 64 chunks per second.
constexpr double chunk = 1.0 / 64.0;
// At this tempo a synced LFO with default ratio and free factor runs at 1 Hz, the same as with
// sync off, so one chunk moves its phase by 1/64.
constexpr double tempo = 120.0;

const LfoTargetParameter master_volume = LfoTargetParameter::master_target(MasterParameter::Volume);

TEST(LfoShape, ValuesAtKnownPhases) {
    struct Case {
        LfoShape shape;
        double phase;
        double value;
    };
    // Saw rises over 0.9 of the cycle and falls over the last 0.1: phase 0.45 gives 0.45 / 0.9 =
    // 0.5, and 0.95 is halfway down. ReverseSaw mirrors that. The edges of the two squares are
    // ramps as well, which is why phases such as 0.05 and 0.55 give 0.5 and not 0 or 1.
    const Case cases[] = {
        {LfoShape::Saw, 0.0, 0.0},
        {LfoShape::Saw, 0.45, 0.5},
        {LfoShape::Saw, 0.9, 1.0},
        {LfoShape::Saw, 0.95, 0.5},
        {LfoShape::ReverseSaw, 0.05, 0.5},
        {LfoShape::ReverseSaw, 0.1, 1.0},
        {LfoShape::ReverseSaw, 0.55, 0.5},
        {LfoShape::Triangle, 0.0, 0.0},
        {LfoShape::Triangle, 0.25, 0.5},
        {LfoShape::Triangle, 0.5, 1.0},
        {LfoShape::Triangle, 0.75, 0.5},
        {LfoShape::Square, 0.05, 0.5},
        {LfoShape::Square, 0.3, 1.0},
        {LfoShape::Square, 0.55, 0.5},
        {LfoShape::Square, 0.8, 0.0},
        {LfoShape::ReverseSquare, 0.2, 0.0},
        {LfoShape::ReverseSquare, 0.45, 0.5},
        {LfoShape::ReverseSquare, 0.7, 1.0},
        {LfoShape::ReverseSquare, 0.95, 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(lfo_shape_value(c.shape, c.phase), c.value, 1e-12)
            << static_cast<int>(c.shape) << " at " << c.phase;
    }
}

// One voice's LFOs with settled settings: every glide at its target.
class LfoFixture : public testing::Test {
protected:
    // Only stores the sync value. A gliding member still has to be read over a number of chunks
    // before it arrives, which is why amounts go through set_amount().
    void set(std::size_t lfo, LfoRow row, double sync) {
        parameters.set_from_sync(lfo_parameter_index(lfo, row), sync);
    }

    // Amount sync for a wanted amount (−2…2), applied without a glide.
    void set_amount(std::size_t lfo, double amount) {
        set(lfo, LfoRow::Amount, (amount + 2.0) / 4.0);
        // An amount of 1 is sync 0.75. The reads at −1000 to −961 use up the glide before the
        // fixture's clock, which starts at 0.
        for (int i = 0; i < 40; ++i) {
            parameters.lfos[lfo].amount.get_value(-1000.0 + i);
        }
    }

    // Renders `count` chunks and returns the additions of the last one. Every chunk
    // is also evaluated from settings read once for the chunk, on a copy of the
    // LFOs, which must give the same additions and leave the same states.
    LfoTargetValues run(int count, double at_tempo = tempo) {
        // Stays empty when `count` is 0.
        LfoTargetValues values;
        for (int i = 0; i < count; ++i) {
            // Evaluation advances the states it is given, so the copy must be taken before the
            // direct call; taken after it, the copy would end one chunk ahead.
            VoiceLfos copy = lfos;
            const LfoChunkSettings settings = read_lfo_chunk_settings(parameters.lfos, time, chunk, at_tempo);
            values = get_lfo_target_values(parameters.lfos, lfos, time, chunk, at_tempo);
            expect_same(get_lfo_target_values(settings, parameters.lfos, copy, time, chunk, at_tempo), values, copy);
            // The clock moves after the evaluation, while the phase moves inside it before the
            // output is taken: the last chunk of run(16) starts at 15/64 s, but its value belongs
            // to phase 16/64.
            time += chunk;
        }
        return values;
    }

    void expect_same(const LfoTargetValues& shared, const LfoTargetValues& values, const VoiceLfos& copy) const {
        // A size mismatch leaves this function here, before the loop can index past the end of a
        // shorter list.
        ASSERT_EQ(shared.size(), values.size()) << "at " << time;
        for (std::size_t e = 0; e < values.size(); ++e) {
            EXPECT_EQ(shared[e].target, values[e].target) << "at " << time;
            // Comparing bits tells 0.0 from −0.0 and lets equal NaNs match, which a comparison of
            // doubles would not.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(shared[e].value), std::bit_cast<std::uint64_t>(values[e].value))
                << "at " << time;
        }
        for (std::size_t j = 0; j < lfo_count; ++j) {
            // The states are compared member by member, so a member added to the LFO state is only
            // checked once it is listed here too.
            EXPECT_EQ(copy[j].phase, lfos[j].phase);
            EXPECT_EQ(copy[j].last_value, lfos[j].last_value);
            EXPECT_EQ(copy[j].crossfade_source, lfos[j].crossfade_source);
            EXPECT_EQ(copy[j].latched_shape, lfos[j].latched_shape);
            EXPECT_EQ(copy[j].first_cycle, lfos[j].first_cycle);
            EXPECT_EQ(copy[j].waited, lfos[j].waited);
            EXPECT_EQ(copy[j].delaying, lfos[j].delaying);
            EXPECT_EQ(copy[j].active, lfos[j].active);
        }
    }

    // Starts at the defaults: each LFO is a Triangle in Forever mode with amount 0, aimed at
    // master volume. Tests set just what differs.
    ProcessingParameters parameters;
    VoiceLfos lfos;
    // Restarting the LFOs does not rewind this; it runs on through all run() calls of a test.
    double time = 0.0;
};

TEST_F(LfoFixture, TriangleAtOneHertzReachesHalfAtAQuarterSecond) {
    // 16 chunks at 1 Hz are a quarter cycle. The triangle is at 2 × 0.25 = 0.5 there, and amount 1
    // passes that on unscaled.
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    const LfoTargetValues values = run(16);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.master(MasterParameter::Volume), 0.5);
    EXPECT_EQ(lfos[0].phase, 0.25);
    EXPECT_EQ(lfos[0].last_value, 0.5);
}

TEST_F(LfoFixture, AmountZeroLeavesTheTargetAloneAndThePhaseStill) {
    restart_voice_lfos(lfos);
    const LfoTargetValues values = run(16);
    // An LFO with amount 0 makes no entry at all, unlike a finished or stopped one, which still
    // adds 0.
    EXPECT_EQ(values.size(), 0u);
    EXPECT_FALSE(values.master(MasterParameter::Volume).has_value());
    EXPECT_EQ(lfos[0].phase, 0.0);
}

TEST_F(LfoFixture, NegativeAmountOnlyLowers) {
    // The one-way wave stays within 0 to 1, so the sign of the amount alone decides the direction:
    // 0.5 × −1 = −0.5.
    set_amount(0, -1.0);
    restart_voice_lfos(lfos);
    EXPECT_EQ(run(16).master(MasterParameter::Volume), -0.5);
}

TEST_F(LfoFixture, TempoSyncScalesTheRateOnlyWhenOn) {
    struct Case {
        bool sync_on;
        double host_tempo;
        double phase_after_quarter_second;
    };
    // With sync on the rate is scaled by tempo / 120, so 60 gives 0.125 of a cycle in the quarter
    // second and 240 gives 0.5. Sync 0 switches tempo sync on and 1 switches it off.
    for (const Case& c : {Case{true, 120.0, 0.25}, Case{true, 60.0, 0.125}, Case{true, 240.0, 0.5},
                          Case{false, 60.0, 0.25}, Case{false, 240.0, 0.25}}) {
        ProcessingParameters fresh;
        // Settings and phases would carry over from the previous case, so both are replaced before
        // the new ones are written.
        parameters = fresh;
        lfos = VoiceLfos{};
        set(0, LfoRow::BpmSync, c.sync_on ? 0.0 : 1.0);
        set_amount(0, 1.0);
        restart_voice_lfos(lfos);
        run(16, c.host_tempo);
        EXPECT_EQ(lfos[0].phase, c.phase_after_quarter_second) << c.sync_on << " " << c.host_tempo;
    }
}

TEST_F(LfoFixture, RatioAndFreeMultiplyTheRate) {
    set(0, LfoRow::FrequencyRatio, 5.0 / 8.0); // 2
    set(0, LfoRow::FrequencyFree, 1.0);        // 16
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    run(1);
    EXPECT_EQ(lfos[0].phase, 0.5); // 32 Hz for 1/64 s
}

TEST_F(LfoFixture, AnUnusableHostTempoCountsAsNoTempo) {
    // With sync on, which is the default, these tempos must neither stop the phase nor turn it
    // into NaN: the LFO runs at 1 Hz as it would at 120.
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -120.0}) {
        ProcessingParameters fresh;
        parameters = fresh;
        lfos = VoiceLfos{};
        set_amount(0, 1.0);
        restart_voice_lfos(lfos);
        const LfoTargetValues values = run(16, bad);
        EXPECT_EQ(lfos[0].phase, 0.25) << bad;
        EXPECT_EQ(values.master(MasterParameter::Volume), 0.5) << bad;
    }
}

TEST_F(LfoFixture, OnceRunsOneCycleThenAddsZeroUntilTheNextNote) {
    set(0, LfoRow::Mode, 1.0);
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    // One chunk before the end the triangle is on its way down: 2 × (1 − 63/64) = 1/32.
    EXPECT_EQ(run(63).master(MasterParameter::Volume), 2.0 * (1.0 - 63.0 / 64.0));
    EXPECT_EQ(run(1).master(MasterParameter::Volume), 0.0); // the cycle completes at one second
    EXPECT_FALSE(lfos[0].active);
    // The finished LFO keeps its entry with the value 0, so the optional is filled and compares
    // equal to 0.0.
    EXPECT_EQ(run(20).master(MasterParameter::Volume), 0.0);
    restart_voice_lfos(lfos);
    EXPECT_FALSE(lfos[0].crossfade_source.has_value()) << "a finished LFO has nothing to fade from";
    EXPECT_EQ(run(16).master(MasterParameter::Volume), 0.5);
}

TEST_F(LfoFixture, ForeverWrapsIntoTheNextCycle) {
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    // 64 steps of 1/64 sum to exactly 1, so the wrapped phase is exactly 0 and can be compared
    // without a tolerance.
    run(64);
    EXPECT_TRUE(lfos[0].active);
    EXPECT_EQ(lfos[0].phase, 0.0);
    EXPECT_FALSE(lfos[0].first_cycle);
    EXPECT_EQ(run(16).master(MasterParameter::Volume), 0.5);
}

TEST_F(LfoFixture, RetriggerCrossfadesFromTheOldOutputOverTheFirstCycle) {
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    run(16); // old output 0.5 at phase 0.25
    restart_voice_lfos(lfos);
    ASSERT_EQ(lfos[0].crossfade_source, 0.5);
    // The blend is new × phase + old × (1 − phase). One chunk in, the new triangle is 2/64 and
    // weighs 1/64, so the result, about 0.493, is still close to the old 0.5.
    EXPECT_EQ(run(1).master(MasterParameter::Volume), (2.0 / 64.0) * (1.0 / 64.0) + (63.0 / 64.0) * 0.5);
    // At phase 1/8: triangle 0.25 blended by phase with the old 0.5.
    EXPECT_EQ(run(7).master(MasterParameter::Volume), 0.25 * 0.125 + 0.875 * 0.5);
    run(56); // the first cycle completes; the fade is over
    EXPECT_FALSE(lfos[0].crossfade_source.has_value());
    EXPECT_EQ(run(16).master(MasterParameter::Volume), 0.5);
}

TEST_F(LfoFixture, AStoppedVoiceRestartsWithoutCrossfade) {
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    run(16);
    // Stopping makes the LFO inactive, and that is what the following restart looks at: there is
    // no running output to fade from, so the first chunk is the plain triangle, 2/64.
    stop_voice_lfos(lfos);
    EXPECT_EQ(run(1).master(MasterParameter::Volume), 0.0) << "an inactive LFO still adds its 0";
    restart_voice_lfos(lfos);
    EXPECT_FALSE(lfos[0].crossfade_source.has_value());
    EXPECT_EQ(run(1).master(MasterParameter::Volume), 2.0 / 64.0);
}

TEST_F(LfoFixture, ShapeChangesAreFollowedAtOnceInTheFirstCycleAndLaterAtTheCycleStart) {
    // Within the first cycle the change at phase 1/8 takes effect right away: at 0.25 the Saw
    // gives 0.25 / 0.9, about 0.278, where the triangle would give 0.5. The shape read at the
    // start of a later cycle holds until that cycle ends.
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    run(8);
    set(0, LfoRow::Shape, 0.25); // Saw
    EXPECT_DOUBLE_EQ(*run(8).master(MasterParameter::Volume), 0.25 / 0.9);
    run(48);                    // second cycle, latched on Saw
    set(0, LfoRow::Shape, 0.0); // back to Triangle
    EXPECT_DOUBLE_EQ(*run(16).master(MasterParameter::Volume), 0.25 / 0.9) << "still Saw until the cycle ends";
    run(48);
    EXPECT_EQ(run(16).master(MasterParameter::Volume), 0.5);
}

TEST_F(LfoFixture, LfoOnALowerLfosAmountRaisesItWithinItsRange) {
    // LFO 2, amount 0.5, aimed at "LFO 1 amount" (the last of its 37 targets).
    set(1, LfoRow::Target, 1.0);
    // LFO 1 keeps its default amount of 0, sync 0.5, and runs only because of LFO 2. The higher
    // LFO has to be evaluated first: if its addition arrived a chunk late, LFO 1 would stand still
    // in the first chunk and end at phase 15/64.
    set_amount(1, 0.5);
    restart_voice_lfos(lfos);
    const LfoTargetValues values = run(16);
    // LFO 2 at phase 0.25 adds 0.25 in sync units to LFO 1's amount: 4 × (0.5 + 0.25) − 2 = 1.
    EXPECT_EQ(values.of_lfo(0, LfoParameter::Amount), 0.25);
    EXPECT_EQ(values.master(MasterParameter::Volume), 0.5);
    EXPECT_EQ(lfos[0].phase, 0.25);
    EXPECT_EQ(lfos[1].phase, 0.25);
}

TEST_F(LfoFixture, LfoOnALowerLfosRatioSpeedsItUp) {
    set(2, LfoRow::Target, 33.0 / 40.0); // "LFO 1 freq ratio"
    set(2, LfoRow::Shape, 0.75);         // Square: 1 from phase 0.1 to 0.5
    set_amount(2, 0.5);                  // adds 0.5: ratio step 8, 16×
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    run(8); // LFO 3 at phase 1/8: its output is 0.5 from here on
    // LFO 1 runs at changing rates while the square is still rising, so only the advance of the
    // ninth chunk is compared: 16 Hz for 1/64 s is a quarter cycle.
    const double before = lfos[0].phase;
    run(1);
    EXPECT_EQ(lfos[0].phase - before, 16.0 / 64.0);
}

TEST_F(LfoFixture, TwoLfosOnOneTargetAreSummed) {
    set_amount(0, 1.0);
    set_amount(3, 0.5);
    restart_voice_lfos(lfos);
    // Both LFOs are at 0.5 here and share one entry: 0.5 × 1 + 0.5 × 0.5 = 0.75.
    const LfoTargetValues values = run(16);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.master(MasterParameter::Volume), 0.75);
}

// Both wave tests loop over this list, so a new shape has to be entered here to be covered.
constexpr LfoShape all_shapes[] = {LfoShape::Saw, LfoShape::ReverseSaw, LfoShape::Triangle, LfoShape::Square,
                                   LfoShape::ReverseSquare};

TEST(LfoWave, OneWayIsTheShapeItself) {
    for (const LfoShape shape : all_shapes) {
        for (int k = 0; k < 100; ++k) {
            const double p = k / 100.0;
            // One-way must return the shape's value to the last bit, not just a close one.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(lfo_wave_value(shape, LfoPolarity::OneWay, p)),
                      std::bit_cast<std::uint64_t>(lfo_shape_value(shape, p)));
        }
    }
}

// A bipolar cycle starts at 0 on its way up, swings to −1 and +1 and averages 0.
TEST(LfoWave, BipolarStartsRisingThroughZeroAndSwingsEvenlyBothWays) {
    constexpr int steps = 100000;
    for (const LfoShape shape : all_shapes) {
        SCOPED_TRACE(static_cast<int>(shape));
        EXPECT_NEAR(lfo_wave_value(shape, LfoPolarity::Bipolar, 0.0), 0.0, 1e-12);
        EXPECT_GT(lfo_wave_value(shape, LfoPolarity::Bipolar, 0.001), 0.0) << "rises from the start";
        double sum = 0.0, low = 1.0, high = -1.0;
        for (int k = 0; k < steps; ++k) {
            // Sampling the middle of each step spaces the points evenly over the cycle, so the
            // mean is not biased by counting an end point twice. A peak may fall between two
            // samples, hence the wider tolerance for the extremes.
            const double v = lfo_wave_value(shape, LfoPolarity::Bipolar, (k + 0.5) / steps);
            sum += v;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_NEAR(sum / steps, 0.0, 1e-6);
        EXPECT_NEAR(low, -1.0, 1e-3);
        EXPECT_NEAR(high, 1.0, 1e-3);
    }
}

TEST_F(LfoFixture, BipolarTriangleSwingsByTheAmountEitherWay) {
    set(0, LfoRow::Polarity, 1.0);
    set_amount(0, 0.5);
    restart_voice_lfos(lfos);
    // Bipolar reaches 1 a quarter cycle in, where the one-way triangle is at 0.5. Amount 0.5
    // therefore swings between −0.5 and 0.5.
    EXPECT_DOUBLE_EQ(*run(16).master(MasterParameter::Volume), 0.5); // the top, a quarter cycle in
    EXPECT_DOUBLE_EQ(*run(16).master(MasterParameter::Volume), 0.0);
    EXPECT_DOUBLE_EQ(*run(16).master(MasterParameter::Volume), -0.5);
    EXPECT_DOUBLE_EQ(*run(16).master(MasterParameter::Volume), 0.0);
}

// One second of delay: silent with the phase at 0 until 1 s, then a fade-in of
// 0.1 s (6.4 chunks) while the cycle runs from its start.
TEST_F(LfoFixture, DelayHoldsTheLfoSilentThenFadesItInOverATenth) {
    set(0, LfoRow::Delay, 0.1); // 1 s
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    for (int c = 0; c < 64; ++c) {
        EXPECT_EQ(run(1).master(MasterParameter::Volume), 0.0) << "chunk " << c;
    }
    EXPECT_EQ(lfos[0].phase, 0.0);
    // 1/64 s into the fade-in, 1/64 cycle into the triangle.
    EXPECT_DOUBLE_EQ(*run(1).master(MasterParameter::Volume), (2.0 / 64.0) * ((1.0 / 64.0) / 0.1));
    // Four chunks in, the triangle is at 0.125 and the fade-in at 0.0625 / 0.1 = 0.625, together
    // 0.078. `delaying` covers the fade-in as well as the silent part; it clears in the seventh
    // chunk, as 7/64 s is past 0.1 s.
    EXPECT_DOUBLE_EQ(*run(3).master(MasterParameter::Volume), (8.0 / 64.0) * ((4.0 / 64.0) / 0.1));
    EXPECT_TRUE(lfos[0].delaying);
    EXPECT_DOUBLE_EQ(*run(3).master(MasterParameter::Volume), 14.0 / 64.0) << "full depth from 1.1 s";
    EXPECT_FALSE(lfos[0].delaying);
    EXPECT_EQ(lfos[0].phase, 7.0 / 64.0);
}

TEST_F(LfoFixture, DelayCountsFromTheNoteOnWhileTheAmountIsOff) {
    set(0, LfoRow::Delay, 0.05); // 0.5 s
    restart_voice_lfos(lfos);
    run(64); // amount 0: the LFO does not run, its delay passes
    // One second has passed, more than the 0.5 s of delay and 0.1 s of fade-in. Had the delay been
    // counted from here, the LFO would still be silent after 16 chunks.
    set_amount(0, 1.0);
    EXPECT_DOUBLE_EQ(*run(16).master(MasterParameter::Volume), 0.5) << "set in at full depth";
}

TEST_F(LfoFixture, OnceRunsItsCycleAfterTheDelay) {
    set(0, LfoRow::Mode, 1.0);
    set(0, LfoRow::Delay, 0.05); // 0.5 s, faded in by 0.55 s
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    run(32);
    EXPECT_EQ(run(16).master(MasterParameter::Volume), 0.5);
    // 16 + 47 chunks leave the cycle one chunk short of its end. Delay and cycle together take 32
    // + 64 chunks, which is 1.5 s.
    run(47);
    EXPECT_TRUE(lfos[0].active);
    EXPECT_EQ(run(1).master(MasterParameter::Volume), 0.0) << "the cycle completes at 1.5 s";
    EXPECT_FALSE(lfos[0].active);
}

// A retrigger with a delay: the old output falls linearly to 0 over the delay, the
// new cycle fades in; no step between chunks is larger than the slopes involved.
TEST_F(LfoFixture, RetriggerDuringADelayedLfoFadesTheOldOutputOutWithoutAJump) {
    set(0, LfoRow::Delay, 0.05); // 0.5 s
    set(0, LfoRow::Polarity, 1.0);
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    run(32 + 16); // 0.5 s of delay, then a quarter cycle (past the fade-in): the top, 1
    // The falling line checked below starts from exactly this output, so the test stops if it was
    // not reached.
    ASSERT_DOUBLE_EQ(lfos[0].last_value, 1.0);
    restart_voice_lfos(lfos);
    double previous = 1.0, largest_step = 0.0;
    for (int c = 0; c < 16; ++c) {
        const double now = *run(1).master(MasterParameter::Volume);
        // The delay lasts 32 chunks, so the old output loses 1/32 in each and is at 0.5 after 16.
        EXPECT_NEAR(now, 1.0 - (c + 1) / 32.0, 1e-12) << "chunk " << c;
        largest_step = std::max(largest_step, std::abs(now - previous));
        previous = now;
    }
    restart_voice_lfos(lfos); // and again while waiting: from 0.5, over the whole delay
    // 32 chunks of waiting and 68 of running, which goes past the end of the new cycle and so
    // includes the change from the first cycle to the second.
    for (int c = 0; c < 100; ++c) {
        const double now = *run(1).master(MasterParameter::Volume);
        largest_step = std::max(largest_step, std::abs(now - previous));
        previous = now;
    }
    EXPECT_NEAR(*run(1).master(MasterParameter::Volume) - previous, 0.0, 0.1);
    // The fastest slope here is the new cycle's at full depth: 4 per cycle, 1/16 per chunk.
    EXPECT_LE(largest_step, 4.0 / 64.0 + 1e-12);
}

TEST_F(LfoFixture, ADelayChangedAfterTheLfoSetInWaitsForTheNextNote) {
    set(0, LfoRow::Delay, 0.01); // 0.1 s
    set_amount(0, 1.0);
    restart_voice_lfos(lfos);
    // 0.25 s covers the 0.1 s of delay and the 0.1 s of fade-in, so the LFO has set in before the
    // delay is changed.
    run(16);
    set(0, LfoRow::Delay, 0.5);
    EXPECT_GT(*run(1).master(MasterParameter::Volume), 0.0);
    const double old_output = lfos[0].last_value;
    restart_voice_lfos(lfos);
    // 64 chunks are 1 s of the new 5 s, so a fifth of the old output is gone. The amount is 1,
    // which makes the addition directly comparable with `last_value`.
    EXPECT_DOUBLE_EQ(*run(64).master(MasterParameter::Volume), old_output * 0.8)
        << "the next note waits 5 s, its old output fading out";
    EXPECT_EQ(lfos[0].phase, 0.0);
}

TEST(LfoTargetValues, KeepsOneEntryPerTargetAndFindsThem) {
    LfoTargetValues values;
    const auto op2_pan = LfoTargetParameter::operator_target(1, OperatorParameter::Panning);
    const auto op3_pan = LfoTargetParameter::operator_target(2, OperatorParameter::Panning);
    values.add(op2_pan, 0.25);
    values.add(master_volume, 0.5);
    // The second addition to the same target is summed into the first entry, 0.25 + 0.125 = 0.375,
    // though another target was added in between. A target without an entry yields an empty
    // optional, not 0.
    values.add(op2_pan, 0.125);
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values.of_operator(1, OperatorParameter::Panning), 0.375);
    EXPECT_FALSE(values.get(op3_pan).has_value());
    EXPECT_FALSE(values.master(MasterParameter::Frequency).has_value());
}

TEST(VoiceLfo, RestartFadesOnlyFromARunningLfo) {
    VoiceLfo lfo;
    // A new LFO is not active yet, so this leftover output must be ignored by the first restart.
    // That restart activates it, and the second one takes 0.3 as its source.
    lfo.last_value = 0.7;
    lfo.restart();
    EXPECT_FALSE(lfo.crossfade_source.has_value());
    EXPECT_TRUE(lfo.active);
    EXPECT_TRUE(lfo.first_cycle);
    lfo.phase = 0.6;
    lfo.last_value = 0.3;
    lfo.restart();
    EXPECT_EQ(lfo.crossfade_source, 0.3);
    EXPECT_EQ(lfo.phase, 0.0);
}

} // namespace
} // namespace quenmira
