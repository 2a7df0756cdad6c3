/*
 * Turns the compile-time catalogue into runtime objects: names, descriptions and parameters at
 * their defaults. A catalogue index leads through catalogue_places to a block address and a row,
 * and the row's values are then worked out for that block. The full list and the single-operator
 * functions both go through make_parameter, so they agree on names, defaults and text conversion.
 * Indices are not checked here and must be below parameter_count.
 */
#include "parameters/parameter_catalogue.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace quenmira {

namespace {

// Blocks are stored zero-based and shown one-based. Master rows get no prefix because their row
// holds the whole name.
std::string block_prefix(ParameterAddress address) {
    switch (address.group) {
    case ParameterAddress::Group::Master: return {};
    case ParameterAddress::Group::Operator: return "Op. " + std::to_string(address.block + 1);
    case ParameterAddress::Group::Lfo: return "LFO " + std::to_string(address.block + 1);
    case ParameterAddress::Group::Slot: break;
    }
    return "Mod " + std::to_string(address.block + 1);
}

SyncParameter make_parameter(std::size_t index) {
    const RowValue value = row_value(index);
    return SyncParameter{AtomicParameterValue(value.default_sync), parameter_name(index), value.value_from_text,
                         value.text_from_value, value.text_forms};
}

// The row must exist for that operator, since the optional index is dereferenced unchecked:
// Additive needs operator_index 1 or more.
SyncParameter operator_parameter(std::size_t operator_index, OperatorRow row) {
    return make_parameter(*operator_parameter_index(operator_index, row));
}

// The atomic value words cannot move, so the list is built in place, element by
// element, in catalogue order.
template <std::size_t... Index>
SyncParameterList build_parameters(std::index_sequence<Index...>) {
    // Braced initialisers run left to right, so element i is the parameter with catalogue index i.
    return SyncParameterList{make_parameter(Index)...};
}

} // namespace

std::string parameter_name(std::size_t index) {
    const CataloguePlace& place = catalogue_places[index];
    // Row names of blocks begin with their own space: index 33 gives "Op. 3" + " mod out". The
    // view is copied to a string because the two types have no common operator+ before C++26.
    return block_prefix(place.address) + std::string(catalogue_rows[place.row_index].name);
}

ParameterDescription describe_parameter(std::size_t index) {
    const CataloguePlace& place = catalogue_places[index];
    return {index, parameter_name(index), place.address, catalogue_rows[place.row_index].meaning, row_value(index)};
}

SyncParameterList create_parameters() { return build_parameters(std::make_index_sequence<parameter_count>{}); }

// Each call builds a new parameter at its default, independent of any list.
SyncParameter operator_volume(std::size_t k) { return operator_parameter(k, OperatorRow::Volume); }
SyncParameter operator_panning(std::size_t k) { return operator_parameter(k, OperatorRow::Panning); }
SyncParameter operator_wave_type(std::size_t k) { return operator_parameter(k, OperatorRow::WaveType); }
SyncParameter operator_additive(std::size_t k) { return operator_parameter(k, OperatorRow::Additive); }
SyncParameter operator_modulation_index(std::size_t k) { return operator_parameter(k, OperatorRow::ModulationIndex); }
SyncParameter operator_feedback(std::size_t k) { return operator_parameter(k, OperatorRow::Feedback); }
SyncParameter operator_frequency_ratio(std::size_t k) { return operator_parameter(k, OperatorRow::FrequencyRatio); }
SyncParameter operator_frequency_free(std::size_t k) { return operator_parameter(k, OperatorRow::FrequencyFree); }
SyncParameter operator_frequency_fine(std::size_t k) { return operator_parameter(k, OperatorRow::FrequencyFine); }
SyncParameter operator_attack_duration(std::size_t k) { return operator_parameter(k, OperatorRow::AttackDuration); }
SyncParameter operator_attack_volume(std::size_t k) { return operator_parameter(k, OperatorRow::AttackVolume); }
SyncParameter operator_decay_duration(std::size_t k) { return operator_parameter(k, OperatorRow::DecayDuration); }
SyncParameter operator_decay_volume(std::size_t k) { return operator_parameter(k, OperatorRow::DecayVolume); }
SyncParameter operator_release_duration(std::size_t k) { return operator_parameter(k, OperatorRow::ReleaseDuration); }

} // namespace quenmira
