#pragma once
// The value types: for each kind of parameter, how its sync value maps to the
// engine's typed value (from_sync, allocation-free), back (to_sync, where the
// mapping has an inverse), to display text (format) and from host text
// (from_text, which takes at least every text format gives, and text_forms,
// which says what it takes).
#include "parameters/lfo_target.hpp"
#include "parameters/parameter_enums.hpp"
#include "parameters/parameter_tables.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quenmira {

// The common face of the value types. Values live by value, never owned through
// this interface, hence the protected destructor.
class ParameterValue {
public:
    virtual std::string format() const = 0;

protected:
    constexpr ParameterValue() = default;
    ~ParameterValue() = default;
    constexpr ParameterValue(const ParameterValue&) = default;
    constexpr ParameterValue& operator=(const ParameterValue&) = default;
};

// What the catalogue needs of a value type.
template <class T>
concept SyncValueType = std::derived_from<T, ParameterValue> && requires(double x, std::string_view text) {
    { T::from_sync(x) } -> std::same_as<T>;
    { T::from_text(text) } -> std::same_as<std::optional<double>>;
    { T::text_forms() } -> std::same_as<std::string>;
};

// Display text of a sync value, the composition the host and the knobs show.
template <SyncValueType T>
std::string text_from_sync(double x) {
    return T::from_sync(x).format();
}

// ---- master ----------------------------------------------------------------

// Linear gain 2x (1.0 = 0 dB); not clamped.
class MasterVolumeValue final : public ParameterValue {
public:
    explicit constexpr MasterVolumeValue(double gain) : gain_(gain) {}
    static constexpr MasterVolumeValue from_sync(double x) { return MasterVolumeValue(2.0 * x); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return gain_; }
    constexpr double to_sync() const { return gain_ / 2.0; }
    std::string format() const override;

private:
    double gain_;
};

// Hz, interpolated over master_frequency_steps.
class MasterFrequencyValue final : public ParameterValue {
public:
    explicit constexpr MasterFrequencyValue(double hz) : hz_(hz) {}
    static constexpr MasterFrequencyValue from_sync(double x) {
        return MasterFrequencyValue(interpolated_lookup(master_frequency_steps, x));
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return hz_; }
    std::string format() const override;

private:
    double hz_;
};

// ---- operators -----------------------------------------------------------------

// Gain 2x; not clamped.
class OperatorVolumeValue final : public ParameterValue {
public:
    explicit constexpr OperatorVolumeValue(double gain) : gain_(gain) {}
    static constexpr OperatorVolumeValue from_sync(double x) { return OperatorVolumeValue(2.0 * x); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return gain_; }
    constexpr double to_sync() const { return gain_ / 2.0; }
    std::string format() const override;

private:
    double gain_;
};

// Position 0 left, 0.5 centre, 1 right; not clamped.
class OperatorPanningValue final : public ParameterValue {
public:
    explicit constexpr OperatorPanningValue(double position) : position_(position) {}
    static constexpr OperatorPanningValue from_sync(double x) { return OperatorPanningValue(x); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return position_; }
    constexpr double to_sync() const { return position_; }
    std::string format() const override;

private:
    double position_;
};

// Sine up to and including 0.5 (and for NaN, as the engine plays it), Noise above.
class OperatorWaveTypeValue final : public ParameterValue {
public:
    explicit constexpr OperatorWaveTypeValue(WaveType wave) : wave_(wave) {}
    static constexpr OperatorWaveTypeValue from_sync(double x) {
        return OperatorWaveTypeValue(x > 0.5 ? WaveType::Noise : WaveType::Sine);
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr WaveType get() const { return wave_; }
    constexpr double to_sync() const { return wave_ == WaveType::Noise ? 1.0 : 0.0; }
    std::string format() const override;

private:
    WaveType wave_;
};

// Share of the operator's signal sent straight to the output; not clamped.
class OperatorAdditiveValue final : public ParameterValue {
public:
    explicit constexpr OperatorAdditiveValue(double share) : share_(share) {}
    static constexpr OperatorAdditiveValue from_sync(double x) { return OperatorAdditiveValue(x); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return share_; }
    constexpr double to_sync() const { return share_; }
    std::string format() const override;

private:
    double share_;
};

// The lower operator that operator 3 (two choices) or 4 (three choices) modulates.
template <std::size_t ChoiceCount>
class OperatorModulationTargetValue final : public ParameterValue {
public:
    static constexpr std::size_t choice_count = ChoiceCount;

    // target_index: zero-based operator index, below ChoiceCount.
    explicit constexpr OperatorModulationTargetValue(std::size_t target_index) : target_(target_index) {}
    static constexpr OperatorModulationTargetValue from_sync(double x) {
        return OperatorModulationTargetValue(stepped_position(x, ChoiceCount));
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr std::size_t get() const { return target_; }
    constexpr double to_sync() const { return stepped_sync(target_, ChoiceCount); }
    std::string format() const override;

private:
    std::size_t target_;
};

using Operator3ModulationTargetValue = OperatorModulationTargetValue<2>;
using Operator4ModulationTargetValue = OperatorModulationTargetValue<3>;

// Interpolated over modulation_index_steps; to_sync is the interpolated inverse.
class OperatorModulationIndexValue final : public ParameterValue {
public:
    explicit constexpr OperatorModulationIndexValue(double index) : index_(index) {}
    static constexpr OperatorModulationIndexValue from_sync(double x) {
        return OperatorModulationIndexValue(modulation_index_from_sync(x));
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return index_; }
    constexpr double to_sync() const { return modulation_index_to_sync(index_); }
    std::string format() const override;

private:
    double index_;
};

// Feedback amount x; not clamped.
class OperatorFeedbackValue final : public ParameterValue {
public:
    explicit constexpr OperatorFeedbackValue(double amount) : amount_(amount) {}
    static constexpr OperatorFeedbackValue from_sync(double x) { return OperatorFeedbackValue(x); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return amount_; }
    constexpr double to_sync() const { return amount_; }
    std::string format() const override;

private:
    double amount_;
};

// A step of operator_frequency_ratio_steps.
class OperatorFrequencyRatioValue final : public ParameterValue {
public:
    static constexpr OperatorFrequencyRatioValue at_position(std::size_t position) {
        return OperatorFrequencyRatioValue(position);
    }
    static constexpr OperatorFrequencyRatioValue from_sync(double x) {
        return OperatorFrequencyRatioValue(stepped_position(x, operator_frequency_ratio_steps.size()));
    }
    // The nearest step to the number typed (ties to the larger; above 64 or NaN: 64).
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return operator_frequency_ratio_steps[position_]; }
    constexpr std::size_t position() const { return position_; }
    constexpr double to_sync() const { return stepped_sync(position_, operator_frequency_ratio_steps.size()); }
    std::string format() const override;

private:
    explicit constexpr OperatorFrequencyRatioValue(std::size_t position) : position_(position) {}
    std::size_t position_;
};

// Interpolated over operator_frequency_free_steps.
class OperatorFrequencyFreeValue final : public ParameterValue {
public:
    explicit constexpr OperatorFrequencyFreeValue(double factor) : factor_(factor) {}
    static constexpr OperatorFrequencyFreeValue from_sync(double x) {
        return OperatorFrequencyFreeValue(interpolated_lookup(operator_frequency_free_steps, x));
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return factor_; }
    std::string format() const override;

private:
    double factor_;
};

// Interpolated over operator_frequency_fine_steps.
class OperatorFrequencyFineValue final : public ParameterValue {
public:
    explicit constexpr OperatorFrequencyFineValue(double factor) : factor_(factor) {}
    static constexpr OperatorFrequencyFineValue from_sync(double x) {
        return OperatorFrequencyFineValue(interpolated_lookup(operator_frequency_fine_steps, x));
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return factor_; }
    std::string format() const override;

private:
    double factor_;
};

enum class EnvelopeStage : std::uint8_t { Attack, Decay, Release };

inline constexpr double minimum_envelope_duration = 0.004;     // seconds
inline constexpr double maximum_typed_envelope_duration = 4.0; // seconds

// Seconds: 4x, at least 4 ms (NaN too); no upper clamp for host values.
template <EnvelopeStage Stage>
class OperatorEnvelopeDurationValue final : public ParameterValue {
public:
    explicit constexpr OperatorEnvelopeDurationValue(double seconds) : seconds_(seconds) {}
    static constexpr OperatorEnvelopeDurationValue from_sync(double x) {
        const double seconds = 4.0 * x;
        return OperatorEnvelopeDurationValue(seconds > minimum_envelope_duration ? seconds
                                                                                 : minimum_envelope_duration);
    }
    // Seconds, limited to 4 ms - 4 s (NaN: 4 s).
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return seconds_; }
    constexpr double to_sync() const { return seconds_ / 4.0; }
    std::string format() const override;

private:
    double seconds_;
};

using OperatorAttackDurationValue = OperatorEnvelopeDurationValue<EnvelopeStage::Attack>;
using OperatorDecayDurationValue = OperatorEnvelopeDurationValue<EnvelopeStage::Decay>;
using OperatorReleaseDurationValue = OperatorEnvelopeDurationValue<EnvelopeStage::Release>;

// Envelope level x (0-1); not clamped.
template <EnvelopeStage Stage>
class OperatorEnvelopeVolumeValue final : public ParameterValue {
public:
    explicit constexpr OperatorEnvelopeVolumeValue(double level) : level_(level) {}
    static constexpr OperatorEnvelopeVolumeValue from_sync(double x) { return OperatorEnvelopeVolumeValue(x); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return level_; }
    constexpr double to_sync() const { return level_; }
    std::string format() const override;

private:
    double level_;
};

using OperatorAttackVolumeValue = OperatorEnvelopeVolumeValue<EnvelopeStage::Attack>;
using OperatorDecayVolumeValue = OperatorEnvelopeVolumeValue<EnvelopeStage::Decay>;

// ---- LFOs ------------------------------------------------------------------------

// A step of the first `TargetCount` entries of lfo_target_list: an LFO's target
// (its list stops before its own settings) or a modulation slot's (the whole list).
template <std::size_t TargetCount>
class TargetListValue final : public ParameterValue {
public:
    static constexpr std::size_t target_count = TargetCount;

    static constexpr TargetListValue at_position(std::size_t position) { return TargetListValue(position); }
    static constexpr TargetListValue from_sync(double x) { return TargetListValue(stepped_position(x, target_count)); }
    // A target of this list by its text, in any letter case.
    static std::optional<double> from_text(std::string_view text) {
        const auto position = lfo_target_position_from_text(text, target_count);
        return position ? std::optional<double>(stepped_sync(*position, target_count)) : std::nullopt;
    }
    static std::string text_forms() { return lfo_target_text_forms(target_count); }
    constexpr LfoTargetParameter get() const { return lfo_target_list[position_].target; }
    constexpr std::size_t position() const { return position_; }
    constexpr double to_sync() const { return stepped_sync(position_, target_count); }
    std::string format() const override { return std::string(lfo_target_list[position_].text); }

private:
    explicit constexpr TargetListValue(std::size_t position) : position_(position) {}
    std::size_t position_;
};

// The target of LFO `LfoIndex` (zero-based).
template <std::size_t LfoIndex>
using LfoTargetValue = TargetListValue<lfo_target_count(LfoIndex)>;

// On up to and including 0.5, off above (and for NaN).
class LfoBpmSyncValue final : public ParameterValue {
public:
    explicit constexpr LfoBpmSyncValue(bool on) : on_(on) {}
    static constexpr LfoBpmSyncValue from_sync(double x) { return LfoBpmSyncValue(x <= 0.5); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr bool get() const { return on_; }
    constexpr double to_sync() const { return on_ ? 0.0 : 1.0; }
    std::string format() const override;

private:
    bool on_;
};

// A step of lfo_frequency_ratio_steps.
class LfoFrequencyRatioValue final : public ParameterValue {
public:
    static constexpr LfoFrequencyRatioValue at_position(std::size_t position) {
        return LfoFrequencyRatioValue(position);
    }
    static constexpr LfoFrequencyRatioValue from_sync(double x) {
        return LfoFrequencyRatioValue(stepped_position(x, lfo_frequency_ratio_steps.size()));
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return lfo_frequency_ratio_steps[position_]; }
    constexpr std::size_t position() const { return position_; }
    constexpr double to_sync() const { return stepped_sync(position_, lfo_frequency_ratio_steps.size()); }
    std::string format() const override;

private:
    explicit constexpr LfoFrequencyRatioValue(std::size_t position) : position_(position) {}
    std::size_t position_;
};

// Interpolated over lfo_frequency_free_steps.
class LfoFrequencyFreeValue final : public ParameterValue {
public:
    explicit constexpr LfoFrequencyFreeValue(double factor) : factor_(factor) {}
    static constexpr LfoFrequencyFreeValue from_sync(double x) {
        return LfoFrequencyFreeValue(interpolated_lookup(lfo_frequency_free_steps, x));
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return factor_; }
    std::string format() const override;

private:
    double factor_;
};

// Forever below 0.5, Once from 0.5.
class LfoModeValue final : public ParameterValue {
public:
    explicit constexpr LfoModeValue(LfoMode mode) : mode_(mode) {}
    static constexpr LfoModeValue from_sync(double x) { return LfoModeValue(stepped_lookup(lfo_mode_steps, x)); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr LfoMode get() const { return mode_; }
    constexpr double to_sync() const { return mode_ == LfoMode::Once ? 1.0 : 0.0; }
    std::string format() const override;

private:
    LfoMode mode_;
};

// A step of lfo_shape_steps.
class LfoShapeValue final : public ParameterValue {
public:
    explicit constexpr LfoShapeValue(LfoShape shape) : shape_(shape) {}
    static constexpr LfoShapeValue from_sync(double x) { return LfoShapeValue(stepped_lookup(lfo_shape_steps, x)); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr LfoShape get() const { return shape_; }
    constexpr double to_sync() const {
        std::size_t position = 0;
        while (position + 1 < lfo_shape_steps.size() && lfo_shape_steps[position] != shape_) {
            ++position;
        }
        return stepped_sync(position, lfo_shape_steps.size());
    }
    std::string format() const override;

private:
    LfoShape shape_;
};

// 4x - 2 over the clamped sync value, exactly 2.0 at the top.
class LfoAmountValue final : public ParameterValue {
public:
    explicit constexpr LfoAmountValue(double amount) : amount_(amount) {}
    static constexpr LfoAmountValue from_sync(double x) {
        return LfoAmountValue(interpolated_lookup(lfo_amount_steps, x));
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return amount_; }
    constexpr double to_sync() const { return amount_ <= 2.0 ? (amount_ + 2.0) / 4.0 : 1.0; }
    std::string format() const override;

private:
    double amount_;
};

// ---- touch and keyboard ------------------------------------------------------------

// A share shown in percent (sync 1 = 100 %): an operator's velocity sensitivity and
// rate scaling, the voice's velocity to volume. Not clamped.
class PercentValue final : public ParameterValue {
public:
    explicit constexpr PercentValue(double share) : share_(share) {}
    static constexpr PercentValue from_sync(double x) { return PercentValue(x); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return share_; }
    constexpr double to_sync() const { return share_; }
    std::string format() const override;

private:
    double share_;
};

inline constexpr std::array<VelocityCurve, 3> velocity_curve_steps{VelocityCurve::Linear, VelocityCurve::Steep,
                                                                   VelocityCurve::Gentle};

class VelocityCurveValue final : public ParameterValue {
public:
    explicit constexpr VelocityCurveValue(VelocityCurve curve) : curve_(curve) {}
    static constexpr VelocityCurveValue from_sync(double x) {
        return VelocityCurveValue(stepped_lookup(velocity_curve_steps, x));
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr VelocityCurve get() const { return curve_; }
    constexpr double to_sync() const {
        return stepped_sync(static_cast<std::size_t>(curve_), velocity_curve_steps.size());
    }
    std::string format() const override;

private:
    VelocityCurve curve_;
};

// A MIDI key 0-127, shown by its note name (60 = "C4").
class KeyValue final : public ParameterValue {
public:
    static constexpr std::size_t target_count = 128;

    static constexpr KeyValue at_position(std::size_t key) { return KeyValue(key); }
    static constexpr KeyValue from_sync(double x) { return KeyValue(stepped_position(x, target_count)); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr std::size_t get() const { return key_; }
    constexpr std::size_t position() const { return key_; }
    constexpr double to_sync() const { return stepped_sync(key_, target_count); }
    std::string format() const override;

private:
    explicit constexpr KeyValue(std::size_t key) : key_(key) {}
    std::size_t key_;
};

inline constexpr double maximum_level_scaling = 24.0; // dB per octave, either way

// Level change in dB per octave away from the break key: 48 x sync - 24, so the
// middle (sync 0.5) leaves every key alike. Not clamped.
class KeyLevelScalingValue final : public ParameterValue {
public:
    explicit constexpr KeyLevelScalingValue(double db_per_octave) : db_per_octave_(db_per_octave) {}
    static constexpr KeyLevelScalingValue from_sync(double x) {
        return KeyLevelScalingValue(2.0 * maximum_level_scaling * x - maximum_level_scaling);
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return db_per_octave_; }
    constexpr double to_sync() const {
        return (db_per_octave_ + maximum_level_scaling) / (2.0 * maximum_level_scaling);
    }
    std::string format() const override;

private:
    double db_per_octave_;
};

// The factor on an envelope stage's time: x1 as today (up to 4 s), x10 for long
// bells and pads (up to 40 s). One per stage, so a short attack and a long release
// go together.
inline constexpr std::array<double, 2> stage_range_steps{1.0, 10.0};

template <EnvelopeStage Stage>
class StageRangeValue final : public ParameterValue {
public:
    static constexpr std::size_t target_count = stage_range_steps.size();

    static constexpr StageRangeValue at_position(std::size_t position) { return StageRangeValue(position); }
    static constexpr StageRangeValue from_sync(double x) {
        return StageRangeValue(stepped_position(x, stage_range_steps.size()));
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return stage_range_steps[position_]; }
    constexpr std::size_t position() const { return position_; }
    constexpr double to_sync() const { return stepped_sync(position_, stage_range_steps.size()); }
    std::string format() const override;

private:
    explicit constexpr StageRangeValue(std::size_t position) : position_(position) {}
    std::size_t position_;
};

using AttackRangeValue = StageRangeValue<EnvelopeStage::Attack>;
using DecayRangeValue = StageRangeValue<EnvelopeStage::Decay>;
using ReleaseRangeValue = StageRangeValue<EnvelopeStage::Release>;

// Pitch-bend range: whole semitones 0-24 either way.
inline constexpr std::array<double, 25> bend_range_steps = [] {
    std::array<double, 25> semitones{};
    for (std::size_t i = 0; i < semitones.size(); ++i) {
        semitones[i] = static_cast<double>(i);
    }
    return semitones;
}();

class BendRangeValue final : public ParameterValue {
public:
    static constexpr BendRangeValue at_position(std::size_t position) { return BendRangeValue(position); }
    static constexpr BendRangeValue from_sync(double x) {
        return BendRangeValue(stepped_position(x, bend_range_steps.size()));
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return bend_range_steps[position_]; }
    constexpr std::size_t position() const { return position_; }
    constexpr double to_sync() const { return stepped_sync(position_, bend_range_steps.size()); }
    std::string format() const override;

private:
    explicit constexpr BendRangeValue(std::size_t position) : position_(position) {}
    std::size_t position_;
};

// ---- modulation slots and the LFOs' later settings ---------------------------------

// The sources in stored order, and the positions a source choice has: the twelve
// sources and room for twenty more, so a source added later never moves a stored
// one. A position not yet given to a source reads as Off.
inline constexpr std::array<ModulationSource, 12> modulation_source_steps{
    ModulationSource::Off,        ModulationSource::Velocity,        ModulationSource::Key,
    ModulationSource::ModWheel,   ModulationSource::Breath,          ModulationSource::Foot,
    ModulationSource::Expression, ModulationSource::Brightness,      ModulationSource::ChannelPressure,
    ModulationSource::KeyPressure, ModulationSource::PitchBend,      ModulationSource::Random};
inline constexpr std::size_t modulation_source_positions = 32;

class ModulationSourceValue final : public ParameterValue {
public:
    explicit constexpr ModulationSourceValue(ModulationSource source) : source_(source) {}
    static constexpr ModulationSourceValue from_sync(double x) {
        const std::size_t position = stepped_position(x, modulation_source_positions);
        return ModulationSourceValue(position < modulation_source_steps.size() ? modulation_source_steps[position]
                                                                               : ModulationSource::Off);
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr ModulationSource get() const { return source_; }
    constexpr double to_sync() const {
        return stepped_sync(static_cast<std::size_t>(source_), modulation_source_positions);
    }
    std::string format() const override;

private:
    ModulationSource source_;
};

// A modulation slot's target: a step over the whole target list.
using ModulationTargetValue = TargetListValue<modulation_target_count>;

// How far a slot moves its target per unit of its source, in sync units: -1 to 1
// (2 x sync - 1), shown in percent. Not clamped.
class ModulationAmountValue final : public ParameterValue {
public:
    explicit constexpr ModulationAmountValue(double amount) : amount_(amount) {}
    static constexpr ModulationAmountValue from_sync(double x) { return ModulationAmountValue(2.0 * x - 1.0); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return amount_; }
    constexpr double to_sync() const { return (amount_ + 1.0) / 2.0; }
    std::string format() const override;

private:
    double amount_;
};

// One-way up to and including 0.5, bipolar above.
class LfoPolarityValue final : public ParameterValue {
public:
    explicit constexpr LfoPolarityValue(LfoPolarity polarity) : polarity_(polarity) {}
    static constexpr LfoPolarityValue from_sync(double x) {
        return LfoPolarityValue(x > 0.5 ? LfoPolarity::Bipolar : LfoPolarity::OneWay);
    }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr LfoPolarity get() const { return polarity_; }
    constexpr double to_sync() const { return polarity_ == LfoPolarity::Bipolar ? 1.0 : 0.0; }
    std::string format() const override;

private:
    LfoPolarity polarity_;
};

inline constexpr double maximum_lfo_delay = 10.0; // seconds

// Time from the note-on before the LFO sets in: 10 x sync seconds. Not clamped.
class LfoDelayValue final : public ParameterValue {
public:
    explicit constexpr LfoDelayValue(double seconds) : seconds_(seconds) {}
    static constexpr LfoDelayValue from_sync(double x) { return LfoDelayValue(maximum_lfo_delay * x); }
    static std::optional<double> from_text(std::string_view text);
    static std::string text_forms();
    constexpr double get() const { return seconds_; }
    constexpr double to_sync() const { return seconds_ / maximum_lfo_delay; }
    std::string format() const override;

private:
    double seconds_;
};

extern template class OperatorModulationTargetValue<2>;
extern template class OperatorModulationTargetValue<3>;
extern template class OperatorEnvelopeDurationValue<EnvelopeStage::Attack>;
extern template class OperatorEnvelopeDurationValue<EnvelopeStage::Decay>;
extern template class OperatorEnvelopeDurationValue<EnvelopeStage::Release>;
extern template class OperatorEnvelopeVolumeValue<EnvelopeStage::Attack>;
extern template class OperatorEnvelopeVolumeValue<EnvelopeStage::Decay>;
extern template class StageRangeValue<EnvelopeStage::Attack>;
extern template class StageRangeValue<EnvelopeStage::Decay>;
extern template class StageRangeValue<EnvelopeStage::Release>;

} // namespace quenmira
