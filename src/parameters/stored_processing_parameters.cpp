/*
 * Decodes sync values into the typed values of the members that do not glide. Their set_from_sync
 * does the conversion once and keeps the raw sync beside the result, so an unshifted read costs no
 * decoding. The lookup functions instead convert on each call and hold no state, which suits a
 * sync that is shifted for one read only.
 */
#include "parameters/stored_processing_parameters.hpp"

#include "parameters/parameter_values.hpp"

namespace quenmira {

namespace {

// All LFOs share one target list, and the count for this LFO limits the choice to its first
// entries. The count must therefore never exceed the list's length.
LfoTargetParameter lfo_target_from_sync(std::uint8_t lfo_index, double sync) {
    return lfo_target_list[stepped_position(sync, lfo_target_count(lfo_index))].target;
}

} // namespace

double master_frequency_lookup(double sync) { return MasterFrequencyValue::from_sync(sync).get(); }
double operator_frequency_ratio_lookup(double sync) { return OperatorFrequencyRatioValue::from_sync(sync).get(); }
double operator_frequency_free_lookup(double sync) { return OperatorFrequencyFreeValue::from_sync(sync).get(); }
double operator_frequency_fine_lookup(double sync) { return OperatorFrequencyFineValue::from_sync(sync).get(); }
double lfo_frequency_ratio_lookup(double sync) { return LfoFrequencyRatioValue::from_sync(sync).get(); }
double lfo_frequency_free_lookup(double sync) { return LfoFrequencyFreeValue::from_sync(sync).get(); }

// Only whether the type is noise is kept; any other decoded type reads back as sine.
void OperatorWaveTypeProcessingParameter::set_from_sync(double sync) {
    sync_ = sync;
    noise_ = OperatorWaveTypeValue::from_sync(sync).get() == WaveType::Noise;
}

// Time and addition are both ignored, so an LFO cannot switch the wave type.
WaveType OperatorWaveTypeProcessingParameter::get_value_with_lfo_addition(double, const std::optional<double>&) {
    return noise_ ? WaveType::Noise : WaveType::Sine;
}

// The count has to be set before the body runs, because set_from_sync divides the sync range by
// it.
OperatorModulationTargetProcessingParameter::OperatorModulationTargetProcessingParameter(std::uint8_t choice_count,
                                                                                         double initial_sync)
    : choice_count_(choice_count) {
    set_from_sync(initial_sync);
}

void OperatorModulationTargetProcessingParameter::set_from_sync(double sync) {
    sync_ = sync;
    target_ = static_cast<std::uint8_t>(stepped_position(sync, choice_count_));
}

// Changing the attack duration's conversion changes decay and release along with it.
void EnvelopeDurationProcessingParameter::set_from_sync(double sync) {
    sync_ = sync;
    seconds_ = OperatorAttackDurationValue::from_sync(sync).get(); // the same rule for all three stages
}

// The target is decoded from the arguments, not from the members, so the result does not depend on
// the order in which the members are declared.
LfoTargetProcessingParameter::LfoTargetProcessingParameter(std::uint8_t lfo_index, double initial_sync)
    : lfo_index_(lfo_index),
      sync_(initial_sync),
      target_(lfo_target_from_sync(lfo_index, initial_sync)) {}

void LfoTargetProcessingParameter::set_from_sync(double sync) {
    sync_ = sync;
    target_ = lfo_target_from_sync(lfo_index_, sync);
}

void LfoBpmSyncProcessingParameter::set_from_sync(double sync) {
    sync_ = sync;
    on_ = LfoBpmSyncValue::from_sync(sync).get();
}

void LfoModeProcessingParameter::set_from_sync(double sync) {
    sync_ = sync;
    mode_ = LfoModeValue::from_sync(sync).get();
}

void LfoShapeProcessingParameter::set_from_sync(double sync) {
    sync_ = sync;
    shape_ = LfoShapeValue::from_sync(sync).get();
}

// A shifted read needs the raw sync, as a decoded shape cannot be added to. With 0.9 stored and an
// addition of 0.3 the sum 1.2 is limited to 1.0 before decoding; the stored shape stays untouched
// for the next read.
LfoShape LfoShapeProcessingParameter::get_value_with_lfo_addition(double, const std::optional<double>& lfo_addition) {
    return lfo_addition ? LfoShapeValue::from_sync(limit_sync(sync_ + *lfo_addition)).get() : shape_;
}

} // namespace quenmira
