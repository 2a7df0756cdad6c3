/*
 * Routes sync values from a flat catalogue index to the typed member that keeps them, and reports
 * where a modulation target stands now. set_from_sync looks the index up in parameter_addresses,
 * picks the group and block, and lets a per-group switch on the row choose the member. The
 * constructors give the members their starting sync values, so reads work before the first change
 * arrives. settle_glides and current_sync must agree on which members glide: those settled in the
 * one are read through current_sync() in the other, the rest through sync().
 */
#include "parameters/processing_parameters.hpp"

#include "parameters/parameter_catalogue.hpp"

namespace quenmira {

namespace {

// Maps a row to its member by a plain switch without a default, so a row not listed changes
// nothing, and a compiler that warns on unhandled enum values can point out a newly added row.
// Ratio and free frequency are stored independently: setting one leaves the other as it was.
void set_operator_from_sync(OperatorProcessingParameters& op, OperatorRow row, double sync) {
    switch (row) {
    case OperatorRow::Volume: op.volume.set_from_sync(sync); break;
    case OperatorRow::Panning: op.panning.set_from_sync(sync); break;
    case OperatorRow::WaveType: op.wave_type.set_from_sync(sync); break;
    case OperatorRow::Additive: op.additive.set_from_sync(sync); break;
    case OperatorRow::ModulationTarget:
        // Operators 1 and 2 hold an empty optional here, so a value for this row is dropped for
        // them instead of dereferencing nothing.
        if (op.modulation_target) {
            op.modulation_target->set_from_sync(sync);
        }
        break;
    case OperatorRow::ModulationIndex: op.modulation_index.set_from_sync(sync); break;
    case OperatorRow::Feedback: op.feedback.set_from_sync(sync); break;
    case OperatorRow::FrequencyRatio: op.frequency_ratio.set_from_sync(sync); break;
    case OperatorRow::FrequencyFree: op.frequency_free.set_from_sync(sync); break;
    case OperatorRow::FrequencyFine: op.frequency_fine.set_from_sync(sync); break;
    case OperatorRow::AttackDuration: op.attack_duration.set_from_sync(sync); break;
    case OperatorRow::AttackVolume: op.attack_volume.set_from_sync(sync); break;
    case OperatorRow::DecayDuration: op.decay_duration.set_from_sync(sync); break;
    case OperatorRow::DecayVolume: op.decay_volume.set_from_sync(sync); break;
    case OperatorRow::ReleaseDuration: op.release_duration.set_from_sync(sync); break;
    case OperatorRow::VelocitySensitivity: op.velocity_sensitivity.set_from_sync(sync); break;
    case OperatorRow::VelocityCurve: op.velocity_curve.set_from_sync(sync); break;
    case OperatorRow::BreakKey: op.break_key.set_from_sync(sync); break;
    case OperatorRow::LevelScalingLow: op.level_scaling_low.set_from_sync(sync); break;
    case OperatorRow::LevelScalingHigh: op.level_scaling_high.set_from_sync(sync); break;
    case OperatorRow::RateScaling: op.rate_scaling.set_from_sync(sync); break;
    case OperatorRow::AttackRange: op.attack_range.set_from_sync(sync); break;
    case OperatorRow::DecayRange: op.decay_range.set_from_sync(sync); break;
    case OperatorRow::ReleaseRange: op.release_range.set_from_sync(sync); break;
    }
}

// The LFO's own index has no row and stays as constructed; the target member relies on that index
// to know which targets it may choose.
void set_lfo_from_sync(LfoProcessingParameters& lfo, LfoRow row, double sync) {
    switch (row) {
    case LfoRow::Target: lfo.target.set_from_sync(sync); break;
    case LfoRow::BpmSync: lfo.bpm_sync.set_from_sync(sync); break;
    case LfoRow::FrequencyRatio: lfo.frequency_ratio.set_from_sync(sync); break;
    case LfoRow::FrequencyFree: lfo.frequency_free.set_from_sync(sync); break;
    case LfoRow::Mode: lfo.mode.set_from_sync(sync); break;
    case LfoRow::Shape: lfo.shape.set_from_sync(sync); break;
    case LfoRow::Amount: lfo.amount.set_from_sync(sync); break;
    case LfoRow::Polarity: lfo.polarity.set_from_sync(sync); break;
    case LfoRow::Delay: lfo.delay.set_from_sync(sync); break;
    }
}

// Source, target and amount are set one at a time, so between two calls a slot can hold a new
// source with the old amount. Reads belong after the chunk's last change.
void set_slot_from_sync(ModulationSlotProcessingParameters& slot, SlotRow row, double sync) {
    switch (row) {
    case SlotRow::Source: slot.source.set_from_sync(sync); break;
    case SlotRow::Target: slot.target.set_from_sync(sync); break;
    case SlotRow::Amount: slot.amount.set_from_sync(sync); break;
    }
}

// The operator index doubles as the number of choices, since that many operators come before it.
// Index 3 gives three choices, and sync 1.0 lands on the last of them, position 2, which is
// operator 3.
std::optional<OperatorModulationTargetProcessingParameter> default_modulation_target(std::size_t operator_index) {
    if (operator_index < 2) {
        return std::nullopt;
    }
    // Operator 3 chooses among operators 1–2, operator 4 among 1–3; by default each
    // modulates the operator just below it.
    return OperatorModulationTargetProcessingParameter(static_cast<std::uint8_t>(operator_index), 1.0);
}

} // namespace

// Only three members depend on the index: operator 1 alone starts audible at volume sync 0.5 and
// has its additive part fixed at full, while the others start at 0.0 for both; the modulation
// target exists from index 2 up. The numbers are sync values, not seconds, ratios or decibels.
OperatorProcessingParameters::OperatorProcessingParameters(std::size_t operator_index)
    : volume(operator_index == 0 ? 0.5 : 0.0),
      wave_type(0.0),
      panning(0.5),
      additive(operator_index == 0 ? OperatorAdditiveProcessingParameter::always_full()
                                   : OperatorAdditiveProcessingParameter(0.0)),
      modulation_target(default_modulation_target(operator_index)),
      frequency_ratio(11.0 / 27.0),
      frequency_free(6.0 / 13.0),
      frequency_fine(0.5),
      feedback(0.0),
      modulation_index(1.0 / 3.0),
      attack_duration(0.001),
      attack_volume(1.0),
      decay_duration(0.001),
      decay_volume(1.0),
      release_duration(0.0625),
      velocity_sensitivity(0.0),
      velocity_curve(0.0),
      break_key(60.0 / 127.0),
      level_scaling_low(0.5),
      level_scaling_high(0.5),
      rate_scaling(0.0),
      attack_range(0.0),
      decay_range(0.0),
      release_range(0.0) {}

// The index goes to both the struct and its target member, which needs it at once to decode the
// initial sync 0.0 against this LFO's own list of targets.
LfoProcessingParameters::LfoProcessingParameters(std::uint8_t lfo_index)
    : index(lfo_index),
      target(lfo_index, 0.0),
      bpm_sync(0.0),
      frequency_ratio(0.5),
      frequency_free(0.5),
      mode(0.0),
      shape(0.0),
      amount(0.5),
      polarity(0.0),
      delay(0.0) {}

// Operators and LFOs have no default constructor, so each array element is written out with the
// index of its position; raising a count without adding an element here fails to compile. The
// slots are left out because their own member initializers supply the defaults.
ProcessingParameters::ProcessingParameters()
    : master_volume(0.5),
      master_frequency(0.5454545454545455),
      velocity_to_volume(1.0),
      bend_range(1.0 / 12.0),
      operators{OperatorProcessingParameters(0), OperatorProcessingParameters(1), OperatorProcessingParameters(2),
                OperatorProcessingParameters(3)},
      lfos{LfoProcessingParameters(0), LfoProcessingParameters(1), LfoProcessingParameters(2),
           LfoProcessingParameters(3)} {}

void ProcessingParameters::set_from_sync(std::size_t index, double sync) {
    // The check must come before the table access below. The block found there then indexes the
    // member arrays unchecked, so table entries have to keep their block within the array of their
    // group.
    if (index >= parameter_addresses.size()) {
        return;
    }
    const ParameterAddress address = parameter_addresses[index];
    switch (address.group) {
    case ParameterAddress::Group::Master:
        switch (address.master_row()) {
        case MasterRow::Volume: master_volume.set_from_sync(sync); break;
        case MasterRow::Frequency: master_frequency.set_from_sync(sync); break;
        case MasterRow::VelocityToVolume: velocity_to_volume.set_from_sync(sync); break;
        case MasterRow::BendRange: bend_range.set_from_sync(sync); break;
        }
        // The breaks above leave only the inner switch. Without this one a master change would run
        // on into the operator case and write to an operator as well.
        break;
    case ParameterAddress::Group::Operator:
        set_operator_from_sync(operators[address.block], address.operator_row(), sync);
        break;
    case ParameterAddress::Group::Lfo: set_lfo_from_sync(lfos[address.block], address.lfo_row(), sync); break;
    case ParameterAddress::Group::Slot: set_slot_from_sync(slots[address.block], address.slot_row(), sync); break;
    }
}

// A member that gains a glide must be added here too, or it would still be moving from its old
// value when the next note starts.
void ProcessingParameters::settle_glides() {
    master_volume.settle();
    for (OperatorProcessingParameters& op : operators) {
        op.volume.settle();
        op.panning.settle();
        op.additive.settle();
        op.feedback.settle();
        op.modulation_index.settle();
    }
    for (LfoProcessingParameters& lfo : lfos) {
        lfo.amount.settle();
    }
}

// Lets a modulation be added to what is heard at this moment instead of to the end point of a
// running glide. It is const and takes no time stamp, so calling it advances no glide.
double ProcessingParameters::current_sync(LfoTargetParameter target) const {
    // The index means an operator or an LFO depending on the kind, and goes unused for master
    // targets.
    const std::size_t i = target.index();
    switch (target.kind()) {
    case LfoTargetParameter::Kind::Master:
        // Any master parameter other than volume is answered with the frequency, so a third one
        // would need its own case.
        return target.master_parameter() == MasterParameter::Volume ? master_volume.current_sync()
                                                                    : master_frequency.sync();
    case LfoTargetParameter::Kind::Operator: {
        const OperatorProcessingParameters& op = operators[i];
        switch (target.operator_parameter()) {
        case OperatorParameter::Volume: return op.volume.current_sync();
        case OperatorParameter::Panning: return op.panning.current_sync();
        case OperatorParameter::Additive: return op.additive.current_sync();
        case OperatorParameter::ModulationIndex: return op.modulation_index.current_sync();
        case OperatorParameter::Feedback: return op.feedback.current_sync();
        case OperatorParameter::FrequencyRatio: return op.frequency_ratio.sync();
        case OperatorParameter::FrequencyFree: return op.frequency_free.sync();
        case OperatorParameter::FrequencyFine: return op.frequency_fine.sync();
        }
        break;
    }
    case LfoTargetParameter::Kind::Lfo: {
        const LfoProcessingParameters& lfo = lfos[i];
        switch (target.lfo_parameter()) {
        case LfoParameter::Shape: return lfo.shape.sync();
        case LfoParameter::FrequencyRatio: return lfo.frequency_ratio.sync();
        case LfoParameter::FrequencyFree: return lfo.frequency_free.sync();
        case LfoParameter::Amount: return lfo.amount.current_sync();
        }
        break;
    }
    }
    // Reached only when a kind or parameter matches no case above; the listed ones have all
    // returned by then.
    return 0.0;
}

} // namespace quenmira
