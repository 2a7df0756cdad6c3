#pragma once
// The catalogue: the parameters in their fixed order, each described by one row
// of catalogue_rows below. A parameter's index is the one number by which the
// host, the change sets, the chunk format, the audio side and the editor address
// it; use the index functions below instead of literal numbers.
//
// A row says everything the formats, the tools and the tests need: the name, the
// group (master, each operator, each LFO), the value type (sync value to text
// and back), the unit and the real-unit mapping that LV2's ports show, the range
// and steps or choices (in the mapping), the default and whether a host may
// automate it. Rows in a run of one group repeat for every block of the group
// (operator or LFO) that has them, block by block; a new parameter is a new row
// at the end, so every existing index stays.
#include "parameters/lfo_target.hpp"
#include "parameters/parameter_enums.hpp"
#include "parameters/parameter_values.hpp"
#include "parameters/sync_parameter.hpp"
#include "parameters/unit_mapping.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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
    // Touch and keyboard, rows added after the LFOs.
    VelocitySensitivity,
    VelocityCurve,
    BreakKey,
    LevelScalingLow,
    LevelScalingHigh,
    RateScaling,
    AttackRange,
    DecayRange,
    ReleaseRange,
};

// The master rows, in catalogue order (the last two added after the LFOs).
enum class MasterRow : std::uint8_t { Volume, Frequency, VelocityToVolume, BendRange };

// The rows of an LFO's block, in catalogue order.
enum class LfoRow : std::uint8_t {
    Target,
    BpmSync,
    FrequencyRatio,
    FrequencyFree,
    Mode,
    Shape,
    Amount,
    // Rows added after the modulation slots.
    Polarity,
    Delay,
};

// The rows of a modulation slot's block, in catalogue order.
enum class SlotRow : std::uint8_t { Source, Target, Amount };

// What a catalogue index addresses: a master row (block 0), a row of operator
// `block`, of LFO `block` or of modulation slot `block`. A row counts
// the rows of its group before it in catalogue_rows.
struct ParameterAddress {
    enum class Group : std::uint8_t { Master, Operator, Lfo, Slot };
    Group group = Group::Master;
    std::uint8_t block = 0;
    std::uint8_t row = 0;

    constexpr MasterRow master_row() const { return static_cast<MasterRow>(row); }
    constexpr OperatorRow operator_row() const { return static_cast<OperatorRow>(row); }
    constexpr LfoRow lfo_row() const { return static_cast<LfoRow>(row); }
    constexpr SlotRow slot_row() const { return static_cast<SlotRow>(row); }
    friend constexpr bool operator==(const ParameterAddress&, const ParameterAddress&) = default;
};

// What a row says of its parameter in one block. Allocation-free, so the audio
// thread may read it (LV2's run() maps port values through `mapping`).
struct RowValue {
    double default_sync = 0.0;
    ValueFromText value_from_text = nullptr; // the value type's parser of typed text
    TextFromValue text_from_value = nullptr; // the display text
    TextForms text_forms = nullptr;          // what the parser takes, for a refusal's message
    UnitMapping mapping;                     // unit, range, steps or choices
    bool automatable = true;
};

struct CatalogueRow {
    ParameterAddress::Group group;
    // Master: the whole name; operators, LFOs and slots: what follows "Op. 1",
    // "LFO 1" or "Mod 1".
    std::string_view name;
    std::uint8_t blocks;      // bit k: operator, LFO or slot k (zero-based) has the row; master rows: 1
    std::string_view meaning; // what it does, for a player (the manual's table)
    RowValue (*in_block)(std::size_t block);
};

// A row of value type Value.
template <SyncValueType Value>
RowValue row_of(double default_sync, UnitMapping mapping) {
    return {default_sync, &Value::from_text, &text_from_sync<Value>, &Value::text_forms, mapping, true};
}

inline constexpr std::uint8_t every_block = 0b1111;
inline constexpr std::uint8_t every_slot = (1u << modulation_slot_count) - 1;
inline constexpr std::uint8_t from_operator_2 = 0b1110;
inline constexpr std::uint8_t from_operator_3 = 0b1100;

// The lowest real-unit value of the master volume, which stands for silence.
inline constexpr double master_volume_floor_db = -80.0;

namespace catalogue_detail {

constexpr std::array<WaveType, 2> wave_choices{WaveType::Sine, WaveType::Noise};
constexpr std::array<bool, 2> bpm_sync_choices{false, true};

// The target's operator number is its real-unit value, as its text reads.
inline RowValue modulation_target(std::size_t operator_index) {
    if (operator_index == 2) {
        return row_of<Operator3ModulationTargetValue>(
            1.0, choice<ChoiceOf<Operator3ModulationTargetValue, operator3_modulation_targets>>(1.0));
    }
    return row_of<Operator4ModulationTargetValue>(
        1.0, choice<ChoiceOf<Operator4ModulationTargetValue, operator4_modulation_targets>>(1.0));
}

template <std::size_t Lfo>
RowValue lfo_target_of() {
    return row_of<LfoTargetValue<Lfo>>(0.0, choice<PositionOf<LfoTargetValue<Lfo>>>());
}

// Each LFO aims at its own list: the parameters of the LFOs before it are in it.
inline RowValue lfo_target(std::size_t lfo_index) {
    switch (lfo_index) {
    case 0: return lfo_target_of<0>();
    case 1: return lfo_target_of<1>();
    case 2: return lfo_target_of<2>();
    default: return lfo_target_of<3>();
    }
}

inline UnitMapping envelope_seconds() {
    return linear(4.0, 0.0, minimum_envelope_duration, maximum_typed_envelope_duration, ParameterUnit::Second);
}

inline UnitMapping percent() { return linear(100.0, 0.0, 0.0, 100.0, ParameterUnit::Percent); }

inline UnitMapping bend_semitones() {
    UnitMapping mapping = steps<BendRangeValue, bend_range_steps>();
    mapping.unit = ParameterUnit::Semitone;
    return mapping;
}

inline UnitMapping level_scaling() {
    return linear(2.0 * maximum_level_scaling, -maximum_level_scaling, -maximum_level_scaling,
                  maximum_level_scaling, ParameterUnit::DecibelPerOctave);
}

constexpr std::array<LfoPolarity, 2> polarity_choices{LfoPolarity::OneWay, LfoPolarity::Bipolar};

template <class Range>
RowValue stage_range() {
    return row_of<Range>(0.0, choice<PositionOf<Range>>());
}

// Default sync values that are not round numbers: each is the sync value of a
// round typed default (440 Hz, modulation index 1, ratio 1, free factor 1).
constexpr double default_master_frequency = 0.5454545454545455;
constexpr double default_modulation_index = 0.3333333333333333;
constexpr double default_frequency_ratio = 0.4074074074074074;
constexpr double default_frequency_free = 0.46153846153846156;
constexpr double default_envelope_duration = 0.001; // 4 ms
constexpr double default_release_duration = 0.0625; // 0.25 s
constexpr double default_bend_range = 1.0 / 12.0;    // 2 semitones
constexpr double default_break_key = 60.0 / 127.0;   // C4

using Group = ParameterAddress::Group;

} // namespace catalogue_detail

// Every parameter, in catalogue order. Within a group the rows keep the order of
// OperatorRow and LfoRow.
inline constexpr auto catalogue_rows = [] {
    using namespace catalogue_detail;
    return std::array{
        CatalogueRow{Group::Master, "Master volume", 1, "Overall level of the instrument, after every operator.",
                     [](std::size_t) {
                         return row_of<MasterVolumeValue>(
                             0.5, decibels<MasterVolumeValue>(master_volume_floor_db, 20.0 * std::log10(2.0)));
                     }},
        CatalogueRow{Group::Master, "Master frequency", 1,
                     "Pitch of key A4 (69); every key and every operator's frequency follows it.",
                     [](std::size_t) {
                         return row_of<MasterFrequencyValue>(
                             default_master_frequency,
                             table<MasterFrequencyValue, master_frequency_steps>(ParameterUnit::Hertz, true));
                     }},
        CatalogueRow{Group::Operator, " volume", every_block,
                     "Level of the operator: how loud it is at the output and how strongly it modulates its target.",
                     [](std::size_t k) {
                         return row_of<OperatorVolumeValue>(k == 0 ? 0.5 : 0.0, linear(2.0, 0.0, 0.0, 2.0));
                     }},
        CatalogueRow{
            Group::Operator, " pan", every_block,
            "Where the operator sits in the stereo image; it also spreads its modulation across the channels.",
            [](std::size_t) { return row_of<OperatorPanningValue>(0.5, linear(100.0, -50.0, -50.0, 50.0)); }},
        CatalogueRow{Group::Operator, " wave", every_block,
                     "Sine, or noise (noise ignores modulation, mod index and feedback).",
                     [](std::size_t) {
                         return row_of<OperatorWaveTypeValue>(
                             0.0, choice<ChoiceOf<OperatorWaveTypeValue, wave_choices>>());
                     }},
        CatalogueRow{Group::Operator, " additive", from_operator_2,
                     "Share of the operator sent straight to the output; the rest modulates its target (0 %: a pure "
                     "modulator).",
                     [](std::size_t) { return row_of<OperatorAdditiveValue>(0.0, percent()); }},
        CatalogueRow{Group::Operator, " mod out", from_operator_3, "The lower-numbered operator this one modulates.",
                     &modulation_target},
        CatalogueRow{
            Group::Operator, " mod index", every_block,
            "Depth of the phase modulation the operator receives (its feedback included): the higher, the brighter.",
            [](std::size_t) {
                return row_of<OperatorModulationIndexValue>(
                    default_modulation_index, table<OperatorModulationIndexValue, modulation_index_steps>());
            }},
        CatalogueRow{Group::Operator, " feedback", every_block,
                     "How much the operator modulates itself: from sine towards a saw-like tone.",
                     [](std::size_t) { return row_of<OperatorFeedbackValue>(0.0, percent()); }},
        CatalogueRow{
            Group::Operator, " freq ratio", every_block,
            "Frequency as a multiple of the key's pitch, in musical steps (0.5 an octave down, 2 an octave up).",
            [](std::size_t) {
                return row_of<OperatorFrequencyRatioValue>(
                    default_frequency_ratio, steps<OperatorFrequencyRatioValue, operator_frequency_ratio_steps>());
            }},
        CatalogueRow{Group::Operator, " freq free", every_block,
                     "A free factor on the operator's frequency, for inharmonic tones.",
                     [](std::size_t) {
                         return row_of<OperatorFrequencyFreeValue>(
                             default_frequency_free, table<OperatorFrequencyFreeValue, operator_frequency_free_steps>(
                                                         ParameterUnit::None, true));
                     }},
        CatalogueRow{Group::Operator, " freq fine", every_block,
                     "A fine factor on the operator's frequency, for detuning and beating.",
                     [](std::size_t) {
                         return row_of<OperatorFrequencyFineValue>(
                             0.5, table<OperatorFrequencyFineValue, operator_frequency_fine_steps>());
                     }},
        CatalogueRow{Group::Operator, " attack time", every_block,
                     "Envelope: time from the key press to the attack level.",
                     [](std::size_t) {
                         return row_of<OperatorAttackDurationValue>(default_envelope_duration, envelope_seconds());
                     }},
        CatalogueRow{Group::Operator, " attack vol", every_block, "Envelope: the level the attack reaches.",
                     [](std::size_t) { return row_of<OperatorAttackVolumeValue>(1.0, linear(1.0, 0.0, 0.0, 1.0)); }},
        CatalogueRow{Group::Operator, " decay time", every_block,
                     "Envelope: time from the attack level to the decay (sustain) level.",
                     [](std::size_t) {
                         return row_of<OperatorDecayDurationValue>(default_envelope_duration, envelope_seconds());
                     }},
        CatalogueRow{Group::Operator, " decay vol", every_block, "Envelope: the level held while the key stays down.",
                     [](std::size_t) { return row_of<OperatorDecayVolumeValue>(1.0, linear(1.0, 0.0, 0.0, 1.0)); }},
        CatalogueRow{Group::Operator, " release time", every_block,
                     "Envelope: time to fall to silence after the key is let go.",
                     [](std::size_t) {
                         return row_of<OperatorReleaseDurationValue>(default_release_duration, envelope_seconds());
                     }},
        CatalogueRow{Group::Lfo, " target", every_block,
                     "The parameter the LFO moves: a master or operator parameter, or one of a lower-numbered LFO.",
                     &lfo_target},
        CatalogueRow{Group::Lfo, " bpm sync", every_block,
                     "On: the LFO's speed follows the host's tempo (1 cycle a second at 120 bpm).",
                     [](std::size_t) {
                         return row_of<LfoBpmSyncValue>(0.0, toggle<ChoiceOf<LfoBpmSyncValue, bpm_sync_choices>>());
                     }},
        CatalogueRow{Group::Lfo, " freq ratio", every_block,
                     "Speed of the LFO in steps (cycles per second at 120 bpm).",
                     [](std::size_t) {
                         return row_of<LfoFrequencyRatioValue>(
                             0.5, steps<LfoFrequencyRatioValue, lfo_frequency_ratio_steps>());
                     }},
        CatalogueRow{Group::Lfo, " freq free", every_block, "A free factor on the LFO's speed.",
                     [](std::size_t) {
                         return row_of<LfoFrequencyFreeValue>(
                             0.5, table<LfoFrequencyFreeValue, lfo_frequency_free_steps>(ParameterUnit::None, true));
                     }},
        CatalogueRow{
            Group::Lfo, " mode", every_block, "LOOP repeats; ONCE runs one cycle after each note-on, then stops.",
            [](std::size_t) { return row_of<LfoModeValue>(0.0, choice<ChoiceOf<LfoModeValue, lfo_mode_steps>>()); }},
        CatalogueRow{Group::Lfo, " shape", every_block, "The LFO's wave shape.",
                     [](std::size_t) {
                         return row_of<LfoShapeValue>(0.0, choice<ChoiceOf<LfoShapeValue, lfo_shape_steps>>());
                     }},
        CatalogueRow{Group::Lfo, " amount", every_block,
                     "How far the LFO moves its target; positive only raises it, negative only lowers it, 0 is off.",
                     [](std::size_t) { return row_of<LfoAmountValue>(0.5, linear(4.0, -2.0, -2.0, 2.0)); }},
        // ---- touch and keyboard: after the first 87, so every earlier index stays ----
        CatalogueRow{Group::Master, "Velocity to volume", 1,
                     "How much the key velocity sets a note's loudness: 100 % as played, 0 % every note alike.",
                     [](std::size_t) { return row_of<PercentValue>(1.0, percent()); }},
        CatalogueRow{Group::Master, "Bend range", 1, "How far the pitch-bend wheel bends, in semitones either way.",
                     [](std::size_t) { return row_of<BendRangeValue>(default_bend_range, bend_semitones()); }},
        CatalogueRow{Group::Operator, " velocity", every_block,
                     "How far the key velocity scales the operator's level (on a modulator: how much harder playing "
                     "brightens); 0 % ignores velocity.",
                     [](std::size_t) { return row_of<PercentValue>(0.0, percent()); }},
        CatalogueRow{Group::Operator, " vel curve", every_block,
                     "How the velocity sensitivity follows the velocity: Linear, Steep (soft notes stay much "
                     "softer) or Gentle (a light touch already goes far).",
                     [](std::size_t) {
                         return row_of<VelocityCurveValue>(
                             0.0, choice<ChoiceOf<VelocityCurveValue, velocity_curve_steps>>());
                     }},
        CatalogueRow{Group::Operator, " break key", every_block,
                     "The key the keyboard scaling turns around: level and rate scaling leave it as set.",
                     [](std::size_t) { return row_of<KeyValue>(default_break_key, choice<PositionOf<KeyValue>>()); }},
        CatalogueRow{Group::Operator, " scale low", every_block,
                     "Level change per octave below the break key, in dB (negative: lower keys quieter).",
                     [](std::size_t) { return row_of<KeyLevelScalingValue>(0.5, level_scaling()); }},
        CatalogueRow{Group::Operator, " scale high", every_block,
                     "Level change per octave above the break key, in dB (negative: higher keys quieter, which "
                     "tames bright high notes).",
                     [](std::size_t) { return row_of<KeyLevelScalingValue>(0.5, level_scaling()); }},
        CatalogueRow{Group::Operator, " rate scale", every_block,
                     "How much shorter the envelope gets towards high keys: at 100 % each octave above the break "
                     "key halves attack, decay and release (each octave below doubles them).",
                     [](std::size_t) { return row_of<PercentValue>(0.0, percent()); }},
        CatalogueRow{Group::Operator, " attack range", every_block,
                     "x1: the attack time as set (up to 4 s); x10: ten times it (up to 40 s).",
                     [](std::size_t) { return stage_range<AttackRangeValue>(); }},
        CatalogueRow{Group::Operator, " decay range", every_block,
                     "x1: the decay time as set (up to 4 s); x10: ten times it (up to 40 s).",
                     [](std::size_t) { return stage_range<DecayRangeValue>(); }},
        CatalogueRow{Group::Operator, " release range", every_block,
                     "x1: the release time as set (up to 4 s); x10: ten times it (up to 40 s).",
                     [](std::size_t) { return stage_range<ReleaseRangeValue>(); }},
        // ---- modulation slots, then the LFOs' polarity and delay ----
        CatalogueRow{Group::Slot, " source", every_slot,
                     "What the slot reads: velocity, key, a controller (mod wheel, breath, foot, expression, "
                     "brightness), pressure, pitch bend or a random value per note; Off does nothing.",
                     [](std::size_t) {
                         return row_of<ModulationSourceValue>(
                             0.0, choice<ChoiceOf<ModulationSourceValue, modulation_source_steps>>());
                     }},
        CatalogueRow{Group::Slot, " target", every_slot,
                     "The parameter the slot moves: any LFO target, or a parameter of LFO 4.",
                     [](std::size_t) {
                         return row_of<ModulationTargetValue>(0.0, choice<PositionOf<ModulationTargetValue>>());
                     }},
        CatalogueRow{Group::Slot, " amount", every_slot,
                     "How far the source moves the target, as a share of the target's whole range; negative lowers "
                     "it, 0 is off.",
                     [](std::size_t) {
                         return row_of<ModulationAmountValue>(0.5, linear(200.0, -100.0, -100.0, 100.0,
                                                                          ParameterUnit::Percent));
                     }},
        CatalogueRow{Group::Lfo, " polarity", every_block,
                     "ONE-WAY only raises (or, at a negative amount, lowers) its target; BIPOLAR swings it both "
                     "ways around its value, starting on it.",
                     [](std::size_t) {
                         return row_of<LfoPolarityValue>(0.0, choice<ChoiceOf<LfoPolarityValue, polarity_choices>>());
                     }},
        CatalogueRow{Group::Lfo, " delay", every_block,
                     "Time from the note-on before the LFO sets in (it then fades in over a tenth of that time).",
                     [](std::size_t) {
                         return row_of<LfoDelayValue>(0.0, linear(maximum_lfo_delay, 0.0, 0.0, maximum_lfo_delay,
                                                                  ParameterUnit::Second));
                     }},
    };
}();

// ---- the layout the rows give ------------------------------------------------

// Where a parameter stands: its address and the row that describes it.
struct CataloguePlace {
    ParameterAddress address;
    std::uint8_t row_index = 0; // into catalogue_rows
};

namespace catalogue_detail {

constexpr std::size_t block_count(Group group) {
    switch (group) {
    case Group::Master: return 1;
    case Group::Operator: return operator_count;
    case Group::Lfo: return lfo_count;
    case Group::Slot: break;
    }
    return modulation_slot_count;
}

// Calls place(place) for every parameter in catalogue order: each run of rows of
// one group, block by block.
template <class Place>
constexpr void for_each_place(Place&& place) {
    std::array<std::uint8_t, 4> rows_before{}; // per group
    for (std::size_t run = 0; run < catalogue_rows.size();) {
        const Group group = catalogue_rows[run].group;
        std::size_t end = run;
        while (end < catalogue_rows.size() && catalogue_rows[end].group == group) {
            ++end;
        }
        std::uint8_t& first_row = rows_before[static_cast<std::size_t>(group)];
        for (std::size_t block = 0; block < block_count(group); ++block) {
            for (std::size_t r = run; r < end; ++r) {
                if ((catalogue_rows[r].blocks >> block & 1) != 0) {
                    place(CataloguePlace{
                        {group, static_cast<std::uint8_t>(block), static_cast<std::uint8_t>(first_row + (r - run))},
                        static_cast<std::uint8_t>(r)});
                }
            }
        }
        first_row = static_cast<std::uint8_t>(first_row + (end - run));
        run = end;
    }
}

constexpr std::size_t count_places() {
    std::size_t count = 0;
    for_each_place([&](const CataloguePlace&) { ++count; });
    return count;
}

constexpr std::size_t count_rows(Group group) {
    std::size_t count = 0;
    for (const CatalogueRow& row : catalogue_rows) {
        count += row.group == group ? 1 : 0;
    }
    return count;
}

} // namespace catalogue_detail

inline constexpr std::size_t parameter_count = catalogue_detail::count_places();
inline constexpr std::size_t operator_row_count = catalogue_detail::count_rows(ParameterAddress::Group::Operator);
inline constexpr std::size_t lfo_row_count = catalogue_detail::count_rows(ParameterAddress::Group::Lfo);

inline constexpr std::array<CataloguePlace, parameter_count> catalogue_places = [] {
    std::array<CataloguePlace, parameter_count> places{};
    std::size_t index = 0;
    catalogue_detail::for_each_place([&](const CataloguePlace& place) { places[index++] = place; });
    return places;
}();

// The address of every index, in catalogue order.
inline constexpr std::array<ParameterAddress, parameter_count> parameter_addresses = [] {
    std::array<ParameterAddress, parameter_count> addresses{};
    for (std::size_t i = 0; i < parameter_count; ++i) {
        addresses[i] = catalogue_places[i].address;
    }
    return addresses;
}();

inline constexpr std::size_t master_volume_index = 0;
inline constexpr std::size_t master_frequency_index = 1;

namespace catalogue_detail {

constexpr std::optional<std::size_t> find_index(ParameterAddress address) {
    for (std::size_t i = 0; i < parameter_count; ++i) {
        if (parameter_addresses[i] == address) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace catalogue_detail

// Catalogue index of a master row.
constexpr std::size_t master_parameter_index(MasterRow row) {
    return *catalogue_detail::find_index({ParameterAddress::Group::Master, 0, static_cast<std::uint8_t>(row)});
}

// The parameters every preset had before the touch and keyboard rows: a preset
// record always lists these, and lists later ones only up to the last that is off
// its default.
inline constexpr std::size_t first_parameter_count = 87;

// Catalogue index of operator k's row; none for a row the operator lacks.
constexpr std::optional<std::size_t> operator_parameter_index(std::size_t operator_index, OperatorRow row) {
    return catalogue_detail::find_index({ParameterAddress::Group::Operator, static_cast<std::uint8_t>(operator_index),
                                         static_cast<std::uint8_t>(row)});
}

constexpr bool operator_has_row(std::size_t operator_index, OperatorRow row) {
    return operator_parameter_index(operator_index, row).has_value();
}

// Catalogue index of the first row of operator k: 2, 15, 29, 44.
constexpr std::size_t operator_block_start(std::size_t operator_index) {
    return *operator_parameter_index(operator_index, OperatorRow::Volume);
}

// Catalogue index of LFO j's row (zero-based j): 59 + 7j + row.
constexpr std::size_t lfo_parameter_index(std::size_t lfo_index, LfoRow row) {
    return *catalogue_detail::find_index(
        {ParameterAddress::Group::Lfo, static_cast<std::uint8_t>(lfo_index), static_cast<std::uint8_t>(row)});
}

inline constexpr std::size_t lfo_block_start_index = lfo_parameter_index(0, LfoRow::Target);

// Catalogue index of modulation slot s's row (zero-based s).
constexpr std::size_t slot_parameter_index(std::size_t slot, SlotRow row) {
    return *catalogue_detail::find_index(
        {ParameterAddress::Group::Slot, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(row)});
}

// The operator and LFO rows a modulation slots' target names.
constexpr OperatorRow operator_row_of(OperatorParameter parameter) {
    switch (parameter) {
    case OperatorParameter::Volume: return OperatorRow::Volume;
    case OperatorParameter::Panning: return OperatorRow::Panning;
    case OperatorParameter::Additive: return OperatorRow::Additive;
    case OperatorParameter::ModulationIndex: return OperatorRow::ModulationIndex;
    case OperatorParameter::Feedback: return OperatorRow::Feedback;
    case OperatorParameter::FrequencyRatio: return OperatorRow::FrequencyRatio;
    case OperatorParameter::FrequencyFree: return OperatorRow::FrequencyFree;
    case OperatorParameter::FrequencyFine: return OperatorRow::FrequencyFine;
    }
    return OperatorRow::Volume;
}

constexpr LfoRow lfo_row_of(LfoParameter parameter) {
    switch (parameter) {
    case LfoParameter::Shape: return LfoRow::Shape;
    case LfoParameter::FrequencyRatio: return LfoRow::FrequencyRatio;
    case LfoParameter::FrequencyFree: return LfoRow::FrequencyFree;
    case LfoParameter::Amount: return LfoRow::Amount;
    }
    return LfoRow::Shape;
}

// Catalogue index of a modulation slots' target; none for one without a row
// (operator 1's additive share).
constexpr std::optional<std::size_t> target_parameter_index(LfoTargetParameter target) {
    switch (target.kind()) {
    case LfoTargetParameter::Kind::Master:
        return master_parameter_index(target.master_parameter() == MasterParameter::Volume ? MasterRow::Volume
                                                                                           : MasterRow::Frequency);
    case LfoTargetParameter::Kind::Operator:
        return operator_parameter_index(target.index(), operator_row_of(target.operator_parameter()));
    case LfoTargetParameter::Kind::Lfo: break;
    }
    return lfo_parameter_index(target.index(), lfo_row_of(target.lfo_parameter()));
}

namespace catalogue_detail {

// Catalogue index -> position in lfo_target_list, or -1.
inline constexpr std::array<int, parameter_count> target_positions = [] {
    std::array<int, parameter_count> table{};
    table.fill(-1);
    for (std::size_t t = 0; t < lfo_target_list.size(); ++t) {
        if (const std::optional<std::size_t> index = target_parameter_index(lfo_target_list[t].target))
            table[*index] = static_cast<int>(t);
    }
    return table;
}();

} // namespace catalogue_detail

// The position in lfo_target_list of the modulation slots' target that parameter
// `index` is, if it is one.
constexpr std::optional<std::size_t> modulation_target_of_parameter(std::size_t index) {
    if (index >= parameter_count || catalogue_detail::target_positions[index] < 0)
        return std::nullopt;
    return static_cast<std::size_t>(catalogue_detail::target_positions[index]);
}

namespace catalogue_detail {

// The name of the row at `row` of its group: the enumerations must follow the rows.
constexpr std::string_view row_name(Group group, std::size_t row) {
    for (const CatalogueRow& entry : catalogue_rows) {
        if (entry.group == group && row-- == 0) {
            return entry.name;
        }
    }
    return {};
}

static_assert(row_name(Group::Operator, static_cast<std::size_t>(OperatorRow::ModulationTarget)) == " mod out");
static_assert(row_name(Group::Operator, static_cast<std::size_t>(OperatorRow::ReleaseDuration)) == " release time");
static_assert(row_name(Group::Lfo, static_cast<std::size_t>(LfoRow::Target)) == " target");
static_assert(row_name(Group::Lfo, static_cast<std::size_t>(LfoRow::Amount)) == " amount");
static_assert(row_name(Group::Operator, static_cast<std::size_t>(OperatorRow::VelocitySensitivity)) == " velocity");
static_assert(row_name(Group::Operator, static_cast<std::size_t>(OperatorRow::ReleaseRange)) == " release range");
static_assert(row_name(Group::Master, static_cast<std::size_t>(MasterRow::BendRange)) == "Bend range");
static_assert(row_name(Group::Lfo, static_cast<std::size_t>(LfoRow::Delay)) == " delay");
static_assert(row_name(Group::Slot, static_cast<std::size_t>(SlotRow::Amount)) == " amount");

} // namespace catalogue_detail

// The indices presets and hosts already hold: rows are only ever added after them.
static_assert(operator_parameter_index(2, OperatorRow::ModulationTarget) == 33);
static_assert(lfo_block_start_index == 59);
static_assert(lfo_parameter_index(lfo_count - 1, LfoRow::Amount) == first_parameter_count - 1);
static_assert(master_parameter_index(MasterRow::VelocityToVolume) == first_parameter_count);
static_assert(master_parameter_index(MasterRow::Frequency) == master_frequency_index);
static_assert(operator_parameter_index(operator_count - 1, OperatorRow::ReleaseRange) == 124);
static_assert(modulation_target_of_parameter(master_volume_index) == 0);
static_assert(modulation_target_of_parameter(lfo_parameter_index(lfo_count - 1, LfoRow::Amount)) ==
              modulation_target_count - 1);
static_assert(slot_parameter_index(0, SlotRow::Source) == 125);

// What the row of parameter `index` says in its block (allocation-free).
inline RowValue row_value(std::size_t index) {
    const CataloguePlace& place = catalogue_places[index];
    return catalogue_rows[place.row_index].in_block(place.address.block);
}

// The parameter's name: "Master volume", "Op. 3 mod out", "LFO 2 shape".
std::string parameter_name(std::size_t index);

// Everything the catalogue says of one parameter, for formats and tools.
struct ParameterDescription {
    std::size_t index = 0;
    std::string name;
    ParameterAddress address;
    std::string_view meaning;
    RowValue value;
};

ParameterDescription describe_parameter(std::size_t index);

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
