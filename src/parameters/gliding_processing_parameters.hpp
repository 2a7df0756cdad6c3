#pragma once
// Processing parameters whose changes glide (InterpolatableValue) rather than jump:
// volumes, additive share, feedback, modulation index and LFO amount. An LFO
// addition is applied to the current glide position converted to sync units, so a
// glide and an LFO combine. settle() ends a glide at its target at once, and
// current_sync() is the glide's position in sync units, what an addition shifts.
#include "parameters/interpolatable_value.hpp"
#include "parameters/processing_parameter.hpp"

namespace quenmira {

// Master and operator volume: gain 2x of the sync value, unclamped (a host value of
// 1.5 gives 3.0). With an addition: 2 × limit(gain / 2 + addition).
class VolumeProcessingParameter final : public ProcessingParameter<double> {
public:
    explicit VolumeProcessingParameter(double initial_sync) : gain_(2.0 * initial_sync) {}
    void set_from_sync(double sync) override;
    double get_value_with_lfo_addition(double time, const std::optional<double>& lfo_addition) override;
    void settle() { gain_.settle(); }
    double current_sync() const { return gain_.current() / 2.0; }
    const InterpolatableValue& glide() const { return gain_; }

private:
    InterpolatableValue gain_;
};

// Feedback (0–1, unclamped). With an addition: limit(value + addition).
class UnitProcessingParameter final : public ProcessingParameter<double> {
public:
    explicit UnitProcessingParameter(double initial_sync) : value_(initial_sync) {}
    void set_from_sync(double sync) override;
    double get_value_with_lfo_addition(double time, const std::optional<double>& lfo_addition) override;
    void settle() { value_.settle(); }
    double current_sync() const { return value_.current(); }
    const InterpolatableValue& glide() const { return value_; }

private:
    InterpolatableValue value_;
};

// Share of an operator's signal sent straight to the output. Operator 1 has no such
// parameter: it always sends everything, reads 1.0 and ignores sets.
class OperatorAdditiveProcessingParameter final : public ProcessingParameter<double> {
public:
    static OperatorAdditiveProcessingParameter always_full() {
        return OperatorAdditiveProcessingParameter(1.0, true);
    }
    explicit OperatorAdditiveProcessingParameter(double initial_sync)
        : OperatorAdditiveProcessingParameter(initial_sync, false) {}
    void set_from_sync(double sync) override;
    double get_value_with_lfo_addition(double time, const std::optional<double>& lfo_addition) override;
    void settle() { value_.settle(); }
    double current_sync() const { return always_full_ ? 1.0 : value_.current(); }
    const InterpolatableValue& glide() const { return value_; }

private:
    OperatorAdditiveProcessingParameter(double initial, bool always_full)
        : value_(initial),
          always_full_(always_full) {}
    InterpolatableValue value_;
    bool always_full_;
};

// Glides on the index itself (0–1000). An addition goes through the table's
// inverse: index → sync, + addition, limit, → index.
class OperatorModulationIndexProcessingParameter final : public ProcessingParameter<double> {
public:
    explicit OperatorModulationIndexProcessingParameter(double initial_sync);
    void set_from_sync(double sync) override;
    double get_value_with_lfo_addition(double time, const std::optional<double>& lfo_addition) override;
    void settle() { index_.settle(); }
    double current_sync() const;
    const InterpolatableValue& glide() const { return index_; }

private:
    InterpolatableValue index_;
};

// Signed LFO depth −2…2, gliding. An addition works on (amount + 2) / 4.
class LfoAmountProcessingParameter final : public ProcessingParameter<double> {
public:
    explicit LfoAmountProcessingParameter(double initial_sync);
    void set_from_sync(double sync) override;
    double get_value_with_lfo_addition(double time, const std::optional<double>& lfo_addition) override;
    void settle() { amount_.settle(); }
    double current_sync() const;
    const InterpolatableValue& glide() const { return amount_; }

private:
    InterpolatableValue amount_;
};

} // namespace quenmira
