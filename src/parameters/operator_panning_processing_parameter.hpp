#pragma once
// An operator's pan position (0 left, 0.5 centre, 1 right), gliding like the other
// smoothed parameters, with the left/right gains of the quarter-sine pan law that
// the generator applies. Gains are recomputed only when the position they come
// from changes: at a glide step, on an LFO-shifted read, and on the first plain
// read after LFO-shifted ones, and then only for a position other than the one
// they were last taken for.
#include "parameters/interpolatable_value.hpp"
#include "parameters/processing_parameter.hpp"

#include <cstdint>

namespace quenmira {

class OperatorPanningProcessingParameter final : public ProcessingParameter<double> {
public:
    explicit OperatorPanningProcessingParameter(double initial_position);

    // Glides the position towards `sync`; the gains follow at the glide's steps.
    void set_from_sync(double sync) override;

    // Returns the position used for this read. Without an addition the gains follow
    // the gliding position unclamped; with one, the shifted position is limited to
    // 0–1 and the gains come from it.
    double get_value_with_lfo_addition(double time, const std::optional<double>& lfo_addition) override;

    // Ends a glide at its target at once, with the gains of the target.
    void settle();

    double left_gain() const { return left_gain_; }
    double right_gain() const { return right_gain_; }
    bool gains_from_lfo() const { return gains_from_lfo_; }
    const InterpolatableValue& glide() const { return position_; }
    double current_sync() const { return position_.current(); }

private:
    void compute_gains(double position); // unless the gains are of this position already
    void set_gains(double position);

    InterpolatableValue position_;
    double left_gain_ = 0.0;
    double right_gain_ = 0.0;
    std::uint64_t gain_position_bits_ = 0; // the position the gains are of, bit for bit
    bool gains_from_lfo_ = false;
};

} // namespace quenmira
