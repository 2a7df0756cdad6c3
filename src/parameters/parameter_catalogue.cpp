#include "parameters/parameter_catalogue.hpp"

#include "parameters/parameter_values.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace quenmira {

namespace {

// Default sync values that are not round numbers: each is the sync value of a
// round typed default (440 Hz, modulation index 1, ratio 1, free factor 1).
constexpr double default_master_frequency = 0.5454545454545455;
constexpr double default_modulation_index = 0.3333333333333333;
constexpr double default_frequency_ratio = 0.4074074074074074;
constexpr double default_frequency_free = 0.46153846153846156;
constexpr double default_envelope_duration = 0.001;   // 4 ms
constexpr double default_release_duration = 0.0625;   // 0.25 s

template <SyncValueType T>
SyncParameter make_parameter(std::string name, double default_sync) {
    return SyncParameter{AtomicParameterValue(default_sync), std::move(name), &T::from_text, &text_from_sync<T>,
                         &T::text_forms};
}

std::string operator_name(std::size_t operator_index, std::string_view suffix) {
    return "Op. " + std::to_string(operator_index + 1) + std::string(suffix);
}

std::string lfo_name(std::size_t lfo_index, std::string_view suffix) {
    return "LFO " + std::to_string(lfo_index + 1) + std::string(suffix);
}

SyncParameter operator_modulation_target(std::size_t operator_index) {
    std::string name = operator_name(operator_index, " mod out");
    return operator_index == 2 ? make_parameter<Operator3ModulationTargetValue>(std::move(name), 1.0)
                               : make_parameter<Operator4ModulationTargetValue>(std::move(name), 1.0);
}

SyncParameter lfo_target(std::size_t lfo_index) {
    std::string name = lfo_name(lfo_index, " target");
    switch (lfo_index) {
    case 0: return make_parameter<LfoTargetValue<0>>(std::move(name), 0.0);
    case 1: return make_parameter<LfoTargetValue<1>>(std::move(name), 0.0);
    case 2: return make_parameter<LfoTargetValue<2>>(std::move(name), 0.0);
    default: return make_parameter<LfoTargetValue<3>>(std::move(name), 0.0);
    }
}

SyncParameter operator_row_parameter(std::size_t k, OperatorRow row) {
    switch (row) {
    case OperatorRow::Volume: return operator_volume(k);
    case OperatorRow::Panning: return operator_panning(k);
    case OperatorRow::WaveType: return operator_wave_type(k);
    case OperatorRow::Additive: return operator_additive(k);
    case OperatorRow::ModulationTarget: return operator_modulation_target(k);
    case OperatorRow::ModulationIndex: return operator_modulation_index(k);
    case OperatorRow::Feedback: return operator_feedback(k);
    case OperatorRow::FrequencyRatio: return operator_frequency_ratio(k);
    case OperatorRow::FrequencyFree: return operator_frequency_free(k);
    case OperatorRow::FrequencyFine: return operator_frequency_fine(k);
    case OperatorRow::AttackDuration: return operator_attack_duration(k);
    case OperatorRow::AttackVolume: return operator_attack_volume(k);
    case OperatorRow::DecayDuration: return operator_decay_duration(k);
    case OperatorRow::DecayVolume: return operator_decay_volume(k);
    case OperatorRow::ReleaseDuration: break;
    }
    return operator_release_duration(k);
}

SyncParameter lfo_row_parameter(std::size_t j, LfoRow row) {
    switch (row) {
    case LfoRow::Target: return lfo_target(j);
    case LfoRow::BpmSync: return make_parameter<LfoBpmSyncValue>(lfo_name(j, " bpm sync"), 0.0);
    case LfoRow::FrequencyRatio: return make_parameter<LfoFrequencyRatioValue>(lfo_name(j, " freq ratio"), 0.5);
    case LfoRow::FrequencyFree: return make_parameter<LfoFrequencyFreeValue>(lfo_name(j, " freq free"), 0.5);
    case LfoRow::Mode: return make_parameter<LfoModeValue>(lfo_name(j, " mode"), 0.0);
    case LfoRow::Shape: return make_parameter<LfoShapeValue>(lfo_name(j, " shape"), 0.0);
    case LfoRow::Amount: break;
    }
    return make_parameter<LfoAmountValue>(lfo_name(j, " amount"), 0.5);
}

SyncParameter catalogue_parameter(std::size_t index) {
    const ParameterAddress address = parameter_addresses[index];
    switch (address.group) {
    case ParameterAddress::Group::Master:
        return address.row == 0 ? make_parameter<MasterVolumeValue>("Master volume", 0.5)
                                : make_parameter<MasterFrequencyValue>("Master frequency", default_master_frequency);
    case ParameterAddress::Group::Operator: return operator_row_parameter(address.block, address.operator_row());
    case ParameterAddress::Group::Lfo: break;
    }
    return lfo_row_parameter(address.block, address.lfo_row());
}

// The atomic value words cannot move, so the list is built in place, element by
// element, in catalogue order.
template <std::size_t... Index>
SyncParameterList build_parameters(std::index_sequence<Index...>) {
    return SyncParameterList{catalogue_parameter(Index)...};
}

} // namespace

SyncParameterList create_parameters() { return build_parameters(std::make_index_sequence<parameter_count>{}); }

SyncParameter operator_volume(std::size_t k) {
    return make_parameter<OperatorVolumeValue>(operator_name(k, " volume"), k == 0 ? 0.5 : 0.0);
}

SyncParameter operator_panning(std::size_t k) {
    return make_parameter<OperatorPanningValue>(operator_name(k, " pan"), 0.5);
}

SyncParameter operator_wave_type(std::size_t k) {
    return make_parameter<OperatorWaveTypeValue>(operator_name(k, " wave"), 0.0);
}

SyncParameter operator_additive(std::size_t k) {
    return make_parameter<OperatorAdditiveValue>(operator_name(k, " additive"), 0.0);
}

SyncParameter operator_modulation_index(std::size_t k) {
    return make_parameter<OperatorModulationIndexValue>(operator_name(k, " mod index"), default_modulation_index);
}

SyncParameter operator_feedback(std::size_t k) {
    return make_parameter<OperatorFeedbackValue>(operator_name(k, " feedback"), 0.0);
}

SyncParameter operator_frequency_ratio(std::size_t k) {
    return make_parameter<OperatorFrequencyRatioValue>(operator_name(k, " freq ratio"), default_frequency_ratio);
}

SyncParameter operator_frequency_free(std::size_t k) {
    return make_parameter<OperatorFrequencyFreeValue>(operator_name(k, " freq free"), default_frequency_free);
}

SyncParameter operator_frequency_fine(std::size_t k) {
    return make_parameter<OperatorFrequencyFineValue>(operator_name(k, " freq fine"), 0.5);
}

SyncParameter operator_attack_duration(std::size_t k) {
    return make_parameter<OperatorAttackDurationValue>(operator_name(k, " attack time"), default_envelope_duration);
}

SyncParameter operator_attack_volume(std::size_t k) {
    return make_parameter<OperatorAttackVolumeValue>(operator_name(k, " attack vol"), 1.0);
}

SyncParameter operator_decay_duration(std::size_t k) {
    return make_parameter<OperatorDecayDurationValue>(operator_name(k, " decay time"), default_envelope_duration);
}

SyncParameter operator_decay_volume(std::size_t k) {
    return make_parameter<OperatorDecayVolumeValue>(operator_name(k, " decay vol"), 1.0);
}

SyncParameter operator_release_duration(std::size_t k) {
    return make_parameter<OperatorReleaseDurationValue>(operator_name(k, " release time"), default_release_duration);
}

} // namespace quenmira
