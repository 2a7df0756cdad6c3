/*
 * Turns sync values into glide targets and reads them back, with or without an LFO addition. Each
 * class keeps one InterpolatableValue in the unit its reader wants, so a plain read returns the
 * glide as it is. A read with an addition first advances the glide, then shifts its position in
 * sync units, limits it and converts back. The shifted result is never stored, so the glide
 * carries on undisturbed once the addition is gone.
 */
#include "parameters/gliding_processing_parameters.hpp"

#include "parameters/parameter_values.hpp"

namespace quenmira {

namespace {

double lfo_amount_from_sync(double sync) { return LfoAmountValue::from_sync(sync).get(); }
double lfo_amount_to_sync(double amount) { return LfoAmountValue(amount).to_sync(); }

} // namespace

void VolumeProcessingParameter::set_from_sync(double sync) { gain_.set_target(2.0 * sync); }

double VolumeProcessingParameter::get_value_with_lfo_addition(double time,
                                                              const std::optional<double>& lfo_addition) {
    // Read even when an addition follows: this advances the glide, and current_sync() below must
    // see the new position.
    const double gain = gain_.get_value(time);
    // Gain 1.5 is sync 0.75; an addition of 0.5 makes 1.25, limited to 1, so the gain returned is
    // 2.0.
    return lfo_addition ? 2.0 * limit_sync(current_sync() + *lfo_addition) : gain;
}

void UnitProcessingParameter::set_from_sync(double sync) { value_.set_target(sync); }

double UnitProcessingParameter::get_value_with_lfo_addition(double time, const std::optional<double>& lfo_addition) {
    const double value = value_.get_value(time);
    return lfo_addition ? limit_sync(value + *lfo_addition) : value;
}

void OperatorAdditiveProcessingParameter::set_from_sync(double sync) {
    // A full share keeps the 1.0 it was built with, so no glide ever starts on it.
    if (!always_full_) {
        value_.set_target(sync);
    }
}

double OperatorAdditiveProcessingParameter::get_value_with_lfo_addition(double time,
                                                                        const std::optional<double>& lfo_addition) {
    if (always_full_) {
        return 1.0;
    }
    const double value = value_.get_value(time);
    return lfo_addition ? limit_sync(value + *lfo_addition) : value;
}

OperatorModulationIndexProcessingParameter::OperatorModulationIndexProcessingParameter(double initial_sync)
    : index_(modulation_index_from_sync(initial_sync)) {}

void OperatorModulationIndexProcessingParameter::set_from_sync(double sync) {
    index_.set_target(modulation_index_from_sync(sync));
}

double
OperatorModulationIndexProcessingParameter::get_value_with_lfo_addition(double time,
                                                                        const std::optional<double>& lfo_addition) {
    const double index = index_.get_value(time);
    if (!lfo_addition) {
        return index;
    }
    // The addition shifts the sync position, not the index, so the same LFO swing follows the
    // parameter's own scale.
    return modulation_index_from_sync(limit_sync(current_sync() + *lfo_addition));
}

double OperatorModulationIndexProcessingParameter::current_sync() const {
    return modulation_index_to_sync(index_.current());
}

double LfoAmountProcessingParameter::current_sync() const { return lfo_amount_to_sync(amount_.current()); }

LfoAmountProcessingParameter::LfoAmountProcessingParameter(double initial_sync)
    : amount_(lfo_amount_from_sync(initial_sync)) {}

void LfoAmountProcessingParameter::set_from_sync(double sync) { amount_.set_target(lfo_amount_from_sync(sync)); }

double LfoAmountProcessingParameter::get_value_with_lfo_addition(double time,
                                                                 const std::optional<double>& lfo_addition) {
    const double amount = amount_.get_value(time);
    if (!lfo_addition) {
        return amount;
    }
    // Amount 1 is sync 0.75; an addition of 0.5 is limited to sync 1, which gives amount 2.
    return lfo_amount_from_sync(limit_sync(current_sync() + *lfo_addition));
}

} // namespace quenmira
