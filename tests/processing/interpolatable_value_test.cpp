/*
 * Pins down how a parameter value glides to a new target: set_target splits the distance into
 * eight steps, and get_value takes one step for every four reads that count, so a glide lasts 32
 * of them. A read counts only while gliding and only if its time stamp differs from the last one
 * recorded, so voices sharing a value do not hurry it. Looking through current(), steps_left() and
 * countdown() moves nothing. The ProcessingParameters tests reach the same glides through
 * set_from_sync, which converts stored 0..1 values to the parameter's own units, and settle ends a
 * glide without any reads.
 */
#include "parameters/interpolatable_value.hpp"
#include "parameters/processing_parameters.hpp"
#include "parameters/parameter_catalogue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quenmira {
namespace {

constexpr double chunk_duration = 16.0 / 44100.0;

// Multiplying instead of adding up gives bit-identical stamps for the same chunk, which matters
// because repeated reads are recognised by an equal stamp.
double chunk_time(int chunk) { return chunk * chunk_duration; }

// Both ends are inclusive: the value is expected in first_chunk, in last_chunk and in each chunk
// between.
struct Span {
    int first_chunk;
    int last_chunk;
    double value;
};

// "Op. 1 volume" from 0.5 to 0.0 while a note plays, the change arriving in chunk 1.
const std::vector<Span> volume_fade_timeline{
    {1, 3, 1.0},     {4, 7, 0.875},  {8, 11, 0.75},   {12, 15, 0.625}, {16, 19, 0.5},
    {20, 23, 0.375}, {24, 27, 0.25}, {28, 31, 0.125}, {32, 48, 0.0},
};

// The test parameter is the number of reads per chunk, standing for that many voices.
class GlideTimeline : public testing::TestWithParam<int> {};

// Several voices read the member in each chunk; only the first read of a time
// stamp counts, so the timeline is the same for one voice as for many.
TEST_P(GlideTimeline, OperatorVolumeStepsEveryFourthChunkAndLandsAtChunk32) {
    const int reads_per_chunk = GetParam();
    ProcessingParameters parameters;
    auto& volume = parameters.operators[0].volume;
    // These reads happen at rest, so they must leave the value at 1.0 and must not use up any of
    // the countdown.
    for (int chunk = -10; chunk < 1; ++chunk) { // the note was already sounding
        EXPECT_EQ(volume.get_value(chunk_time(chunk)), 1.0);
    }
    parameters.set_from_sync(2, 0.0);
    // The reads in chunks 1 to 3 only run the countdown. The fourth brings the first step, 1.0 -
    // 1/8 = 0.875, and the eighth step falls in chunk 4 * 8 = 32. The last span runs on to 48 to
    // show that the value then stays put.
    for (const Span& span : volume_fade_timeline) {
        for (int chunk = span.first_chunk; chunk <= span.last_chunk; ++chunk) {
            for (int read = 0; read < reads_per_chunk; ++read) {
                EXPECT_EQ(volume.get_value(chunk_time(chunk)), span.value) << "chunk " << chunk << " read " << read;
            }
        }
    }
    EXPECT_FALSE(volume.glide().is_gliding());
}

INSTANTIATE_TEST_SUITE_P(ReadsPerChunk, GlideTimeline, testing::Values(1, 2, 5));

TEST(InterpolatableValue, FreshValueDoesNotCountTheFirstChunkAtTimeZero) {
    InterpolatableValue value(0.0);
    value.set_target(1.0);
    EXPECT_EQ(value.get_value(0.0), 0.0);
    // A fresh value behaves as if time 0 had already been seen, so this read leaves the countdown
    // at 4 and the first step comes in chunk 4.
    EXPECT_EQ(value.countdown(), 4);
    for (int chunk = 1; chunk <= 3; ++chunk) {
        EXPECT_EQ(value.get_value(chunk_time(chunk)), 0.0);
    }
    EXPECT_EQ(value.get_value(chunk_time(4)), 0.125);
}

TEST(InterpolatableValue, WaitsWhileNothingReadsIt) {
    InterpolatableValue value(1.0);
    value.get_value(chunk_time(1));
    value.set_target(0.0);
    // No voice sounds for a long while: nothing reads, nothing moves.
    EXPECT_EQ(value.current(), 1.0);
    EXPECT_EQ(value.steps_left(), 8);
    // The size of the gap does not matter, only the number of differing stamps: chunks 1000 to
    // 1002 are three counted reads, and the fourth makes the step.
    EXPECT_EQ(value.get_value(chunk_time(1000)), 1.0);
    EXPECT_EQ(value.get_value(chunk_time(1001)), 1.0);
    EXPECT_EQ(value.get_value(chunk_time(1002)), 1.0);
    EXPECT_EQ(value.get_value(chunk_time(1003)), 0.875);
}

TEST(InterpolatableValue, NewTargetMidGlideRestartsEightStepsFromWhereItIs) {
    InterpolatableValue value(1.0);
    value.set_target(0.0);
    for (int chunk = 1; chunk <= 8; ++chunk) {
        value.get_value(chunk_time(chunk));
    }
    // Eight reads made two steps of 1/8, so the glide is caught at 0.75 with six steps still to
    // go.
    ASSERT_EQ(value.current(), 0.75);
    value.set_target(1.0);
    EXPECT_EQ(value.steps_left(), 8);
    EXPECT_EQ(value.countdown(), 4);
    for (int chunk = 9; chunk <= 11; ++chunk) {
        EXPECT_EQ(value.get_value(chunk_time(chunk)), 0.75);
    }
    EXPECT_EQ(value.get_value(chunk_time(12)), 0.78125); // 0.75 + 0.25 / 8
    // The second glide steps in chunks 12, 16 and so on, which puts its eighth step in chunk 40,
    // the last one read here.
    for (int chunk = 13; chunk <= 40; ++chunk) {
        value.get_value(chunk_time(chunk));
    }
    EXPECT_EQ(value.current(), 1.0);
}

TEST(InterpolatableValue, TargetWithinEpsilonStopsTheGlideAndKeepsTheCountdown) {
    const double epsilon = std::numeric_limits<double>::epsilon();
    struct Case {
        double target_offset;
        bool stops;
    };
    // An offset of up to one epsilon counts as having arrived. Four epsilons make a real glide
    // whose steps of epsilon / 2 can still be represented near 0.25, where doubles lie epsilon / 4
    // apart.
    for (const Case& c : {Case{0.0, true}, Case{epsilon, true}, Case{-epsilon, true}, Case{4 * epsilon, false}}) {
        InterpolatableValue value(0.0);
        value.set_target(1.0);
        for (int chunk = 1; chunk <= 9; ++chunk) {
            value.get_value(chunk_time(chunk));
        }
        ASSERT_EQ(value.current(), 0.25);
        // Steps fell in chunks 4 and 8, and the ninth read took the countdown from 4 to 3. That
        // makes a kept countdown distinguishable from a restarted one.
        ASSERT_EQ(value.countdown(), 3);
        value.set_target(0.25 + c.target_offset);
        EXPECT_EQ(value.is_gliding(), !c.stops) << c.target_offset;
        EXPECT_EQ(value.countdown(), c.stops ? 3 : 4) << c.target_offset;
        for (int chunk = 10; chunk <= 60; ++chunk) {
            value.get_value(chunk_time(chunk));
        }
        // A stopped glide keeps the value it had instead of jumping to the nearly equal target.
        EXPECT_EQ(value.current() == 0.25, c.stops) << c.target_offset;
    }
}

TEST(InterpolatableValue, ReadsAtTheSameTimeStampAdvanceNothing) {
    InterpolatableValue value(0.0);
    value.set_target(1.0);
    for (int read = 0; read < 100; ++read) {
        value.get_value(chunk_time(1));
    }
    // Of the hundred reads only the first counted.
    EXPECT_EQ(value.countdown(), 3);
    EXPECT_EQ(value.steps_left(), 8);
}

TEST(InterpolatableValue, NanTimeStampsAlwaysCount) {
    InterpolatableValue value(0.0);
    value.set_target(1.0);
    // NaN is unequal even to itself, so no NaN stamp matches the one before and four such reads
    // make a full step.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int read = 0; read < 4; ++read) {
        value.get_value(nan);
    }
    EXPECT_EQ(value.current(), 0.125);
}

TEST(InterpolatableValue, ANonFiniteTargetIsRefusedAndLaterTargetsStillWork) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        InterpolatableValue value(1.0);
        value.set_target(0.0);
        for (int chunk = 1; chunk <= 4; ++chunk) {
            value.get_value(chunk_time(chunk));
        }
        value.set_target(bad);
        // The first step was made in chunk 4 and the refused target neither restarts nor stops the
        // glide. Had it been taken, the value could never recover, since each later step would
        // start from a number that is not finite.
        EXPECT_EQ(value.steps_left(), 7) << "the glide in progress goes on";
        value.set_target(0.5);
        for (int chunk = 5; chunk <= 40; ++chunk) {
            value.get_value(chunk_time(chunk));
        }
        EXPECT_DOUBLE_EQ(value.current(), 0.5) << bad;
    }
}

TEST(ProcessingParameters, ANanFromTheHostDoesNotBreakAVolumeForGood) {
    ProcessingParameters parameters;
    auto& volume = parameters.operators[0].volume;
    parameters.set_from_sync(2, std::numeric_limits<double>::quiet_NaN());
    for (int chunk = 1; chunk <= 8; ++chunk) {
        EXPECT_EQ(volume.get_value(chunk_time(chunk)), 1.0);
    }
    // The stored 0.25 means a volume of 0.5, as volumes are twice their stored value. The 40 reads
    // that follow are more than the 32 a glide needs.
    parameters.set_from_sync(2, 0.25);
    for (int chunk = 9; chunk <= 48; ++chunk) {
        volume.get_value(chunk_time(chunk));
    }
    EXPECT_DOUBLE_EQ(volume.get_value(chunk_time(49)), 0.5);
}

TEST(InterpolatableValue, AtRestTheTimeStampIsNotRecorded) {
    // Reads while at rest leave the last time alone, so a glide starting later
    // counts its first stamp even if it equals the one last seen at rest.
    InterpolatableValue value(0.0);
    value.get_value(chunk_time(5));
    value.set_target(1.0);
    value.get_value(chunk_time(5));
    // The repeated stamp did count, taking the countdown from 4 to 3. During a glide the same
    // repetition would have been ignored.
    EXPECT_EQ(value.countdown(), 3);
}

TEST(InterpolatableValue, SettleEndsAGlideExactlyAtItsTarget) {
    InterpolatableValue value(0.2);
    value.set_target(0.9);
    for (int chunk = 1; chunk <= 40; ++chunk) {
        value.get_value(chunk_time(chunk));
    }
    // A glide that runs out keeps its rounded sum and is not moved onto the target, which is what
    // sets it apart from settle below.
    ASSERT_NE(value.current(), 0.9); // eight steps of an eighth of 0.7 round off
    value.set_target(0.3);
    // One read is far too few for a step, so settle has the whole distance left to cover.
    value.get_value(chunk_time(41));
    value.settle();
    EXPECT_EQ(value.current(), 0.3);
    EXPECT_FALSE(value.is_gliding());
    value.settle(); // at rest: nothing moves
    EXPECT_EQ(value.current(), 0.3);
}

// Every gliding kind settles, the pan gains with their position.
TEST(ProcessingParameters, SettleGlidesTakesEveryGlidingTargetAtOnce) {
    ProcessingParameters parameters;
    // Index 1 is the second operator, matching operators[1] below. Calling value() requires that
    // this operator has the row asked for.
    const auto index = [&](OperatorRow row) { return operator_parameter_index(1, row).value(); };
    parameters.set_from_sync(master_volume_index, 0.3);
    parameters.set_from_sync(index(OperatorRow::Volume), 0.4);
    parameters.set_from_sync(index(OperatorRow::Panning), 1.0);
    parameters.set_from_sync(index(OperatorRow::Additive), 0.6);
    parameters.set_from_sync(index(OperatorRow::Feedback), 0.7);
    parameters.set_from_sync(index(OperatorRow::ModulationIndex), 1.0);
    parameters.set_from_sync(lfo_parameter_index(2, LfoRow::Amount), 1.0);
    // Nothing has been read up to here, so each value reaches its target through this call alone.
    parameters.settle_glides();
    const OperatorProcessingParameters& op = parameters.operators[1];
    // The expected numbers are in the parameters' own units: the volumes and the LFO amount double
    // the stored value, modulation index turns 1.0 into 1000, and panning, additive and feedback
    // pass it on as it is.
    EXPECT_EQ(parameters.master_volume.glide().current(), 0.6);
    EXPECT_EQ(op.volume.glide().current(), 0.8);
    EXPECT_EQ(op.panning.glide().current(), 1.0);
    // At full right the left gain is the cosine of a quarter turn, which in doubles is a tiny
    // number and not exactly zero; hence the expected value is computed with the same function.
    EXPECT_EQ(op.panning.left_gain(), std::cos(1.5707963267948966));
    EXPECT_EQ(op.panning.right_gain(), 1.0);
    EXPECT_EQ(op.additive.glide().current(), 0.6);
    EXPECT_EQ(op.feedback.glide().current(), 0.7);
    EXPECT_EQ(op.modulation_index.glide().current(), 1000.0);
    EXPECT_EQ(parameters.lfos[2].amount.glide().current(), 2.0);
    for (const InterpolatableValue* glide :
         {&parameters.master_volume.glide(), &op.volume.glide(), &op.panning.glide(), &op.additive.glide(),
          &op.feedback.glide(), &op.modulation_index.glide(), &parameters.lfos[2].amount.glide()}) {
        EXPECT_FALSE(glide->is_gliding());
    }
}

} // namespace
} // namespace quenmira
