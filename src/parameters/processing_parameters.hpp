#pragma once
// The audio thread's working copy of every parameter. The chunk loop hands every
// changed sync value to set_from_sync (in index order, before any read of the
// chunk); the generator and the LFOs then read the typed values, optionally shifted
// by an LFO addition. Owned and touched by the audio thread only; nothing here
// allocates, locks or throws.
#include "parameters/gliding_processing_parameters.hpp"
#include "parameters/operator_panning_processing_parameter.hpp"
#include "parameters/stored_processing_parameters.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quenmira {

struct OperatorProcessingParameters {
    VolumeProcessingParameter volume;
    OperatorWaveTypeProcessingParameter wave_type;
    OperatorPanningProcessingParameter panning;
    OperatorAdditiveProcessingParameter additive;                                 // operator 1: always 1.0
    std::optional<OperatorModulationTargetProcessingParameter> modulation_target; // operators 3, 4
    OperatorFrequencyRatioProcessingParameter frequency_ratio;
    OperatorFrequencyFreeProcessingParameter frequency_free;
    OperatorFrequencyFineProcessingParameter frequency_fine;
    UnitProcessingParameter feedback;
    OperatorModulationIndexProcessingParameter modulation_index;
    EnvelopeDurationProcessingParameter attack_duration;
    EnvelopeVolumeProcessingParameter attack_volume;
    EnvelopeDurationProcessingParameter decay_duration;
    EnvelopeVolumeProcessingParameter decay_volume;
    EnvelopeDurationProcessingParameter release_duration;
    // Touch and keyboard.
    SettingProcessingParameter<PercentValue> velocity_sensitivity;
    SettingProcessingParameter<VelocityCurveValue> velocity_curve;
    SettingProcessingParameter<KeyValue> break_key;
    SettingProcessingParameter<KeyLevelScalingValue> level_scaling_low;  // dB per octave
    SettingProcessingParameter<KeyLevelScalingValue> level_scaling_high; // dB per octave
    SettingProcessingParameter<PercentValue> rate_scaling;
    SettingProcessingParameter<AttackRangeValue> attack_range;   // factor on the attack time
    SettingProcessingParameter<DecayRangeValue> decay_range;     // factor on the decay time
    SettingProcessingParameter<ReleaseRangeValue> release_range; // factor on the release time

    // The catalogue defaults of operator `operator_index` (0–3).
    explicit OperatorProcessingParameters(std::size_t operator_index);
};

struct LfoProcessingParameters {
    std::uint8_t index; // 0–3, fixed
    LfoTargetProcessingParameter target;
    LfoBpmSyncProcessingParameter bpm_sync;
    LfoFrequencyRatioProcessingParameter frequency_ratio;
    LfoFrequencyFreeProcessingParameter frequency_free;
    LfoModeProcessingParameter mode;
    LfoShapeProcessingParameter shape;
    LfoAmountProcessingParameter amount;
    SettingProcessingParameter<LfoPolarityValue> polarity;
    SettingProcessingParameter<LfoDelayValue> delay; // seconds

    explicit LfoProcessingParameters(std::uint8_t lfo_index);
};

// A modulation slot: its source times its amount is added to its target's sync
// value, as an LFO's output is.
struct ModulationSlotProcessingParameters {
    SettingProcessingParameter<ModulationSourceValue> source{0.0};
    SettingProcessingParameter<ModulationTargetValue> target{0.0};
    SettingProcessingParameter<ModulationAmountValue> amount{0.5};
};

class ProcessingParameters {
public:
    ProcessingParameters(); // every member at its catalogue default

    // `index` is a catalogue index; each updates the member it feeds, any other
    // index is ignored. `sync` is used as received (only the lookups clamp).
    void set_from_sync(std::size_t index, double sync);

    // Every gliding member takes its target at once: what the chunk loop does while
    // no voice sounds, so the next note starts on the values set, not on a glide.
    void settle_glides();

    // The sync value a modulation slots' target plays now, before any addition: a
    // gliding member's position on its glide, the others' stored value.
    double current_sync(LfoTargetParameter target) const;

    VolumeProcessingParameter master_volume;
    MasterFrequencyProcessingParameter master_frequency;
    SettingProcessingParameter<PercentValue> velocity_to_volume;
    SettingProcessingParameter<BendRangeValue> bend_range; // semitones
    std::array<OperatorProcessingParameters, operator_count> operators;
    std::array<LfoProcessingParameters, lfo_count> lfos;
    std::array<ModulationSlotProcessingParameters, modulation_slot_count> slots;
};

} // namespace quenmira
