/*
 * Moves each voice's LFOs on by one chunk and sums their outputs per target. The LFOs run from the
 * last to the first, so one can shift the settings of those with a lower index within the same
 * chunk. The settings are either read for each voice, or read once with read_lfo_chunk_settings
 * and handed to add_lfo_target_values, which reads again only what a voice shifts. Between chunks
 * a VoiceLfo keeps its phase, its delay count and the old output it blends from after a retrigger.
 */
#include "engine/lfo.hpp"

#include "host_services/host_services.hpp"

#include <cmath>

namespace quenmira {

namespace {

// Below this depth an LFO neither runs nor adds anything.
constexpr double minimum_amount = 0.001;

} // namespace

// `active` is read before it is set: an LFO still running hands its last output to the crossfade,
// so a retrigger does not jump, while one that had finished starts without a blend.
void VoiceLfo::restart() {
    crossfade_source = active ? std::optional<double>(last_value) : std::nullopt;
    first_cycle = true;
    delaying = true;
    waited = 0.0;
    active = true;
    phase = 0.0;
}

// Returns the depth of the chunk: 0 while waiting, then a linear rise over a tenth of the delay,
// then 1. With a delay of 1 s the fade-in lasts 0.1 s, so at 1.05 s the depth is 0.5. The chunk is
// counted before the test, so the time at its end decides.
double VoiceLfo::count_delay(double delay, double chunk_duration) {
    waited += chunk_duration;
    if (waited <= delay) {
        return 0.0;
    }
    const double fade_in = delay / 10.0;
    // A delay of 0 has a fade-in of 0 and ends here, so the division below only sees a positive
    // fade-in.
    if (!(waited < delay + fade_in)) {
        delaying = false; // no delay, or faded in: nothing more to count until the next note
        return 1.0;
    }
    return (waited - delay) / fade_in;
}

// An LFO too weak to run still counts its delay, so when its amount rises during the note the wait
// is measured from the note's start. The phase stands still meanwhile.
void VoiceLfo::pass_chunk(double delay, double chunk_duration) {
    if (active && delaying) {
        count_delay(delay, chunk_duration);
    }
}

// An LFO that has finished its single cycle stays at 0 until the next restart.
double VoiceLfo::advance(const LfoStep& step) {
    if (!active) {
        last_value = 0.0;
        return 0.0;
    }
    // Past the delay (or without one) an LFO just runs its cycle; the rest is out of line.
    return delaying ? advance_through_delay(step) : run_cycle(step, 1.0);
}

double VoiceLfo::advance_through_delay(const LfoStep& step) {
    // Must be read before count_delay moves `waited` on. On the first chunk of a note `waited` is
    // still 0, so an LFO that leaves the delay at once keeps blending from the output it had
    // before the retrigger.
    const bool was_waiting = waited > 0.0 && waited <= step.delay;
    const double depth = count_delay(step.delay, step.chunk_duration);
    // Halfway through the delay, half of the old output is left.
    if (depth == 0.0) {
        // The phase holds at 0; a retriggered LFO's old output fades out over the delay.
        last_value = crossfade_source ? *crossfade_source * (1.0 - waited / step.delay) : 0.0;
        return last_value;
    }
    if (was_waiting && crossfade_source) {
        crossfade_source = last_value; // the first cycle blends from where the wait left off
    }
    return run_cycle(step, depth);
}

double VoiceLfo::run_cycle(const LfoStep& step, double depth) {
    if (first_cycle) {
        latched_shape = step.shape; // the first cycle follows shape changes at once
    }
    // The phase moves before the wave is read, so the first chunk already sounds at phase
    // `cycles`, not at 0.
    const double next_phase = phase + step.cycles;
    double output = 0.0;
    // A step can pass more than one cycle end: floor takes 2.3 back to 0.3, just as it takes 1.05
    // to 0.05.
    if (next_phase >= 1.0) {
        if (step.mode == LfoMode::Once) {
            active = false;
            last_value = 0.0;
            return 0.0;
        }
        // From the second cycle on, a shape change waits for this point, so the wave does not
        // switch in the middle of a cycle.
        latched_shape = step.shape;
        first_cycle = false;
        crossfade_source.reset();
        phase = next_phase - std::floor(next_phase);
        output = lfo_wave_value(latched_shape, step.polarity, phase) * step.amount;
    } else {
        phase = next_phase;
        output = lfo_wave_value(latched_shape, step.polarity, phase) * step.amount;
    }
    if (depth != 1.0) {
        output *= depth; // fading in after the delay
    }
    // The phase is the weight of the blend: at phase 0.25 the result is a quarter new output and
    // three quarters old. It reaches the new output alone as the first cycle ends, which is why
    // the wrap can drop the source.
    if (crossfade_source) {
        output = output * phase + (1.0 - phase) * *crossfade_source;
    }
    last_value = output;
    return output;
}

// Maps phase 0–1 to a value 0–1. Steep edges are ramps a tenth of a cycle wide, and each shape
// begins and ends at 0, so neither an edge nor the wrap is a jump. A saw at 0.95 is halfway down
// its falling edge and gives 0.5.
double lfo_shape_value(LfoShape shape, double p) {
    switch (shape) {
    case LfoShape::Saw: return p <= 0.9 ? p / 0.9 : 1.0 - (p - 0.9) / 0.1;
    case LfoShape::ReverseSaw: return p <= 0.1 ? p / 0.1 : 1.0 - (p - 0.1) / 0.9;
    case LfoShape::Triangle: return p <= 0.5 ? 2.0 * p : 1.0 - 2.0 * (p - 0.5);
    case LfoShape::Square:
        if (p <= 0.1) {
            return p / 0.1;
        }
        if (p <= 0.5) {
            return 1.0;
        }
        return p <= 0.6 ? 1.0 - (p - 0.5) / 0.1 : 0.0;
    case LfoShape::ReverseSquare:
        if (p <= 0.4) {
            return 0.0;
        }
        if (p <= 0.5) {
            return (p - 0.4) / 0.1;
        }
        return p <= 0.9 ? 1.0 : 1.0 - (p - 0.9) / 0.1;
    }
    return 0.0;
}

namespace {

// Phase of the shape's rising crossing of its middle (0.5), where a bipolar cycle starts.
double rising_middle(LfoShape shape) {
    switch (shape) {
    case LfoShape::Saw: return 0.45;           // rises over 0–0.9
    case LfoShape::ReverseSaw: return 0.05;    // rises over 0–0.1
    case LfoShape::Triangle: return 0.25;      // rises over 0–0.5
    case LfoShape::Square: return 0.05;        // rises over 0–0.1
    case LfoShape::ReverseSquare: return 0.45; // rises over 0.4–0.5
    }
    return 0.0;
}

} // namespace

double lfo_wave_value(LfoShape shape, LfoPolarity polarity, double phase) {
    if (polarity == LfoPolarity::OneWay) {
        return lfo_shape_value(shape, phase);
    }
    double shifted = phase + rising_middle(shape);
    if (shifted >= 1.0) {
        shifted -= 1.0;
    }
    return 2.0 * lfo_shape_value(shape, shifted) - 1.0;
}

// Sums into the target's existing entry, so a target is listed once and the lookups can stop at
// the first match. When the list is full a new target is dropped, while those already listed still
// add up.
void LfoTargetValues::add(LfoTargetParameter target, double value) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (entries_.list[i].target == target) {
            entries_.list[i].value += value;
            return;
        }
    }
    if (count_ < entries_.list.size()) {
        entries_.list[count_++] = Entry{target, value};
    }
}

// Gathers the additions to one LFO's settings in a single pass, instead of one search per setting.
LfoTargetValues::LfoShifts LfoTargetValues::lfo_shifts(std::size_t lfo_index) const {
    LfoShifts shifts;
    for (std::size_t i = 0; i < count_; ++i) {
        const LfoTargetParameter target = entries_.list[i].target;
        if (target.kind() == LfoTargetParameter::Kind::Lfo && target.index() == lfo_index) {
            shifts.of[static_cast<std::size_t>(target.lfo_parameter())] = entries_.list[i].value;
            shifts.any = true;
        }
    }
    return shifts;
}

// A target not listed yet gets an entry of 0.0, after which get() returns 0.0 for it and no longer
// nullopt.
std::size_t LfoTargetValues::entry_of(LfoTargetParameter target) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (entries_.list[i].target == target) {
            return i;
        }
    }
    entries_.list[count_] = Entry{target, 0.0};
    return count_++;
}

// An empty result means that nothing was added, which differs from additions that sum to 0.
std::optional<double> LfoTargetValues::get(LfoTargetParameter target) const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (entries_.list[i].target == target) {
            return entries_.list[i].value;
        }
    }
    return std::nullopt;
}

double lfo_cycles_per_chunk(double ratio, double free, bool bpm_sync, double tempo, double chunk_duration) {
    // A tempo that is not a finite, non-negative number would leave the phase NaN or
    // running backwards for the rest of the note; such a reply counts as no tempo.
    const double usable_tempo = std::isfinite(tempo) && tempo >= 0.0 ? tempo : default_tempo;
    // At twice the default tempo a synced LFO runs twice as fast: ratio 2, free 1 and a chunk of
    // 0.01 s give 0.04 cycles. Without sync the tempo has no influence.
    const double tempo_factor = bpm_sync ? usable_tempo / default_tempo : 1.0;
    return ratio * free * tempo_factor * chunk_duration;
}

namespace {

// Advances LFO `i` on its settings as read with the additions aimed at them, and adds
// its output.
void run_lfo_reading_additions(LfoProcessingParameters& lfo, std::size_t i, VoiceLfo& voice_lfo,
                               double chunk_start_time, double chunk_duration, double tempo,
                               LfoTargetValues& values) {
    const double amount =
        lfo.amount.get_value_with_lfo_addition(chunk_start_time, values.of_lfo(i, LfoParameter::Amount));
    // The magnitude is compared, so a negative amount runs too and turns the wave over.
    if (std::abs(amount) < minimum_amount) {
        voice_lfo.pass_chunk(lfo.delay.value(), chunk_duration);
        return;
    }
    const LfoShape shape = lfo.shape.get_value_with_lfo_addition(chunk_start_time, values.of_lfo(i, LfoParameter::Shape));
    const double ratio = lfo.frequency_ratio.get_value_with_lfo_addition(
        chunk_start_time, values.of_lfo(i, LfoParameter::FrequencyRatio));
    const double free = lfo.frequency_free.get_value_with_lfo_addition(
        chunk_start_time, values.of_lfo(i, LfoParameter::FrequencyFree));
    const double cycles = lfo_cycles_per_chunk(ratio, free, lfo.bpm_sync.is_on(), tempo, chunk_duration);
    const double output = voice_lfo.advance({cycles, shape, lfo.mode.get_value(chunk_start_time),
                                             lfo.polarity.value(), amount, lfo.delay.value(), chunk_duration});
    values.add(lfo.target.target(), output);
}

// Advances LFO `i` on the settings read for the chunk, reading again with its
// addition each setting this voice's additions shift; the settings it does not
// shift are the chunk's reads already.
void run_shifted_lfo(const LfoChunkSettings::Lfo& s, const LfoTargetValues::LfoShifts& shifts,
                     LfoProcessingParameters& lfo, VoiceLfo& voice_lfo, double chunk_start_time,
                     double chunk_duration, double tempo, LfoTargetValues& values) {
    const std::optional<double>& amount_shift = shifts[LfoParameter::Amount];
    // The amount is tested anew rather than taken from `runs`: a shift can lift an LFO over the
    // minimum or push it below.
    const double amount = amount_shift ? lfo.amount.get_value_with_lfo_addition(chunk_start_time, amount_shift) : s.amount;
    if (std::abs(amount) < minimum_amount) {
        voice_lfo.pass_chunk(s.delay, chunk_duration);
        return;
    }
    const std::optional<double>& shape_shift = shifts[LfoParameter::Shape];
    const LfoShape shape = shape_shift ? lfo.shape.get_value_with_lfo_addition(chunk_start_time, shape_shift) : s.shape;
    const std::optional<double>& ratio_shift = shifts[LfoParameter::FrequencyRatio];
    const std::optional<double>& free_shift = shifts[LfoParameter::FrequencyFree];
    // `cycles` is a product of both frequency settings, so a shift of either one needs both read
    // again; the one not shifted gets an empty addition.
    const double cycles =
        ratio_shift || free_shift
            ? lfo_cycles_per_chunk(lfo.frequency_ratio.get_value_with_lfo_addition(chunk_start_time, ratio_shift),
                                   lfo.frequency_free.get_value_with_lfo_addition(chunk_start_time, free_shift),
                                   lfo.bpm_sync.is_on(), tempo, chunk_duration)
            : s.cycles;
    values.add(s.target, voice_lfo.advance({cycles, shape, s.mode, s.polarity, amount, s.delay, chunk_duration}));
}

} // namespace

LfoTargetValues get_lfo_target_values(std::array<LfoProcessingParameters, lfo_count>& parameters,
                                      VoiceLfos& voice_lfos, double chunk_start_time, double chunk_duration,
                                      double tempo, LfoTargetValues additions) {
    LfoTargetValues values = additions;
    // Testing before the decrement lets the unsigned index reach 0 without wrapping. `values`
    // starts with the caller's additions, so these can shift an LFO's settings as well. An output
    // aimed at an LFO that has already run does not change it in this pass.
    for (std::size_t i = lfo_count; i-- > 0;) {
        run_lfo_reading_additions(parameters[i], i, voice_lfos[i], chunk_start_time, chunk_duration, tempo, values);
    }
    return values;
}

LfoChunkSettings read_lfo_chunk_settings(std::array<LfoProcessingParameters, lfo_count>& parameters,
                                         double chunk_start_time, double chunk_duration, double tempo) {
    LfoChunkSettings settings{};
    for (std::size_t i = 0; i < lfo_count; ++i) {
        LfoProcessingParameters& lfo = parameters[i];
        LfoChunkSettings::Lfo& s = settings.lfos[i];
        s.amount = lfo.amount.get_value(chunk_start_time);
        // Written as a negation so that a NaN amount counts as running, as it does in the
        // comparisons of the other paths.
        s.runs = !(std::abs(s.amount) < minimum_amount);
        s.shape = lfo.shape.get_value(chunk_start_time);
        s.cycles = lfo_cycles_per_chunk(lfo.frequency_ratio.get_value(chunk_start_time),
                                        lfo.frequency_free.get_value(chunk_start_time), lfo.bpm_sync.is_on(), tempo,
                                        chunk_duration);
        s.mode = lfo.mode.get_value(chunk_start_time);
        s.polarity = lfo.polarity.value();
        s.delay = lfo.delay.value();
        s.target = lfo.target.target();
        // Marks only what the LFOs themselves aim at. add_lfo_target_values does not look for
        // shifts of an LFO without a mark, so additions from elsewhere that aim at one need their
        // own.
        settings.mark_shifted(s.target);
    }
    return settings;
}

// Flattened: run for every voice and LFO of a chunk, its steps are worth inlining.
[[gnu::flatten]] void add_lfo_target_values(const LfoChunkSettings& settings,
                                            std::array<LfoProcessingParameters, lfo_count>& parameters,
                           VoiceLfos& voice_lfos, double chunk_start_time, double chunk_duration, double tempo,
                           LfoTargetValues& values) {
    for (std::size_t i = lfo_count; i-- > 0;) {
        const LfoChunkSettings::Lfo& s = settings.lfos[i];
        // Only an LFO whose own settings this voice shifts reads them again.
        if (settings.shifted(i)) {
            // The mark only says that a shift is possible; this voice's own list decides. With
            // none in it, the chunk's settings serve as they are.
            if (const LfoTargetValues::LfoShifts shifts = values.lfo_shifts(i); shifts.any) {
                run_shifted_lfo(s, shifts, parameters[i], voice_lfos[i], chunk_start_time, chunk_duration, tempo,
                                values);
                continue;
            }
        }
        if (s.runs) {
            values.add(s.target, voice_lfos[i].advance(
                                     {s.cycles, s.shape, s.mode, s.polarity, s.amount, s.delay, chunk_duration}));
        } else {
            voice_lfos[i].pass_chunk(s.delay, chunk_duration);
        }
    }
}

// Works on its own copy of `additions` and returns it, for callers that do not keep a list to add
// to.
LfoTargetValues get_lfo_target_values(const LfoChunkSettings& settings,
                                      std::array<LfoProcessingParameters, lfo_count>& parameters,
                                      VoiceLfos& voice_lfos, double chunk_start_time, double chunk_duration,
                                      double tempo, LfoTargetValues additions) {
    add_lfo_target_values(settings, parameters, voice_lfos, chunk_start_time, chunk_duration, tempo, additions);
    return additions;
}

void restart_voice_lfos(VoiceLfos& voice_lfos) {
    for (VoiceLfo& lfo : voice_lfos) {
        lfo.restart();
    }
}

void stop_voice_lfos(VoiceLfos& voice_lfos) {
    for (VoiceLfo& lfo : voice_lfos) {
        lfo.stop();
    }
}

} // namespace quenmira
