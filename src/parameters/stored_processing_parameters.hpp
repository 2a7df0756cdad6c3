#pragma once
// Processing parameters that take a new value at once: the stored sync value and
// its typed form. Stepped and interpolated ones take an LFO addition on the stored
// sync value (so an LFO on a ratio jumps between steps); the others are not LFO
// targets and ignore any addition.
#include "parameters/lfo_target.hpp"
#include "parameters/parameter_enums.hpp"
#include "parameters/parameter_tables.hpp"
#include "parameters/parameter_values.hpp"
#include "parameters/processing_parameter.hpp"

#include <cstdint>

namespace quenmira {

// The sync → value mappings of the value types, as plain functions; each clamps.
double master_frequency_lookup(double sync);         // Hz
double operator_frequency_ratio_lookup(double sync); // stepped
double operator_frequency_free_lookup(double sync);  // interpolated
double operator_frequency_fine_lookup(double sync);  // interpolated
double lfo_frequency_ratio_lookup(double sync);      // stepped
double lfo_frequency_free_lookup(double sync);       // interpolated

template <double (*lookup)(double)>
class SyncLookupProcessingParameter final : public ProcessingParameter<double> {
public:
    explicit SyncLookupProcessingParameter(double initial_sync) { set_from_sync(initial_sync); }
    void set_from_sync(double sync) override {
        sync_ = sync;
        value_ = lookup(sync);
    }
    double get_value_with_lfo_addition(double, const std::optional<double>& lfo_addition) override {
        return lfo_addition ? lookup(limit_sync(sync_ + *lfo_addition)) : value_;
    }
    double sync() const { return sync_; }

private:
    double sync_ = 0.0;
    double value_ = 0.0;
};

using MasterFrequencyProcessingParameter = SyncLookupProcessingParameter<master_frequency_lookup>;
using OperatorFrequencyRatioProcessingParameter = SyncLookupProcessingParameter<operator_frequency_ratio_lookup>;
using OperatorFrequencyFreeProcessingParameter = SyncLookupProcessingParameter<operator_frequency_free_lookup>;
using OperatorFrequencyFineProcessingParameter = SyncLookupProcessingParameter<operator_frequency_fine_lookup>;
using LfoFrequencyRatioProcessingParameter = SyncLookupProcessingParameter<lfo_frequency_ratio_lookup>;
using LfoFrequencyFreeProcessingParameter = SyncLookupProcessingParameter<lfo_frequency_free_lookup>;

// A setting read as its value type gives it (Value::from_sync(sync).get()), taken
// at once and not an LFO target: velocity and keyboard scaling, stage ranges,
// bend range.
template <class Value>
class SettingProcessingParameter final : public ProcessingParameter<decltype(Value::from_sync(0.0).get())> {
public:
    using Type = decltype(Value::from_sync(0.0).get());

    explicit SettingProcessingParameter(double initial_sync) { set_from_sync(initial_sync); }
    void set_from_sync(double sync) override {
        sync_ = sync;
        value_ = Value::from_sync(sync).get();
    }
    Type get_value_with_lfo_addition(double, const std::optional<double>&) override { return value_; }
    Type value() const { return value_; }
    double sync() const { return sync_; }

private:
    double sync_ = 0.0;
    Type value_{};
};

class OperatorWaveTypeProcessingParameter final : public ProcessingParameter<WaveType> {
public:
    explicit OperatorWaveTypeProcessingParameter(double initial_sync) { set_from_sync(initial_sync); }
    void set_from_sync(double sync) override;
    WaveType get_value_with_lfo_addition(double, const std::optional<double>&) override;
    bool is_noise() const { return noise_; }
    double sync() const { return sync_; }

private:
    double sync_ = 0.0;
    bool noise_ = false;
};

// "mod out" of operators 3 and 4: the zero-based index of the modulated operator,
// chosen among the `choice_count` operators below this one.
class OperatorModulationTargetProcessingParameter final : public ProcessingParameter<std::uint8_t> {
public:
    OperatorModulationTargetProcessingParameter(std::uint8_t choice_count, double initial_sync);
    void set_from_sync(double sync) override;
    std::uint8_t get_value_with_lfo_addition(double, const std::optional<double>&) override { return target_; }
    double sync() const { return sync_; }

private:
    std::uint8_t choice_count_;
    std::uint8_t target_ = 0;
    double sync_ = 0.0;
};

// Attack, decay and release time in seconds: 4x, at least 0.004 (NaN → 0.004).
class EnvelopeDurationProcessingParameter final : public ProcessingParameter<double> {
public:
    explicit EnvelopeDurationProcessingParameter(double initial_sync) { set_from_sync(initial_sync); }
    void set_from_sync(double sync) override;
    double get_value_with_lfo_addition(double, const std::optional<double>&) override { return seconds_; }
    double seconds() const { return seconds_; }
    double sync() const { return sync_; }

private:
    double sync_ = 0.0;
    double seconds_ = 0.0;
};

// Attack and decay level: the sync value itself, unclamped.
class EnvelopeVolumeProcessingParameter final : public ProcessingParameter<double> {
public:
    explicit EnvelopeVolumeProcessingParameter(double initial_sync) : sync_(initial_sync) {}
    void set_from_sync(double sync) override { sync_ = sync; }
    double get_value_with_lfo_addition(double, const std::optional<double>&) override { return sync_; }
    double level() const { return sync_; }

private:
    double sync_;
};

// What LFO `lfo_index` modulates: a stepped choice over the first 33, 37, 41 or 45
// entries of the target list, so an LFO can only aim at LFOs below it.
class LfoTargetProcessingParameter final : public ProcessingParameter<LfoTargetParameter> {
public:
    LfoTargetProcessingParameter(std::uint8_t lfo_index, double initial_sync);
    void set_from_sync(double sync) override;
    LfoTargetParameter get_value_with_lfo_addition(double, const std::optional<double>&) override { return target_; }
    const LfoTargetParameter& target() const { return target_; }
    double sync() const { return sync_; }

private:
    std::uint8_t lfo_index_;
    double sync_ = 0.0;
    LfoTargetParameter target_;
};

// Tempo sync: on for sync values up to and including 0.5.
class LfoBpmSyncProcessingParameter final : public ProcessingParameter<bool> {
public:
    explicit LfoBpmSyncProcessingParameter(double initial_sync) { set_from_sync(initial_sync); }
    void set_from_sync(double sync) override;
    bool get_value_with_lfo_addition(double, const std::optional<double>&) override { return on_; }
    bool is_on() const { return on_; }
    double sync() const { return sync_; }

private:
    double sync_ = 0.0;
    bool on_ = true;
};

class LfoModeProcessingParameter final : public ProcessingParameter<LfoMode> {
public:
    explicit LfoModeProcessingParameter(double initial_sync) { set_from_sync(initial_sync); }
    void set_from_sync(double sync) override;
    LfoMode get_value_with_lfo_addition(double, const std::optional<double>&) override { return mode_; }
    double sync() const { return sync_; }

private:
    double sync_ = 0.0;
    LfoMode mode_ = LfoMode::Forever;
};

// Shape, stepped over Triangle, Saw, ReverseSaw, Square, ReverseSquare; an addition
// shifts the stored sync value.
class LfoShapeProcessingParameter final : public ProcessingParameter<LfoShape> {
public:
    explicit LfoShapeProcessingParameter(double initial_sync) { set_from_sync(initial_sync); }
    void set_from_sync(double sync) override;
    LfoShape get_value_with_lfo_addition(double, const std::optional<double>& lfo_addition) override;
    double sync() const { return sync_; }

private:
    double sync_ = 0.0;
    LfoShape shape_ = LfoShape::Triangle;
};

} // namespace quenmira
