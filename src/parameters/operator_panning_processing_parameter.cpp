/*
 * Keeps a gliding pan position and a cached pair of gains in step with it. A read moves the glide
 * first, then picks the shifted or the plain position and refreshes the gains for it, so the gains
 * should be fetched after the read they belong to. The stored bit pattern spares repeated
 * trigonometry.
 */
#include "parameters/operator_panning_processing_parameter.hpp"

#include <bit>
#include <cmath>

namespace quenmira {

namespace {
constexpr double quarter_turn = 1.5707963267948966; // π/2: pan law, left = cos, right = sin
}

OperatorPanningProcessingParameter::OperatorPanningProcessingParameter(double initial_position)
    : position_(initial_position) {
    // Sets the gains directly: the stored bits start at zero, the pattern of position 0.0, so
    // compute_gains would skip a hard-left start and leave both gains at 0.
    set_gains(initial_position);
}

void OperatorPanningProcessingParameter::set_from_sync(double sync) { position_.set_target(sync); }

double OperatorPanningProcessingParameter::get_value_with_lfo_addition(double time,
                                                                       const std::optional<double>& lfo_addition) {
    const bool stepped = position_.advance(time);
    if (lfo_addition) {
        const double shifted = limit_sync(position_.current() + *lfo_addition);
        compute_gains(shifted);
        gains_from_lfo_ = true;
        return shifted;
    }
    // The flag forces a return to the unshifted gains even when the glide is at rest.
    if (stepped || gains_from_lfo_) {
        compute_gains(position_.current());
        gains_from_lfo_ = false;
    }
    return position_.current();
}

void OperatorPanningProcessingParameter::settle() {
    if (!position_.is_gliding()) {
        return;
    }
    position_.settle();
    compute_gains(position_.current());
    gains_from_lfo_ = false;
}

void OperatorPanningProcessingParameter::compute_gains(double position) {
    // Voices started together read the same shifted position; the sine and cosine
    // of an unchanged position (bit for bit) are not taken again.
    const auto bits = std::bit_cast<std::uint64_t>(position);
    if (bits == gain_position_bits_) {
        return;
    }
    set_gains(position);
}

void OperatorPanningProcessingParameter::set_gains(double position) {
    gain_position_bits_ = std::bit_cast<std::uint64_t>(position);
    // The squares of the two gains add up to 1 at any position; at 0.5 both are about 0.707.
    left_gain_ = std::cos(quarter_turn * position);
    right_gain_ = std::sin(quarter_turn * position);
}

} // namespace quenmira
