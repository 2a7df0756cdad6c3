#pragma once
// The catalogue: the 87 parameters in their fixed order. A parameter's index in
// it is the one number by which the host, the change sets, the chunk format, the
// audio side and the editor address it; use the index functions below instead of
// literal numbers.
#include "parameters/parameter_enums.hpp"
#include "parameters/sync_parameter.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quenmira {

// The rows of an operator's block, in catalogue order. Operator 1 has no
// Additive and no ModulationTarget row; operator 2 has no ModulationTarget row.
enum class OperatorRow : std::uint8_t {
    Volume,
    Panning,
    WaveType,
    Additive,
    ModulationTarget,
    ModulationIndex,
    Feedback,
    FrequencyRatio,
    FrequencyFree,
    FrequencyFine,
    AttackDuration,
    AttackVolume,
    DecayDuration,
    DecayVolume,
    ReleaseDuration,
};

// The rows of an LFO's block, in catalogue order.
enum class LfoRow : std::uint8_t { Target, BpmSync, FrequencyRatio, FrequencyFree, Mode, Shape, Amount };

inline constexpr std::size_t operator_row_count = 15; // the most any operator has
inline constexpr std::size_t lfo_row_count = 7;

inline constexpr std::size_t master_volume_index = 0;
inline constexpr std::size_t master_frequency_index = 1;

constexpr bool operator_has_row(std::size_t operator_index, OperatorRow row) {
    if (row == OperatorRow::Additive) {
        return operator_index >= 1;
    }
    if (row == OperatorRow::ModulationTarget) {
        return operator_index >= 2;
    }
    return true;
}

// Number of rows of operator k (zero-based): 13, 14, 15, 15.
constexpr std::size_t operator_block_size(std::size_t operator_index) {
    return 13 + (operator_index >= 1 ? 1 : 0) + (operator_index >= 2 ? 1 : 0);
}

// Catalogue index of the first row of operator k: 2, 15, 29, 44.
constexpr std::size_t operator_block_start(std::size_t operator_index) {
    std::size_t start = 2;
    for (std::size_t k = 0; k < operator_index; ++k) {
        start += operator_block_size(k);
    }
    return start;
}

// Catalogue index of operator k's row; none for a row the operator lacks.
constexpr std::optional<std::size_t> operator_parameter_index(std::size_t operator_index, OperatorRow row) {
    if (!operator_has_row(operator_index, row)) {
        return std::nullopt;
    }
    std::size_t index = operator_block_start(operator_index);
    for (std::size_t r = 0; r < static_cast<std::size_t>(row); ++r) {
        index += operator_has_row(operator_index, static_cast<OperatorRow>(r)) ? 1 : 0;
    }
    return index;
}

inline constexpr std::size_t lfo_block_start_index = 59;

// Catalogue index of LFO j's row (zero-based j): 59 + 7j + row.
constexpr std::size_t lfo_parameter_index(std::size_t lfo_index, LfoRow row) {
    return lfo_block_start_index + lfo_row_count * lfo_index + static_cast<std::size_t>(row);
}

// What a catalogue index addresses: a master row (block 0; row 0 volume, 1
// frequency), a row of operator `block`, or a row of LFO `block`.
struct ParameterAddress {
    enum class Group : std::uint8_t { Master, Operator, Lfo };
    Group group = Group::Master;
    std::uint8_t block = 0;
    std::uint8_t row = 0;

    constexpr OperatorRow operator_row() const { return static_cast<OperatorRow>(row); }
    constexpr LfoRow lfo_row() const { return static_cast<LfoRow>(row); }
    friend constexpr bool operator==(const ParameterAddress&, const ParameterAddress&) = default;
};

// The address of every index, in catalogue order.
inline constexpr std::array<ParameterAddress, parameter_count> parameter_addresses = [] {
    std::array<ParameterAddress, parameter_count> addresses{};
    addresses[master_volume_index] = {ParameterAddress::Group::Master, 0, 0};
    addresses[master_frequency_index] = {ParameterAddress::Group::Master, 0, 1};
    for (std::size_t k = 0; k < operator_count; ++k) {
        for (std::size_t r = 0; r < operator_row_count; ++r) {
            if (const auto index = operator_parameter_index(k, static_cast<OperatorRow>(r))) {
                addresses[*index] = {ParameterAddress::Group::Operator, static_cast<std::uint8_t>(k),
                                     static_cast<std::uint8_t>(r)};
            }
        }
    }
    for (std::size_t j = 0; j < lfo_count; ++j) {
        for (std::size_t r = 0; r < lfo_row_count; ++r) {
            addresses[lfo_parameter_index(j, static_cast<LfoRow>(r))] = {
                ParameterAddress::Group::Lfo, static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(r)};
        }
    }
    return addresses;
}();

static_assert(operator_block_start(operator_count) == lfo_block_start_index);
static_assert(lfo_parameter_index(lfo_count - 1, LfoRow::Amount) == parameter_count - 1);

// A preset's parameter list: fixed size, built in place, never copied or moved.
using SyncParameterList = std::array<SyncParameter, parameter_count>;

// A fresh, independent list with every default value, in catalogue order.
SyncParameterList create_parameters();

// The operator rows, for zero-based operator index k.
SyncParameter operator_volume(std::size_t operator_index);
SyncParameter operator_panning(std::size_t operator_index);
SyncParameter operator_wave_type(std::size_t operator_index);
SyncParameter operator_additive(std::size_t operator_index);
SyncParameter operator_modulation_index(std::size_t operator_index);
SyncParameter operator_feedback(std::size_t operator_index);
SyncParameter operator_frequency_ratio(std::size_t operator_index);
SyncParameter operator_frequency_free(std::size_t operator_index);
SyncParameter operator_frequency_fine(std::size_t operator_index);
SyncParameter operator_attack_duration(std::size_t operator_index);
SyncParameter operator_attack_volume(std::size_t operator_index);
SyncParameter operator_decay_duration(std::size_t operator_index);
SyncParameter operator_decay_volume(std::size_t operator_index);
SyncParameter operator_release_duration(std::size_t operator_index);

} // namespace quenmira
