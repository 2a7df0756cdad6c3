#pragma once
// What an LFO modulates: a master parameter, a parameter of one operator, or a
// parameter of an earlier LFO. Compared by value.
#include "parameters/parameter_enums.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenmira {

class LfoTargetParameter {
public:
    enum class Kind : std::uint8_t { Master, Operator, Lfo };

    // Master volume, the target of a fresh LFO.
    constexpr LfoTargetParameter() = default;

    static constexpr LfoTargetParameter master_target(MasterParameter parameter) {
        return {Kind::Master, 0, static_cast<std::uint8_t>(parameter)};
    }
    // operator_index and lfo_index are zero-based (0-3).
    static constexpr LfoTargetParameter operator_target(std::size_t operator_index, OperatorParameter parameter) {
        return {Kind::Operator, static_cast<std::uint8_t>(operator_index), static_cast<std::uint8_t>(parameter)};
    }
    static constexpr LfoTargetParameter lfo_target(std::size_t lfo_index, LfoParameter parameter) {
        return {Kind::Lfo, static_cast<std::uint8_t>(lfo_index), static_cast<std::uint8_t>(parameter)};
    }

    constexpr Kind kind() const { return kind_; }
    // Operator or LFO index; 0 for master targets.
    constexpr std::size_t index() const { return index_; }
    // Each accessor is meaningful only for its own kind.
    constexpr MasterParameter master_parameter() const { return static_cast<MasterParameter>(parameter_); }
    constexpr OperatorParameter operator_parameter() const { return static_cast<OperatorParameter>(parameter_); }
    constexpr LfoParameter lfo_parameter() const { return static_cast<LfoParameter>(parameter_); }

    friend constexpr bool operator==(const LfoTargetParameter&, const LfoTargetParameter&) = default;

private:
    constexpr LfoTargetParameter(Kind kind, std::uint8_t index, std::uint8_t parameter)
        : kind_(kind),
          index_(index),
          parameter_(parameter) {}

    Kind kind_ = Kind::Master;
    std::uint8_t index_ = 0;
    std::uint8_t parameter_ = 0;
};

struct LfoTargetEntry {
    LfoTargetParameter target;
    std::string_view text;
};

inline constexpr std::size_t lfo_target_list_size = 49;

// Every target in picker order. LFO j (zero-based) chooses among the first
// lfo_target_count(j) entries: the master and operator targets, plus the
// parameters of every earlier LFO. A modulation slot chooses among all of them,
// LFO 4's own parameters (the last four) included.
inline constexpr std::array<LfoTargetEntry, lfo_target_list_size> lfo_target_list{{
    {LfoTargetParameter::master_target(MasterParameter::Volume), "Master volume"},
    {LfoTargetParameter::master_target(MasterParameter::Frequency), "Master frequency"},
    {LfoTargetParameter::operator_target(0, OperatorParameter::Volume), "Op. 1 vol"},
    {LfoTargetParameter::operator_target(0, OperatorParameter::Panning), "Op. 1 pan"},
    {LfoTargetParameter::operator_target(0, OperatorParameter::ModulationIndex), "Op. 1 mod index"},
    {LfoTargetParameter::operator_target(0, OperatorParameter::Feedback), "Op. 1 feedback"},
    {LfoTargetParameter::operator_target(0, OperatorParameter::FrequencyRatio), "Op. 1 freq ratio"},
    {LfoTargetParameter::operator_target(0, OperatorParameter::FrequencyFree), "Op. 1 freq free"},
    {LfoTargetParameter::operator_target(0, OperatorParameter::FrequencyFine), "Op. 1 freq fine"},
    {LfoTargetParameter::operator_target(1, OperatorParameter::Volume), "Op. 2 vol"},
    {LfoTargetParameter::operator_target(1, OperatorParameter::Panning), "Op. 2 pan"},
    {LfoTargetParameter::operator_target(1, OperatorParameter::Additive), "Op. 2 additive"},
    {LfoTargetParameter::operator_target(1, OperatorParameter::ModulationIndex), "Op. 2 mod index"},
    {LfoTargetParameter::operator_target(1, OperatorParameter::Feedback), "Op. 2 feedback"},
    {LfoTargetParameter::operator_target(1, OperatorParameter::FrequencyRatio), "Op. 2 freq ratio"},
    {LfoTargetParameter::operator_target(1, OperatorParameter::FrequencyFree), "Op. 2 freq free"},
    {LfoTargetParameter::operator_target(1, OperatorParameter::FrequencyFine), "Op. 2 freq fine"},
    {LfoTargetParameter::operator_target(2, OperatorParameter::Volume), "Op. 3 vol"},
    {LfoTargetParameter::operator_target(2, OperatorParameter::Panning), "Op. 3 pan"},
    {LfoTargetParameter::operator_target(2, OperatorParameter::Additive), "Op. 3 additive"},
    {LfoTargetParameter::operator_target(2, OperatorParameter::ModulationIndex), "Op. 3 mod index"},
    {LfoTargetParameter::operator_target(2, OperatorParameter::Feedback), "Op. 3 feedback"},
    {LfoTargetParameter::operator_target(2, OperatorParameter::FrequencyRatio), "Op. 3 freq ratio"},
    {LfoTargetParameter::operator_target(2, OperatorParameter::FrequencyFree), "Op. 3 freq free"},
    {LfoTargetParameter::operator_target(2, OperatorParameter::FrequencyFine), "Op. 3 freq fine"},
    {LfoTargetParameter::operator_target(3, OperatorParameter::Volume), "Op. 4 vol"},
    {LfoTargetParameter::operator_target(3, OperatorParameter::Panning), "Op. 4 pan"},
    {LfoTargetParameter::operator_target(3, OperatorParameter::Additive), "Op. 4 additive"},
    {LfoTargetParameter::operator_target(3, OperatorParameter::ModulationIndex), "Op. 4 mod index"},
    {LfoTargetParameter::operator_target(3, OperatorParameter::Feedback), "Op. 4 feedback"},
    {LfoTargetParameter::operator_target(3, OperatorParameter::FrequencyRatio), "Op. 4 freq ratio"},
    {LfoTargetParameter::operator_target(3, OperatorParameter::FrequencyFree), "Op. 4 freq free"},
    {LfoTargetParameter::operator_target(3, OperatorParameter::FrequencyFine), "Op. 4 freq fine"},
    {LfoTargetParameter::lfo_target(0, LfoParameter::FrequencyRatio), "LFO 1 freq ratio"},
    {LfoTargetParameter::lfo_target(0, LfoParameter::FrequencyFree), "LFO 1 freq free"},
    {LfoTargetParameter::lfo_target(0, LfoParameter::Shape), "LFO 1 shape"},
    {LfoTargetParameter::lfo_target(0, LfoParameter::Amount), "LFO 1 amount"},
    {LfoTargetParameter::lfo_target(1, LfoParameter::FrequencyRatio), "LFO 2 freq ratio"},
    {LfoTargetParameter::lfo_target(1, LfoParameter::FrequencyFree), "LFO 2 freq free"},
    {LfoTargetParameter::lfo_target(1, LfoParameter::Shape), "LFO 2 shape"},
    {LfoTargetParameter::lfo_target(1, LfoParameter::Amount), "LFO 2 amount"},
    {LfoTargetParameter::lfo_target(2, LfoParameter::FrequencyRatio), "LFO 3 freq ratio"},
    {LfoTargetParameter::lfo_target(2, LfoParameter::FrequencyFree), "LFO 3 freq free"},
    {LfoTargetParameter::lfo_target(2, LfoParameter::Shape), "LFO 3 shape"},
    {LfoTargetParameter::lfo_target(2, LfoParameter::Amount), "LFO 3 amount"},
    {LfoTargetParameter::lfo_target(3, LfoParameter::FrequencyRatio), "LFO 4 freq ratio"},
    {LfoTargetParameter::lfo_target(3, LfoParameter::FrequencyFree), "LFO 4 freq free"},
    {LfoTargetParameter::lfo_target(3, LfoParameter::Shape), "LFO 4 shape"},
    {LfoTargetParameter::lfo_target(3, LfoParameter::Amount), "LFO 4 amount"},
}};

// The targets of a modulation slot: the whole list.
inline constexpr std::size_t modulation_target_count = lfo_target_list_size;

constexpr std::size_t lfo_target_count(std::size_t lfo_index) { return 33 + 4 * lfo_index; }

// The display text ("Master volume", "Op. 2 freq ratio", "LFO 1 amount").
std::string lfo_target_text(LfoTargetParameter target);

// Position, among the first `count` entries of lfo_target_list, of the target a
// musician names: its text in any letter case and spacing, "Op" with or without
// its point, "volume" for "vol" ("op 2 volume" is "Op. 2 vol"). None for any
// other text.
std::optional<std::size_t> lfo_target_position_from_text(std::string_view text, std::size_t count);

// What lfo_target_position_from_text takes, with examples from the first `count` entries.
std::string lfo_target_text_forms(std::size_t count);

// Position of the target in lfo_target_list; none for a target that has no
// entry (operator 1 additive, indices out of range).
std::optional<std::size_t> lfo_target_position(LfoTargetParameter target);

} // namespace quenmira
