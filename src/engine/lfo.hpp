#pragma once
// The four per-voice LFOs. The settings are shared processing parameters; every
// voice runs its own copy of the oscillators, restarted by its note-on. Once per
// chunk and active voice, get_lfo_target_values advances them (LFO 4 down to LFO 1,
// so that an LFO aimed at a lower one has its addition in place before that one is
// read) and returns their outputs as additions, in sync units, per target.
#include "parameters/lfo_target.hpp"
#include "parameters/parameter_enums.hpp"
#include "parameters/processing_parameters.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace quenmira {

// What one LFO does in one chunk, as its settings give it.
struct LfoStep {
    double cycles; // the phase advances by this much, once the LFO runs
    LfoShape shape;
    LfoMode mode;
    LfoPolarity polarity;
    double amount;
    double delay;          // seconds from the note-on before the LFO sets in
    double chunk_duration; // seconds, what the delay counts
};

// One LFO of one voice.
struct VoiceLfo {
    double phase = 0.0;                          // cycles, 0 ≤ phase < 1
    double last_value = 0.0;                     // output of the last evaluation
    std::optional<double> crossfade_source;      // old output, during the first cycle after a retrigger
    double waited = 0.0;                         // seconds since the note-on, counted while delaying
    LfoShape latched_shape = LfoShape::Triangle; // shape of the current cycle
    bool first_cycle = false;                    // from note-on until the first cycle completes
    bool delaying = false;                       // from note-on until the delay and its fade-in are over
    bool active = false;

    // Note-on: a new cycle from phase 0 once the delay is over; an LFO that was
    // running fades from its last output into the new cycle.
    void restart();
    // Voice end.
    void stop() { active = false; }

    // Advances by one chunk and returns the output, shape × amount. An inactive LFO,
    // or a Once LFO whose cycle has just completed, outputs 0. During its delay the
    // phase holds at 0 and the LFO is silent, or, after a retrigger, fades its old
    // output out; then it fades in over a tenth of the delay.
    double advance(const LfoStep& step);
    // A chunk in which the LFO does not run (its amount is below the threshold): its
    // delay still counts from the note-on.
    void pass_chunk(double delay, double chunk_duration);

private:
    // advance() while the LFO waits out its delay or fades in.
    [[gnu::noinline]] double advance_through_delay(const LfoStep& step);
    // One chunk of the cycle at `depth` of the amount.
    double run_cycle(const LfoStep& step, double depth);
    // Counts the chunk towards the delay; returns the share of the depth the LFO
    // has (1 once faded in), or 0 while it is still waiting.
    double count_delay(double delay, double chunk_duration);
};

using VoiceLfos = std::array<VoiceLfo, lfo_count>;

// The unipolar shape value (0–1) at phase p (0 ≤ p < 1).
double lfo_shape_value(LfoShape shape, double phase);
// The value the LFO multiplies by its amount: the shape one way (0–1), or bipolar
// (−1–1) from the shape's rising middle, so that phase 0 gives 0.
double lfo_wave_value(LfoShape shape, LfoPolarity polarity, double phase);

// The additions of one voice's modulation slots and LFOs for one chunk: at most one
// entry per target, additions aimed at the same target summed.
class LfoTargetValues {
public:
    struct Entry {
        LfoTargetParameter target;
        double value;
    };

    // Sums into the entry of `target`, appending one if there is none.
    void add(LfoTargetParameter target, double value);
    std::optional<double> get(LfoTargetParameter target) const;
    // The additions aimed at the settings of LFO `lfo_index`, found in one pass
    // (indexed by LfoParameter); none when no entry aims at that LFO.
    struct LfoShifts {
        std::array<std::optional<double>, 4> of;
        bool any = false;
        const std::optional<double>& operator[](LfoParameter p) const { return of[static_cast<std::size_t>(p)]; }
    };
    LfoShifts lfo_shifts(std::size_t lfo_index) const;
    // For additions whose targets are known before their values: the position of
    // `target`'s entry, appended at 0 if there is none; then set_or_add at it.
    std::size_t entry_of(LfoTargetParameter target);
    void set_or_add(std::size_t position, bool first, double value) {
        entries_.list[position].value = first ? value : entries_.list[position].value + value;
    }

    std::optional<double> master(MasterParameter parameter) const {
        return get(LfoTargetParameter::master_target(parameter));
    }
    std::optional<double> of_operator(std::size_t operator_index, OperatorParameter parameter) const {
        return get(LfoTargetParameter::operator_target(operator_index, parameter));
    }
    std::optional<double> of_lfo(std::size_t lfo_index, LfoParameter parameter) const {
        return get(LfoTargetParameter::lfo_target(lfo_index, parameter));
    }

    // User-provided, so that LfoTargetValues{} does not zero the whole list first.
    LfoTargetValues() {}
    // Copies only the entries in use.
    LfoTargetValues(const LfoTargetValues& other) : count_(other.count_) {
        std::copy_n(other.entries_.list.begin(), count_, entries_.list.begin());
    }
    LfoTargetValues& operator=(const LfoTargetValues& other) {
        count_ = other.count_;
        std::copy_n(other.entries_.list.begin(), count_, entries_.list.begin());
        return *this;
    }

    std::size_t size() const { return count_; }
    const Entry& operator[](std::size_t i) const { return entries_.list[i]; }

private:
    // Only the first count_ entries are read, so the rest are left unwritten: a
    // voice's list costs nothing to start, in every chunk.
    union Entries {
        Entries() {}
        // One entry per target at most, whoever adds to it (slots, LFOs, a host).
        std::array<Entry, lfo_target_list_size> list;
    };
    Entries entries_;
    std::uint8_t count_ = 0;
};

// Cycles an LFO runs in `chunk_duration` seconds: ratio × free, scaled by
// tempo / 120 when synchronised to the host's tempo (beats per minute).
double lfo_cycles_per_chunk(double ratio, double free, bool bpm_sync, double tempo, double chunk_duration);

// Advances the four LFOs of one voice by one chunk and returns their additions
// after `additions`, the voice's slot additions, which the LFOs' own reads take.
// `chunk_start_time` is the tick time of the chunk (seconds; it advances the amount
// glides), `chunk_duration` is 16 sample periods, `tempo` the host's tempo (120
// without a host).
LfoTargetValues get_lfo_target_values(std::array<LfoProcessingParameters, lfo_count>& parameters,
                                      VoiceLfos& voice_lfos, double chunk_start_time, double chunk_duration,
                                      double tempo, LfoTargetValues additions = {});

// The LFO settings of one chunk, read once for all voices. They hold for every voice
// as long as nothing aims at an LFO's settings; then each voice reads again the
// settings of each LFO its additions shift.
struct LfoChunkSettings {
    struct Lfo {
        bool runs; // |amount| ≥ 0.001
        double amount;
        double cycles; // per chunk
        LfoShape shape;
        LfoMode mode;
        LfoPolarity polarity;
        double delay; // seconds
        LfoTargetParameter target;
    };
    std::array<Lfo, lfo_count> lfos;
    // Bit j: some LFO or modulation slot targets a setting of LFO j, which each
    // voice then reads with its own additions.
    std::uint8_t shifted_lfos;
    void mark_shifted(LfoTargetParameter target) {
        if (target.kind() == LfoTargetParameter::Kind::Lfo) {
            shifted_lfos = static_cast<std::uint8_t>(shifted_lfos | 1u << target.index());
        }
    }
    bool shifted(std::size_t lfo_index) const { return (shifted_lfos >> lfo_index & 1u) != 0; }
};

LfoChunkSettings read_lfo_chunk_settings(std::array<LfoProcessingParameters, lfo_count>& parameters,
                                         double chunk_start_time, double chunk_duration, double tempo);

// get_lfo_target_values with the settings read for the chunk: the same additions,
// without reading the parameters again for every voice.
LfoTargetValues get_lfo_target_values(const LfoChunkSettings& settings,
                                      std::array<LfoProcessingParameters, lfo_count>& parameters,
                                      VoiceLfos& voice_lfos, double chunk_start_time, double chunk_duration,
                                      double tempo, LfoTargetValues additions = {});
// The same, adding the LFOs' outputs to `values` in place.
void add_lfo_target_values(const LfoChunkSettings& settings, std::array<LfoProcessingParameters, lfo_count>& parameters,
                           VoiceLfos& voice_lfos, double chunk_start_time, double chunk_duration, double tempo,
                           LfoTargetValues& values);

// Note-on restart and voice-end stop of all four LFOs of a voice.
void restart_voice_lfos(VoiceLfos& voice_lfos);
void stop_voice_lfos(VoiceLfos& voice_lfos);

} // namespace quenmira
