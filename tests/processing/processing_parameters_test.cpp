/*
 * Checks how sync values written by catalogue index become typed parameter values, and how those
 * values read with and without an LFO addition. Most tests write through set_from_sync(), let
 * settle() finish the glides, then compare members, often through read(), which turns a member of
 * whatever type into a number. Gliding members move only when they are read, so the number and
 * time stamps of reads are part of several tests. Panning also keeps left and right gains, which
 * belong to its latest read. NaN serves both as bad input and as a result that fails any equality
 * check.
 */
#include "parameters/parameter_catalogue.hpp"
#include "parameters/processing_parameters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace quenmira {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Pan position 0 to 1 spans this angle: the left gain is the cosine and the right gain the sine,
// so the middle, 0.5, gives about 0.7071 on both sides.
constexpr double quarter_turn = 1.5707963267948966;

// Runs every glide to its end: 40 distinct time stamps before the caller's own.
void settle(ProcessingParameters& p) {
    // A glide takes 32 reads here, 8 steps of 4 reads each, so 40 are enough. Only the members
    // listed below are stepped: a newly gliding member has to be added, or the comparisons would
    // see it partway.
    for (int i = 0; i < 40; ++i) {
        const double t = -1000.0 + i;
        p.master_volume.get_value(t);
        for (auto& op : p.operators) {
            op.volume.get_value(t);
            op.panning.get_value(t);
            op.additive.get_value(t);
            op.feedback.get_value(t);
            op.modulation_index.get_value(t);
        }
        for (auto& lfo : p.lfos) {
            lfo.amount.get_value(t);
        }
    }
}

// The target must have a position in the target list, as the optional is dereferenced unchecked.
std::size_t target_position(LfoTargetParameter target) { return *lfo_target_position(target); }

// The typed value that catalogue index `index` feeds, as a number (enumerations
// and choices by their position).
double read(ProcessingParameters& p, std::size_t index, double t = 0.0) {
    // `index` has to be below `parameter_count`; the table is not range checked here.
    const ParameterAddress address = parameter_addresses[index];
    if (address.group == ParameterAddress::Group::Master) {
        switch (address.master_row()) {
        case MasterRow::Volume: return p.master_volume.get_value(t);
        case MasterRow::Frequency: return p.master_frequency.get_value(t);
        case MasterRow::VelocityToVolume: return p.velocity_to_volume.get_value(t);
        case MasterRow::BendRange: return p.bend_range.get_value(t);
        }
    }
    if (address.group == ParameterAddress::Group::Lfo) {
        auto& lfo = p.lfos[address.block];
        switch (address.lfo_row()) {
        case LfoRow::Target: return static_cast<double>(target_position(lfo.target.get_value(t)));
        case LfoRow::BpmSync: return lfo.bpm_sync.get_value(t) ? 1.0 : 0.0;
        case LfoRow::FrequencyRatio: return lfo.frequency_ratio.get_value(t);
        case LfoRow::FrequencyFree: return lfo.frequency_free.get_value(t);
        case LfoRow::Mode: return static_cast<double>(lfo.mode.get_value(t));
        case LfoRow::Shape: return static_cast<double>(lfo.shape.get_value(t));
        case LfoRow::Amount: return lfo.amount.get_value(t);
        case LfoRow::Polarity: return static_cast<double>(lfo.polarity.get_value(t));
        case LfoRow::Delay: return lfo.delay.get_value(t);
        }
    }
    if (address.group == ParameterAddress::Group::Slot) {
        auto& slot = p.slots[address.block];
        switch (address.slot_row()) {
        case SlotRow::Source: return static_cast<double>(slot.source.get_value(t));
        case SlotRow::Target: return static_cast<double>(target_position(slot.target.get_value(t)));
        case SlotRow::Amount: return slot.amount.get_value(t);
        }
    }
    // Master, LFO and slot have returned by now, so `block` is an operator number.
    auto& op = p.operators[address.block];
    switch (address.operator_row()) {
    case OperatorRow::Volume: return op.volume.get_value(t);
    case OperatorRow::Panning: return op.panning.get_value(t);
    case OperatorRow::WaveType: return static_cast<double>(op.wave_type.get_value(t));
    case OperatorRow::Additive: return op.additive.get_value(t);
    // Operators 1 and 2 hold no modulation target, so this dereference relies on the catalogue
    // having the row only for operators that do.
    case OperatorRow::ModulationTarget: return op.modulation_target->get_value(t);
    case OperatorRow::ModulationIndex: return op.modulation_index.get_value(t);
    case OperatorRow::Feedback: return op.feedback.get_value(t);
    case OperatorRow::FrequencyRatio: return op.frequency_ratio.get_value(t);
    case OperatorRow::FrequencyFree: return op.frequency_free.get_value(t);
    case OperatorRow::FrequencyFine: return op.frequency_fine.get_value(t);
    case OperatorRow::AttackDuration: return op.attack_duration.get_value(t);
    case OperatorRow::AttackVolume: return op.attack_volume.get_value(t);
    case OperatorRow::DecayDuration: return op.decay_duration.get_value(t);
    case OperatorRow::DecayVolume: return op.decay_volume.get_value(t);
    case OperatorRow::ReleaseDuration: return op.release_duration.get_value(t);
    case OperatorRow::VelocitySensitivity: return op.velocity_sensitivity.get_value(t);
    case OperatorRow::VelocityCurve: return static_cast<double>(op.velocity_curve.get_value(t));
    case OperatorRow::BreakKey: return static_cast<double>(op.break_key.get_value(t));
    case OperatorRow::LevelScalingLow: return op.level_scaling_low.get_value(t);
    case OperatorRow::LevelScalingHigh: return op.level_scaling_high.get_value(t);
    case OperatorRow::RateScaling: return op.rate_scaling.get_value(t);
    case OperatorRow::AttackRange: return op.attack_range.get_value(t);
    case OperatorRow::DecayRange: return op.decay_range.get_value(t);
    case OperatorRow::ReleaseRange: return op.release_range.get_value(t);
    }
    // NaN is unequal to everything, itself included, so a row without a case above fails the
    // comparison of its value.
    return nan;
}

// Takes a copy because settling and reading move the glides and rewrite the pan gains; the
// caller's object stays as it was.
std::array<double, parameter_count> settled_reads(ProcessingParameters p) {
    settle(p);
    std::array<double, parameter_count> values{};
    // These reads are at time 0, after the last settling read at −961.
    for (std::size_t i = 0; i < parameter_count; ++i) {
        values[i] = read(p, i);
    }
    return values;
}

TEST(ProcessingParameters, StartAtTheTypedCatalogueDefaults) {
    ProcessingParameters fresh;
    ProcessingParameters from_catalogue;
    const SyncParameterList catalogue = create_parameters();
    for (std::size_t i = 0; i < parameter_count; ++i) {
        // This object gets its values by the host's route, through sync values, while `fresh`
        // keeps what its constructors set. Equality below ties the typed defaults to the
        // catalogue's.
        from_catalogue.set_from_sync(i, catalogue[i].value.get());
    }
    // The arrays compare exactly, so even a rounding difference between the two routes fails.
    EXPECT_EQ(settled_reads(fresh), settled_reads(from_catalogue));

    EXPECT_EQ(fresh.master_volume.get_value(0.0), 1.0);
    EXPECT_EQ(fresh.master_frequency.get_value(0.0), 440.0);
    EXPECT_EQ(fresh.operators[0].volume.get_value(0.0), 1.0);
    EXPECT_EQ(fresh.operators[3].volume.get_value(0.0), 0.0);
    EXPECT_EQ(fresh.operators[1].modulation_index.get_value(0.0), 1.0);
    // Left and right differ in the last digit because they come from a cosine and a sine. The
    // gains are already right before panning has been read once.
    EXPECT_EQ(fresh.operators[0].panning.left_gain(), 0.7071067811865476);
    EXPECT_EQ(fresh.operators[0].panning.right_gain(), 0.7071067811865475);
    EXPECT_FALSE(fresh.operators[0].modulation_target.has_value());
    EXPECT_FALSE(fresh.operators[1].modulation_target.has_value());
    // Targets count from 0: operator 3 modulates operator 2 by default, and operator 4 modulates
    // operator 3.
    EXPECT_EQ(fresh.operators[2].modulation_target->get_value(0.0), 1);
    EXPECT_EQ(fresh.operators[3].modulation_target->get_value(0.0), 2);
    EXPECT_EQ(fresh.operators[0].release_duration.get_value(0.0), 0.25);
    for (std::uint8_t j = 0; j < lfo_count; ++j) {
        EXPECT_EQ(fresh.lfos[j].index, j);
        EXPECT_EQ(fresh.lfos[j].target.target(), LfoTargetParameter::master_target(MasterParameter::Volume));
        EXPECT_TRUE(fresh.lfos[j].bpm_sync.is_on());
        EXPECT_EQ(fresh.lfos[j].mode.get_value(0.0), LfoMode::Forever);
        EXPECT_EQ(fresh.lfos[j].shape.get_value(0.0), LfoShape::Triangle);
        EXPECT_EQ(fresh.lfos[j].amount.get_value(0.0), 0.0);
    }
}

struct RowCase {
    // Has to lead to a value other than the default on each block that has the row, or the test of
    // that index proves nothing.
    double sync;
    double expected; // the settled typed value
};

RowCase operator_case(OperatorRow row) {
    switch (row) {
    case OperatorRow::Volume: return {0.75, 1.5};
    case OperatorRow::Panning: return {0.25, 0.25};
    case OperatorRow::WaveType: return {0.75, static_cast<double>(WaveType::Noise)};
    case OperatorRow::Additive: return {0.75, 0.75};
    case OperatorRow::ModulationTarget: return {0.0, 0.0};
    case OperatorRow::ModulationIndex: return {0.5, 4.0};
    case OperatorRow::Feedback: return {0.75, 0.75};
    // Sync 1/27 is step 1 of the ratio list, one above the lowest ratio of 0.0625.
    case OperatorRow::FrequencyRatio: return {1.0 / 27.0, 0.125};
    case OperatorRow::FrequencyFree: return {0.5, 1.25};
    case OperatorRow::FrequencyFine: return {1.0, 1.2};
    case OperatorRow::AttackDuration: return {0.5, 2.0};
    case OperatorRow::AttackVolume: return {0.25, 0.25};
    case OperatorRow::DecayDuration: return {2.0, 8.0}; // a host value out of range is not clamped
    case OperatorRow::DecayVolume: return {0.25, 0.25};
    // Four times 0 would be 0 s; the lower limit of 4 ms applies.
    case OperatorRow::ReleaseDuration: return {0.0, 0.004};
    case OperatorRow::VelocitySensitivity: return {0.75, 0.75};
    case OperatorRow::VelocityCurve: return {1.0, static_cast<double>(VelocityCurve::Gentle)};
    case OperatorRow::BreakKey: return {72.0 / 127.0, 72.0};
    // Both level scalings are consistent with 48 × (sync − 0.5): 0.375 gives −6 and 1.0 gives 24.
    case OperatorRow::LevelScalingLow: return {0.375, -6.0};
    case OperatorRow::LevelScalingHigh: return {1.0, 24.0};
    case OperatorRow::RateScaling: return {0.5, 0.5};
    case OperatorRow::AttackRange: return {1.0, 10.0};
    case OperatorRow::DecayRange: return {0.75, 10.0};
    case OperatorRow::ReleaseRange: return {0.5, 10.0};
    }
    // Reached only by a row missing above. An expected NaN equals nothing, so such a row fails
    // instead of passing unnoticed.
    return {nan, nan};
}

RowCase master_case(MasterRow row) {
    switch (row) {
    // Volume is twice the sync value; the lowest master frequency is 20.
    case MasterRow::Volume: return {0.25, 0.5};
    case MasterRow::Frequency: return {0.0, 20.0};
    case MasterRow::VelocityToVolume: return {0.25, 0.25};
    case MasterRow::BendRange: return {1.0, 24.0};
    }
    return {nan, nan};
}

RowCase lfo_case(std::size_t lfo_index, LfoRow row) {
    switch (row) {
    // The length of the target list depends on the LFO, as each may also aim at lower LFOs. Sync 1
    // picks the last entry, whose position is the count minus one.
    case LfoRow::Target: return {1.0, static_cast<double>(lfo_target_count(lfo_index) - 1)};
    case LfoRow::BpmSync: return {0.75, 0.0};
    case LfoRow::FrequencyRatio: return {0.0, 0.0625};
    case LfoRow::FrequencyFree: return {1.0, 16.0};
    case LfoRow::Mode: return {0.5, static_cast<double>(LfoMode::Once)};
    case LfoRow::Shape: return {0.25, static_cast<double>(LfoShape::Saw)};
    // The amount is 4 × sync − 2, so 0.75 gives 1. The delay below is 10 s × sync, so 0.25 gives
    // 2.5 s.
    case LfoRow::Amount: return {0.75, 1.0};
    case LfoRow::Polarity: return {1.0, static_cast<double>(LfoPolarity::Bipolar)};
    case LfoRow::Delay: return {0.25, 2.5};
    }
    return {nan, nan};
}

RowCase slot_case(SlotRow row) {
    switch (row) {
    case SlotRow::Source: return {3.0 / 31.0, static_cast<double>(ModulationSource::ModWheel)};
    case SlotRow::Target: return {1.0, 48.0}; // "LFO 4 amount", the last target
    case SlotRow::Amount: return {0.75, 0.5};
    }
    return {nan, nan};
}

// Every index feeds its own member and no other.
TEST(ProcessingParameters, SetFromSyncChangesExactlyTheMemberOfTheIndex) {
    const auto defaults = settled_reads(ProcessingParameters());
    for (std::size_t index = 0; index < parameter_count; ++index) {
        const ParameterAddress address = parameter_addresses[index];
        RowCase c{};
        switch (address.group) {
        case ParameterAddress::Group::Master: c = master_case(address.master_row()); break;
        case ParameterAddress::Group::Operator: c = operator_case(address.operator_row()); break;
        case ParameterAddress::Group::Lfo: c = lfo_case(address.block, address.lfo_row()); break;
        case ParameterAddress::Group::Slot: c = slot_case(address.slot_row()); break;
        }
        // A new object for each index, so that a change made by an earlier index cannot hide or
        // cause a difference.
        ProcessingParameters p;
        p.set_from_sync(index, c.sync);
        // Settling first is what makes exact comparison possible; a gliding member read straight
        // after the write would still be near its default.
        const auto after = settled_reads(p);
        for (std::size_t other = 0; other < parameter_count; ++other) {
            if (other == index) {
                EXPECT_EQ(after[other], c.expected) << "index " << index;
                // If value and default were equal, an index that feeds nothing would pass the
                // check above.
                EXPECT_NE(after[other], defaults[other]) << "index " << index << " test value equals the default";
            } else {
                EXPECT_EQ(after[other], defaults[other]) << "setting index " << index << " changed " << other;
            }
        }
    }
}

TEST(ProcessingParameters, IndicesBeyondTheCatalogueAreIgnored) {
    const auto defaults = settled_reads(ProcessingParameters());
    // The first value is the smallest invalid index. The largest size_t would wrap to a small
    // number if something were added to it before a range check.
    for (const std::size_t index : {parameter_count, std::size_t{191}, std::size_t{192}, std::size_t{200},
                                    std::numeric_limits<std::size_t>::max()}) {
        ProcessingParameters p;
        p.set_from_sync(index, 0.9);
        EXPECT_EQ(settled_reads(p), defaults) << index;
    }
}

TEST(ProcessingParameters, TwoWayRulesAtExactlyOneHalf) {
    ProcessingParameters p;
    // The three rules place 0.5 on different sides: wave type stays Sine and tempo sync stays on,
    // while the mode already becomes Once.
    p.set_from_sync(operator_parameter_index(1, OperatorRow::WaveType).value(), 0.5);
    p.set_from_sync(lfo_parameter_index(0, LfoRow::BpmSync), 0.5);
    p.set_from_sync(lfo_parameter_index(0, LfoRow::Mode), 0.5);
    EXPECT_EQ(p.operators[1].wave_type.get_value(0.0), WaveType::Sine);
    EXPECT_FALSE(p.operators[1].wave_type.is_noise());
    EXPECT_TRUE(p.lfos[0].bpm_sync.is_on());
    EXPECT_EQ(p.lfos[0].mode.get_value(0.0), LfoMode::Once);
    // The largest double below 0.5 is enough to bring Forever back, so the boundary belongs to
    // Once.
    p.set_from_sync(lfo_parameter_index(0, LfoRow::Mode), std::nextafter(0.5, 0.0));
    EXPECT_EQ(p.lfos[0].mode.get_value(0.0), LfoMode::Forever);
}

TEST(ProcessingParameters, LfoTargetChoiceGrowsWithTheLfoNumber) {
    struct Case {
        std::size_t lfo;
        double sync;
        LfoTargetParameter target;
    };
    // Sync 1 means a different target for each LFO: LFO 1 ends with the last operator's fine
    // frequency, while LFO 2 ends with the amount of LFO 1 and LFO 4 with that of LFO 3. No LFO
    // here is offered itself. NaN falls back to the first entry, master volume.
    const Case cases[] = {
        {0, 1.0, LfoTargetParameter::operator_target(3, OperatorParameter::FrequencyFine)},
        {1, 0.99, LfoTargetParameter::lfo_target(0, LfoParameter::Amount)},
        {3, 1.0, LfoTargetParameter::lfo_target(2, LfoParameter::Amount)},
        {3, nan, LfoTargetParameter::master_target(MasterParameter::Volume)},
        {2, 11.0 / 40.0, LfoTargetParameter::operator_target(1, OperatorParameter::Additive)},
    };
    for (const Case& c : cases) {
        ProcessingParameters p;
        p.set_from_sync(lfo_parameter_index(c.lfo, LfoRow::Target), c.sync);
        EXPECT_EQ(p.lfos[c.lfo].target.target(), c.target) << c.lfo << " " << c.sync;
    }
}

TEST(ProcessingParameters, ModulationTargetChoosesAmongLowerOperators) {
    struct Case {
        std::size_t op;
        double sync;
        std::uint8_t target;
    };
    // An operator with n lower operators picks floor(sync × n), limited to the last. Operator 4
    // has three choices: 0.66 × 3 = 1.98 gives 1 and 0.67 × 3 = 2.01 gives 2. Operator 3 has two,
    // so it changes at 0.5, and 7.0 stays at its last, 1. NaN gives 0.
    for (const Case& c : {Case{2, 0.0, 0}, Case{2, 0.49, 0}, Case{2, 0.5, 1}, Case{2, 7.0, 1}, Case{3, 0.5, 1},
                          Case{3, 0.66, 1}, Case{3, 0.67, 2}, Case{3, nan, 0}}) {
        ProcessingParameters p;
        p.set_from_sync(operator_parameter_index(c.op, OperatorRow::ModulationTarget).value(), c.sync);
        EXPECT_EQ(p.operators[c.op].modulation_target->get_value(0.0), c.target) << c.op << " " << c.sync;
    }
}

TEST(ProcessingParameters, EnvelopeDurationsAreFourTimesTheSyncValueAtLeastFourMilliseconds) {
    struct Case {
        double sync;
        double seconds;
    };
    // 0.001 lies exactly on the limit, as 4 × 0.001 = 0.004. Negative and NaN inputs end at the
    // limit too, while 2.0 shows that there is no upper limit at 4 s.
    for (const Case& c : {Case{0.0, 0.004}, Case{0.001, 0.004}, Case{0.5, 2.0}, Case{2.0, 8.0}, Case{nan, 0.004},
                          Case{-1.0, 0.004}}) {
        ProcessingParameters p;
        p.set_from_sync(operator_parameter_index(2, OperatorRow::ReleaseDuration).value(), c.sync);
        EXPECT_EQ(p.operators[2].release_duration.seconds(), c.seconds) << c.sync;
    }
}

TEST(ProcessingParameters, HostValuesAboveOneReachUnclampedMembersAsTheyAre) {
    ProcessingParameters p;
    p.set_from_sync(operator_parameter_index(0, OperatorRow::Volume).value(), 1.5);
    p.set_from_sync(operator_parameter_index(1, OperatorRow::Feedback).value(), 1.5);
    settle(p);
    // Volume is 2 × 1.5 = 3 on a plain read. A read with an LFO addition, even one of 0, limits
    // the same volume to 2, as the table below shows.
    EXPECT_EQ(p.operators[0].volume.get_value(0.0), 3.0);
    EXPECT_EQ(p.operators[1].feedback.get_value(0.0), 1.5);
}

// ---- reads with an LFO addition ------------------------------------------------

struct AdditionCase {
    // Becomes the test's name once other characters are replaced by underscores, so names must
    // remain distinct after that.
    const char* name;
    std::size_t index; // catalogue index set to `sync` (and settled) first
    double sync;
    // In sync units, not in those of the typed value: 0.25 on a master volume at sync 0.5 makes
    // 0.75, which reads as 1.5.
    double addition;
    double expected;
};

// The sum of sync value and addition is limited to 0–1 before it is turned into a typed value. LFO
// amount at sync 0.5 with −0.6 would be −0.1, becomes 0 and reads −2. Modulation index at 1/3 plus
// 1/6 is 0.5 and reads 4. A NaN addition ends at the top of the range, ratio 64 or volume 2,
// unlike a NaN sync value for a choice, which picks the first entry.
const AdditionCase addition_cases[] = {
    {"ratio jumps to step 12", 21, 11.0 / 27.0, 0.05, 1.2},
    {"ratio below the range", 21, 11.0 / 27.0, -2.0, 0.0625},
    {"ratio NaN addition", 21, 11.0 / 27.0, nan, 64.0},
    {"free at the top", 22, 0.5, 0.5, 256.0},
    {"fine at the bottom", 23, 0.5, -1.0, 0.8},
    {"master frequency top", 1, 1.0, 0.0, 20000.0},
    {"master frequency past the top", 1, 0.9, 0.5, 20000.0},
    {"master frequency middle", 1, 0.5, 0.0, 439.0},
    {"master volume", 0, 0.5, 0.25, 1.5},
    {"master volume limited", 0, 0.5, 0.75, 2.0},
    {"volume above range limited", 15, 1.5, 0.0, 2.0},
    {"volume NaN addition", 15, 0.25, nan, 2.0},
    {"volume lowered to silence", 15, 0.25, -0.5, 0.0},
    {"additive", 18, 0.5, 0.7, 1.0},
    {"feedback", 20, 0.5, -0.7, 0.0},
    {"feedback shifted", 20, 0.5, 0.25, 0.75},
    {"mod index via inverse", 19, 1.0 / 3.0, 1.0 / 6.0, 4.0},
    {"mod index at the top", 19, 1.0 / 3.0, 1.0, 1000.0},
    {"LFO amount from -2", 65, 0.0, 0.25, -1.0},
    {"LFO amount at 2", 65, 1.0, 0.1, 2.0},
    {"LFO amount to -2", 65, 0.5, -0.6, -2.0},
    {"LFO ratio", 61, 0.5, 0.125, 2.0},
    {"LFO free", 62, 0.5, 0.5, 16.0},
};

// Needs no shared state: each row of the table runs as its own test. These are listed with the
// prefix Members/, so the plain tests of the same suite name below stay apart from them.
class LfoAdditionRead : public testing::TestWithParam<AdditionCase> {};

// An empty `a` stands for no LFO on the member, which is not the same as an addition of 0: only
// the latter goes through the limited range.
double read_with_addition(ProcessingParameters& p, std::size_t index, std::optional<double> a, double t) {
    const ParameterAddress address = parameter_addresses[index];
    if (address.group == ParameterAddress::Group::Master) {
        // Among the master rows only volume and frequency are read here, so the index has to be 0
        // or 1.
        return address.row == 0 ? p.master_volume.get_value_with_lfo_addition(t, a)
                                : p.master_frequency.get_value_with_lfo_addition(t, a);
    }
    if (address.group == ParameterAddress::Group::Lfo) {
        auto& lfo = p.lfos[address.block];
        switch (address.lfo_row()) {
        case LfoRow::FrequencyRatio: return lfo.frequency_ratio.get_value_with_lfo_addition(t, a);
        case LfoRow::FrequencyFree: return lfo.frequency_free.get_value_with_lfo_addition(t, a);
        case LfoRow::Amount: return lfo.amount.get_value_with_lfo_addition(t, a);
        default: return nan;
        }
    }
    // Indices that are neither master nor LFO are taken as operator indices; the table holds no
    // others.
    auto& op = p.operators[address.block];
    switch (address.operator_row()) {
    case OperatorRow::Volume: return op.volume.get_value_with_lfo_addition(t, a);
    case OperatorRow::Additive: return op.additive.get_value_with_lfo_addition(t, a);
    case OperatorRow::ModulationIndex: return op.modulation_index.get_value_with_lfo_addition(t, a);
    case OperatorRow::Feedback: return op.feedback.get_value_with_lfo_addition(t, a);
    case OperatorRow::FrequencyRatio: return op.frequency_ratio.get_value_with_lfo_addition(t, a);
    case OperatorRow::FrequencyFree: return op.frequency_free.get_value_with_lfo_addition(t, a);
    case OperatorRow::FrequencyFine: return op.frequency_fine.get_value_with_lfo_addition(t, a);
    default: return nan;
    }
}

TEST_P(LfoAdditionRead, ShiftsThisReadOnly) {
    const AdditionCase& c = GetParam();
    ProcessingParameters p;
    p.set_from_sync(c.index, c.sync);
    settle(p);
    // Plain, shifted and plain again, each at its own time. The last read must equal the first
    // exactly, so the shifted read may not have stored its result or moved the settled glide.
    const double plain = read_with_addition(p, c.index, std::nullopt, 1.0);
    EXPECT_DOUBLE_EQ(read_with_addition(p, c.index, c.addition, 2.0), c.expected);
    EXPECT_EQ(read_with_addition(p, c.index, std::nullopt, 3.0), plain) << "the addition left a trace";
}

INSTANTIATE_TEST_SUITE_P(Members, LfoAdditionRead, testing::ValuesIn(addition_cases),
                         [](const testing::TestParamInfo<AdditionCase>& info) {
                             // The test framework accepts only letters, digits and underscores in
                             // these names, so "LFO amount to -2" becomes LFO_amount_to__2.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // isalnum is undefined for negative values other than EOF, which
                                 // a plain char can hold; the cast prevents that.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

TEST(LfoAdditionRead, ModulationIndexWithZeroAdditionRoundTrips) {
    // An addition of 0 still takes the way from the typed value back to a sync value and forward
    // again, so small rounding errors are expected. The tolerance is relative because the index
    // ranges up to 1000.
    for (const double sync : {0.0, 0.01, 0.2, 1.0 / 3.0, 0.5, 0.61, 0.75, 0.97, 1.0}) {
        ProcessingParameters p;
        // Catalogue index 5 is operator 1's modulation index.
        p.set_from_sync(5, sync);
        settle(p);
        const double plain = p.operators[0].modulation_index.get_value(0.0);
        EXPECT_NEAR(p.operators[0].modulation_index.get_value_with_lfo_addition(0.0, 0.0), plain, 1e-12 * plain)
            << sync;
    }
}

TEST(LfoAdditionRead, GlidingMembersTakeTheAdditionOnTheCurrentGlidePosition) {
    ProcessingParameters p;
    auto& feedback = p.operators[1].feedback;
    p.set_from_sync(20, 0.8);
    // The glide from 0 to 0.8 takes 8 steps of 0.1, one for every four reads. The fourth read
    // makes the first step.
    for (int chunk = 1; chunk <= 4; ++chunk) {
        feedback.get_value(chunk);
    }
    ASSERT_DOUBLE_EQ(feedback.glide().current(), 0.1);
    // The shifted read still advances the glide: chunks 5–7 count down, 8 steps.
    EXPECT_DOUBLE_EQ(feedback.get_value_with_lfo_addition(5.0, 0.25), 0.35);
    // The results do not matter; these two reads only count down to the next step. The eighth read
    // makes it, so the value is 0.2 + 0.25 = 0.45. If shifted reads left the glide alone, it would
    // still be 0.35.
    feedback.get_value_with_lfo_addition(6.0, 0.25);
    feedback.get_value_with_lfo_addition(7.0, 0.25);
    EXPECT_DOUBLE_EQ(feedback.get_value_with_lfo_addition(8.0, 0.25), 0.45);
}

TEST(LfoAdditionRead, OperatorOneAdditiveIsAlwaysFull) {
    ProcessingParameters p;
    auto& additive = p.operators[0].additive;
    EXPECT_EQ(additive.get_value(1.0), 1.0);
    EXPECT_EQ(additive.get_value_with_lfo_addition(2.0, -1.0), 1.0);
    // Neither an addition nor a written sync value gets through to this member on operator 1.
    additive.set_from_sync(0.0);
    EXPECT_EQ(additive.get_value(3.0), 1.0);
}

TEST(LfoAdditionRead, ShapeShiftsItsStoredSyncValue) {
    ProcessingParameters p;
    auto& shape = p.lfos[1].shape;
    // The stored sync value is 0, Triangle, so the addition alone picks the shape. Sums outside
    // 0–1 end at the last or the first one. The additions do not build up over these reads, and
    // the plain read at the end finds the stored value unchanged.
    EXPECT_EQ(shape.get_value_with_lfo_addition(0.0, 0.25), LfoShape::Saw);
    EXPECT_EQ(shape.get_value_with_lfo_addition(0.0, 0.5), LfoShape::ReverseSaw);
    EXPECT_EQ(shape.get_value_with_lfo_addition(0.0, 2.0), LfoShape::ReverseSquare);
    EXPECT_EQ(shape.get_value_with_lfo_addition(0.0, -1.0), LfoShape::Triangle);
    EXPECT_EQ(shape.get_value(0.0), LfoShape::Triangle);
}

// ---- panning -------------------------------------------------------------------

TEST(OperatorPanning, LfoShiftedReadSetsGainsFromTheLimitedPositionUntilThePlainRead) {
    ProcessingParameters p;
    auto& pan = p.operators[0].panning;
    // 0.5 + 0.8 is limited to 1, hard right. The cosine of the rounded quarter turn is about 6e-17
    // and not exactly 0, so the left gain is compared with a tolerance.
    EXPECT_EQ(pan.get_value_with_lfo_addition(1.0, 0.8), 1.0);
    EXPECT_NEAR(pan.left_gain(), 6.123233995736766e-17, 1e-30);
    EXPECT_EQ(pan.right_gain(), 1.0);
    EXPECT_TRUE(pan.gains_from_lfo());
    // The position has not moved since before the shifted read, but the gains have. The plain read
    // must therefore recompute them even while the glide is at rest, or the pan would stay hard
    // right.
    EXPECT_EQ(pan.get_value(2.0), 0.5);
    EXPECT_EQ(pan.left_gain(), 0.7071067811865476);
    EXPECT_EQ(pan.right_gain(), 0.7071067811865475);
    EXPECT_FALSE(pan.gains_from_lfo());
}

// Voices of one chunk read the pan with their own LFO additions, often the same
// one: the gains are always those of the position just read, repeated or not.
TEST(OperatorPanning, GainsAreOfThePositionJustReadWhateverTheOrderOfReads) {
    ProcessingParameters p;
    auto& pan = p.operators[1].panning;
    // Covers a repeated addition, a return to an earlier one, one that is limited (0.5 − 0.7
    // becomes position 0, also repeated) and an addition of 0. Gains kept from an earlier read
    // would show up at one of these changes.
    const double additions[] = {0.1, 0.1, 0.3, 0.1, -0.7, -0.7, 0.0, 0.3};
    for (double addition : additions) {
        const double position = pan.get_value_with_lfo_addition(1.0, addition);
        // Expected gains come from the returned position by the same formula, so equality can be
        // exact.
        EXPECT_EQ(pan.left_gain(), std::cos(quarter_turn * position)) << addition;
        EXPECT_EQ(pan.right_gain(), std::sin(quarter_turn * position)) << addition;
    }
    EXPECT_EQ(pan.get_value(1.0), 0.5);
    EXPECT_EQ(pan.left_gain(), 0.7071067811865476);
    EXPECT_EQ(pan.right_gain(), 0.7071067811865475);
}

TEST(OperatorPanning, GainsFollowTheGlideStepByStep) {
    ProcessingParameters p;
    auto& pan = p.operators[2].panning;
    pan.set_from_sync(0.0);
    EXPECT_EQ(pan.left_gain(), 0.7071067811865476) << "set_from_sync must not touch the gains";
    // 32 reads are the whole glide from 0.5 to 0. Checking after each one also covers the reads
    // between two steps, where the position stands still.
    for (int chunk = 1; chunk <= 32; ++chunk) {
        const double position = pan.get_value(chunk);
        EXPECT_EQ(pan.left_gain(), std::cos(quarter_turn * position)) << chunk;
        EXPECT_EQ(pan.right_gain(), std::sin(quarter_turn * position)) << chunk;
    }
    EXPECT_DOUBLE_EQ(pan.glide().current(), 0.0);
    EXPECT_DOUBLE_EQ(pan.left_gain(), 1.0);
}

TEST(OperatorPanning, WithoutLfoTheGainsFollowAnUnclampedPosition) {
    ProcessingParameters p;
    auto& pan = p.operators[1].panning;
    // A plain read does not limit the pan: at 1.5 the angle is 135 degrees, where the cosine is
    // about −0.7071, so the left gain turns negative.
    pan.set_from_sync(1.5);
    for (int chunk = 1; chunk <= 32; ++chunk) {
        pan.get_value(chunk);
    }
    EXPECT_DOUBLE_EQ(pan.get_value(33.0), 1.5);
    EXPECT_DOUBLE_EQ(pan.left_gain(), std::cos(quarter_turn * 1.5));
    EXPECT_LT(pan.left_gain(), 0.0);
    // An LFO read limits the shifted position to 0–1.
    EXPECT_EQ(pan.get_value_with_lfo_addition(34.0, 0.0), 1.0);
    EXPECT_EQ(pan.right_gain(), 1.0);
}

} // namespace
} // namespace quenmira
