/*
 * Renders one voice of a four-operator FM synthesiser, 16 stereo frames at a time, in plain scalar
 * arithmetic. In render_chunk the modulation slots and then the LFOs gather additions to the
 * parameters, envelopes and phases are worked out for the chunk, and the operators run from last
 * to first so that modulators precede their targets. Chunks change the Voice and must be rendered
 * in time order. Frequencies, envelopes and keyboard scaling are read from Settings, but volumes,
 * panning and LFO settings from ProcessingParameters, so both must describe the same sound.
 */
#include "reference_voice.hpp"

#include "parameters/parameter_catalogue.hpp"

#include <algorithm>
#include <cmath>

namespace quenmira::reference {

// Key 69 gives a factor of exactly 1 and every 12 keys double it, so key 81 gives 2.
Voice::Voice(int midi_key) : key(midi_key), key_factor(std::pow(2.0, (midi_key - 69) / 12.0)) {}

// Starts or retriggers the note without a jump: the envelopes climb from their last volume, and
// the operator phases run on untouched. A velocity byte of 0 is played as 100.
void Voice::note_on(int velocity_byte) {
    velocity = velocity_byte > 0 ? velocity_byte / 127.0 : 100.0 / 127.0;
    key_pressure = 0.0;
    pressed = true;
    duration = 0.0;
    for (Envelope& e : envelope) {
        e.stage = 0;
        e.stage_start = 0.0;
        e.stage_start_volume = e.last;
    }
    for (Lfo& l : lfo) {
        // An LFO still running hands its last output over to be faded out; a stopped one leaves
        // nothing to fade. This has to read active before it is set below.
        l.fade_from = l.active ? std::optional<double>(l.last) : std::nullopt;
        l.first_cycle = true;
        l.active = true;
        l.phase = 0.0;
        l.since_note_on = 0.0;
        l.held = false;
        l.faded_in = false;
    }
    active = true;
}

// Controllers 0 to 31 are MSBs and 32 to 63 their LSBs. A new MSB makes the old LSB void until
// another arrives. The byte is stored before the test for 121, so the reset clears it as well.
void Channel::control_change(int number, int byte) {
    value[number] = byte;
    if (number < 32)
        fine[number] = false;
    else if (number < 64)
        fine[number - 32] = true;
    if (number == 121)
        reset();
}

void Channel::reset() {
    value.fill(0);
    fine.fill(false);
    // Expression rests fully open, while the other controllers rest at 0.
    value[11] = 127;
    pressure = 0;
}

// msb_number must be below 32, as the LSB lies 32 places further on. Both forms reach 1.0 at the
// top, since 127 * 128 + 127 is 16383.
double Channel::controller(int msb_number) const {
    return fine[msb_number] ? (value[msb_number] * 128 + value[msb_number + 32]) / 16383.0
                            : value[msb_number] / 127.0;
}

// Seeding is one generator step taken from seed + inc, in wrapping 64-bit arithmetic.
Pcg32::Pcg32(std::uint64_t seed) {
    const std::uint64_t inc = 1442695040888963407ULL;
    state = (seed + inc) * 6364136223846793005ULL + inc;
}

// The output is made from the state before the step. Its top five bits say how far the 32-bit word
// is rotated right; the mask with 31 turns a left shift by 32, which would be undefined, into 0
// when there is no rotation.
std::uint32_t Pcg32::next() {
    const std::uint64_t old = state;
    state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::uint32_t x = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    const unsigned r = static_cast<unsigned>(old >> 59);
    return (x >> r) | (x << ((32 - r) & 31));
}

// Each value uses up two draws. The top 52 bits become the mantissa of a double from 1 up to but
// excluding 2, which is then stretched to -1 up to but excluding 1; a mantissa of zeros gives -1.
double Pcg32::noise() {
    const std::uint64_t hi = next();
    const std::uint64_t lo = next();
    const std::uint64_t w = (hi << 32) | lo;
    const std::uint64_t bits = (std::uint64_t{1023} << 52) | (w >> 12);
    double one_to_two;
    static_assert(sizeof one_to_two == sizeof bits);
    __builtin_memcpy(&one_to_two, &bits, sizeof bits);
    return ((one_to_two - 1.0) - 0.5) * 2.0;
}

namespace {

// The lookup is dereferenced unchecked, so the row must be one that operator o has.
std::size_t op_index(int o, OperatorRow row) { return *operator_parameter_index(static_cast<std::size_t>(o), row); }

// The instrument's mapping tables.
constexpr double master_frequencies[] = {20, 110, 220, 400, 435, 438, 440, 442, 445, 480, 880, 20000};
constexpr double ratios[] = {0.0625, 0.125, 0.2, 0.25, 0.33,  0.5, 0.55, 0.66, 0.6896, 0.8, 0.8333, 1.0,  1.2,  1.25,
                             1.33,   1.45,  1.5, 1.8,  1.875, 2.0, 2.5,  3.0,  3.5,    4.0, 8.0,    16.0, 32.0, 64.0};
constexpr double frees[] = {0.001, 0.0625, 0.125, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 16.0, 64.0, 256.0};
constexpr double fines[] = {0.8,   0.85, 0.9,  0.95, 0.97, 0.98, 0.99, 0.995, 1.0,
                            1.005, 1.01, 1.02, 1.03, 1.05, 1.1,  1.15, 1.2};

// NaN is caught first, as a cast of it to an integer in the table lookups would be undefined.
double clamp_unit(double x) { return std::isnan(x) ? 0.0 : std::min(std::max(x, 0.0), 1.0); }

// An LFO's addition in sync units: the sum is limited to 0...1, NaN counting as 1.
double shifted(double sync, const std::optional<double>& addition) {
    if (!addition)
        return sync;
    const double sum = sync + *addition;
    return std::max(std::isnan(sum) ? 1.0 : std::min(sum, 1.0), 0.0);
}

// Each entry owns an equal share of 0...1. With the 28 ratios, 11 / 27 * 28 is about 11.4 and
// picks entry 11, the ratio 1.0. An x of 1 would give n and is brought back to the last entry.
template <std::size_t n>
double stepped(const double (&table)[n], double x) {
    const auto i = static_cast<std::size_t>(clamp_unit(x) * static_cast<double>(n));
    return table[std::min(i, n - 1)];
}

// The entries lie 1 / (n - 1) apart with straight lines between them: with the 12 master
// frequencies, 6 / 11 falls on entry 6, 440 Hz. The top returns early because it has no next
// entry.
template <std::size_t n>
double interpolated(const double (&table)[n], double x) {
    const double a = clamp_unit(x) * static_cast<double>(n - 1);
    const auto i = static_cast<std::size_t>(a);
    if (i >= n - 1)
        return table[n - 1];
    return table[i] + (table[i + 1] - table[i]) * (a - std::trunc(a));
}

// Sync 0...1 covers up to 4 seconds with a floor of 4 ms, so 0.0625 is 0.25 s. The floor keeps the
// division by the stage length in volume_at away from 0.
double seconds(double sync) { return 4.0 * sync > 0.004 ? 4.0 * sync : 0.004; }

// A stage's range: the lower half of the sync values is x1, the upper x10.
double range(double sync) { return sync < 0.5 ? 1.0 : 10.0; }

// One of n steps, each owning an equal share of the sync values.
int step(double sync, int n) { return std::min(static_cast<int>(clamp_unit(sync) * n), n - 1); }

// The keyboard as operator o's settings shape it for `key`.
struct KeyboardScaling {
    double level;      // factor on the volume
    double stage_time; // factor on attack, decay and release
};

// A level sync of 0.5 is 0 dB per octave, and 0.375 is 48 * 0.375 - 24 = -6. On the high side that
// makes a key one octave above the break key about half as loud. A rate scaling of 1 halves the
// stage times for each octave above the break key and doubles them for each octave below.
KeyboardScaling keyboard_scaling(const Settings& s, int o, int key) {
    const int break_key = step(s.sync[op_index(o, OperatorRow::BreakKey)], 128);
    const double low = 48.0 * s.sync[op_index(o, OperatorRow::LevelScalingLow)] - 24.0; // dB per octave
    const double high = 48.0 * s.sync[op_index(o, OperatorRow::LevelScalingHigh)] - 24.0;
    const double octaves = (key - break_key) / 12.0;
    const double decibels = key > break_key ? high * octaves : key < break_key ? low * -octaves : 0.0;
    const double rate = s.sync[op_index(o, OperatorRow::RateScaling)];
    return {std::min(std::pow(10.0, decibels / 20.0), 4.0), std::pow(2.0, -rate * octaves)};
}

// Operator o's velocity sensitivity through its curve: Linear, Steep (the square),
// Gentle (the square root).
double velocity_factor(const Settings& s, int o, double velocity) {
    const double sensitivity = s.sync[op_index(o, OperatorRow::VelocitySensitivity)];
    const int curve = step(s.sync[op_index(o, OperatorRow::VelocityCurve)], 3);
    const double shaped = curve == 0 ? velocity : curve == 1 ? velocity * velocity : std::sqrt(velocity);
    // Sensitivity blends between a constant 1 and the shaped velocity: Steep at velocity 0.5 and
    // sensitivity 0.5 gives 0.5 + 0.5 * 0.25 = 0.625.
    return 1.0 - sensitivity + sensitivity * shaped;
}

// What one envelope reads of its operator's settings, at every evaluation.
struct EnvelopeSettings {
    double attack, attack_volume, decay, decay_volume, release;
};

// A length is the product of seconds, range and the keyboard's factor: a time sync of 0.0625 is
// 0.25 s in the lower range and 2.5 s in the upper, before the keyboard acts.
EnvelopeSettings envelope_settings(const Settings& s, int o, double stage_time) {
    auto length = [&](OperatorRow time, OperatorRow range_row) {
        return seconds(s.sync[op_index(o, time)]) * range(s.sync[op_index(o, range_row)]) * stage_time;
    };
    return {length(OperatorRow::AttackDuration, OperatorRow::AttackRange),
            s.sync[op_index(o, OperatorRow::AttackVolume)],
            length(OperatorRow::DecayDuration, OperatorRow::DecayRange), s.sync[op_index(o, OperatorRow::DecayVolume)],
            length(OperatorRow::ReleaseDuration, OperatorRow::ReleaseRange)};
}

// The operator that operator o modulates: 2 -> 1 always; 3 and 4 as their "mod out" says.
int modulation_target(const Settings& s, int o) {
    if (o == 1)
        return 0;
    // The highest choice is operator o - 1, so a target always has a lower index than its
    // modulator. The loops in render_chunk depend on that.
    const double x = clamp_unit(s.sync[op_index(o, OperatorRow::ModulationTarget)]);
    const int choices = o; // operator 3 picks among two, operator 4 among three
    return std::min(static_cast<int>(x * choices), choices - 1);
}

// A logarithmic curve of 32 points, from 0 at i = 0 to log10(10) = 1 at i = 31, steepest at its
// start.
double table(int i) { return std::log10(1.0 + 9.0 * i / 31.0); }

// The stages are 0 attack, 1 decay, 2 sustain, 3 release and 4 ended. A call evaluates time x and
// moves the envelope on by at most one stage, so it must be made once per frame, with x rising.
double volume_at(Envelope& e, const EnvelopeSettings& p, bool pressed, double x) {
    const double lengths[4] = {p.attack, p.decay, 0.0, p.release};
    const double targets[4] = {p.attack_volume, p.decay_volume, 0.0, 0.0};
    if (e.stage == 4) {
        return 0.0;
    }
    // A release may interrupt any of the first three stages and starts from the last volume given
    // out. Being tested before the stage lengths, it also wins over a stage that ends on the same
    // frame.
    if (e.stage <= 2 && !pressed) {
        e.stage = 3;
        e.stage_start = x;
        e.stage_start_volume = e.last;
    }
    double value;
    const double d = x - e.stage_start;
    if (e.stage == 2) {
        value = p.decay_volume;
    } else if (d >= lengths[e.stage]) {
        if (e.stage == 0) {
            e.stage = 1;
            e.stage_start = x;
            // The decay starts from the volume the attack last gave out, which may lie short of
            // attack_volume, and this frame repeats that volume.
            e.stage_start_volume = e.last;
            value = e.last;
        } else if (e.stage == 1) {
            e.stage = 2;
            e.stage_start = x;
            e.stage_start_volume = e.last;
            value = p.decay_volume;
        } else {
            // With the value of 0 stored at the end of the function, a later note attacks from
            // silence.
            e = Envelope{};
            e.stage = 4;
            value = 0.0;
        }
    } else {
        const double length = lengths[e.stage];
        const double r = d / length;
        const double f = 31.0 * r;
        const int i = static_cast<int>(std::floor(f));
        // r is below 1 here, and the min holds the upper point at 31 even if rounding should take
        // f up to 31.
        const double shaped = table(i) + (table(std::min(i, 30) + 1) - table(i)) * (f - std::floor(f));
        const double l = std::min(length * 100.0, 1.0);
        const double from = e.stage_start_volume;
        value = from + (targets[e.stage] - from) * (r * (1.0 - l) + shaped * l);
    }
    e.last = value;
    return value;
}

// p runs over 0...1, as does the result. Each shape begins and ends its cycle at 0, and its steep
// edges are ramps over a tenth of the cycle, so that no output jumps.
double shape_value(LfoShape shape, double p) {
    switch (shape) {
    case LfoShape::Saw: return p <= 0.9 ? p / 0.9 : 1.0 - (p - 0.9) / 0.1;
    case LfoShape::ReverseSaw: return p <= 0.1 ? p / 0.1 : 1.0 - (p - 0.1) / 0.9;
    case LfoShape::Triangle: return p <= 0.5 ? 2.0 * p : 1.0 - 2.0 * (p - 0.5);
    case LfoShape::Square:
        if (p <= 0.1)
            return p / 0.1;
        if (p <= 0.5)
            return 1.0;
        if (p <= 0.6)
            return 1.0 - (p - 0.5) / 0.1;
        return 0.0;
    case LfoShape::ReverseSquare:
        if (p <= 0.4)
            return 0.0;
        if (p <= 0.5)
            return (p - 0.4) / 0.1;
        if (p <= 0.9)
            return 1.0;
        return 1.0 - (p - 0.9) / 0.1;
    }
    return 0.0;
}

// Additions to the same target merge into one entry, so one place for each LFO and slot is enough.
struct Additions {
    std::array<std::pair<LfoTargetParameter, double>, 10> entries{}; // four LFOs, six slots
    int count = 0;

    // An empty result means that nothing acts on the target, which differs from an addition of 0:
    // shifted then returns the sync value without limiting it.
    std::optional<double> find(LfoTargetParameter target) const {
        for (int i = 0; i < count; ++i) {
            if (entries[i].first == target)
                return entries[i].second;
        }
        return std::nullopt;
    }
    void add(LfoTargetParameter target, double value) {
        for (int i = 0; i < count; ++i) {
            if (entries[i].first == target) {
                entries[i].second += value;
                return;
            }
        }
        entries[count++] = {target, value};
    }
};

// The sources in their stored positions; later positions read as off.
enum class Source { Off, Velocity, Key, ModWheel, Breath, Foot, Expression, Brightness, Pressure, KeyPressure, Bend, Random };

// Key has two sides: key 60 gives 0, key 30 gives -0.5, and keys from 120 up stay at 1. The random
// value is read from the voice as it stands; note_on doesn't draw it.
double source_value(Source source, const Voice& voice, const Channel& channel, double bend) {
    switch (source) {
    case Source::Off: return 0.0;
    case Source::Velocity: return voice.velocity;
    case Source::Key: return std::clamp((voice.key - 60) / 60.0, -1.0, 1.0);
    case Source::ModWheel: return channel.controller(1);
    case Source::Breath: return channel.controller(2);
    case Source::Foot: return channel.controller(4);
    case Source::Expression: return channel.controller(11);
    case Source::Brightness: return channel.value[74] / 127.0;
    case Source::Pressure: return channel.pressure / 127.0;
    case Source::KeyPressure: return voice.key_pressure;
    case Source::Bend: return bend;
    case Source::Random: return voice.random;
    }
    return 0.0;
}

// Where each shape rises through its middle (0.5): a bipolar cycle starts there.
double bipolar_start(LfoShape shape) {
    switch (shape) {
    case LfoShape::Triangle: return 0.25;
    case LfoShape::Saw: return 0.45;
    case LfoShape::ReverseSaw: return 0.05;
    case LfoShape::Square: return 0.05;
    case LfoShape::ReverseSquare: return 0.45;
    }
    return 0.0;
}

// A bipolar wave is stretched to -1...1 and its phase moved on, so that it begins at 0 and rises:
// Triangle at p = 0 is read at 0.25, where the shape is 0.5 and the output 0.
double wave(LfoShape shape, bool bipolar, double p) {
    if (!bipolar)
        return shape_value(shape, p);
    return 2.0 * shape_value(shape, std::fmod(p + bipolar_start(shape), 1.0)) - 1.0;
}

// Each slot with a source and an amount adds source x amount to its target.
Additions run_slots(const Voice& voice, const Settings& s, const Channel& channel, double bend) {
    Additions list;
    for (std::size_t i = 0; i < modulation_slot_count; ++i) {
        const int position = step(s.sync[slot_parameter_index(i, SlotRow::Source)], 32);
        const Source source = position < 12 ? static_cast<Source>(position) : Source::Off;
        // An amount sync of 0.5 is exactly 0 and skips the slot; 0 gives -1 and 1 gives 1.
        const double amount = 2.0 * s.sync[slot_parameter_index(i, SlotRow::Amount)] - 1.0;
        if (source == Source::Off || amount == 0.0)
            continue;
        const int target = step(s.sync[slot_parameter_index(i, SlotRow::Target)], 49);
        list.add(lfo_target_list[static_cast<std::size_t>(target)].target,
                 source_value(source, voice, channel, bend) * amount);
    }
    return list;
}

// The LFOs run from last to first, so one can act on those of lower index within the same chunk,
// while the slots' additions, already in the list, can reach all four. The list is taken by value,
// extended and returned.
Additions run_lfos(Voice& voice, ProcessingParameters& parameters, double t0, double chunk_duration, double tempo,
                   Additions list) {
    for (int i = 3; i >= 0; --i) {
        LfoProcessingParameters& p = parameters.lfos[i];
        const std::size_t index = static_cast<std::size_t>(i);
        Lfo& l = voice.lfo[i];
        // The delay runs from the note-on in every chunk, whether the LFO runs or not.
        l.since_note_on += chunk_duration;
        const double delay = p.delay.value();
        const double amount = p.amount.get_value_with_lfo_addition(
            t0, list.find(LfoTargetParameter::lfo_target(index, LfoParameter::Amount)));
        // An LFO without amount adds nothing and its phase stands still, but its delay goes on.
        // After 1.1 times the delay the fade-in counts as done, so an amount turned up later acts
        // at full depth.
        if (std::abs(amount) < 0.001) {
            if (l.since_note_on >= 1.1 * delay)
                l.faded_in = true;
            else if (l.active && l.since_note_on <= delay)
                l.held = true;
            continue;
        }
        const LfoShape shape = p.shape.get_value_with_lfo_addition(
            t0, list.find(LfoTargetParameter::lfo_target(index, LfoParameter::Shape)));
        const double ratio = p.frequency_ratio.get_value_with_lfo_addition(
            t0, list.find(LfoTargetParameter::lfo_target(index, LfoParameter::FrequencyRatio)));
        const double free = p.frequency_free.get_value_with_lfo_addition(
            t0, list.find(LfoTargetParameter::lfo_target(index, LfoParameter::FrequencyFree)));
        const bool bipolar = p.polarity.value() == LfoPolarity::Bipolar;
        double output = 0.0;
        // An LFO that has finished its single cycle still adds an entry, of 0.
        if (!l.active) {
            l.last = 0.0;
        } else if (!l.faded_in && delay > 0.0 && l.since_note_on <= delay) {
            // Waiting: phase 0, silent, an old output (after a retrigger) fading out.
            output = l.fade_from ? *l.fade_from * (delay - l.since_note_on) / delay : 0.0;
            l.held = true;
            l.last = output;
        } else {
            double depth = 1.0;
            if (!l.faded_in && delay > 0.0) {
                // The fade-in lasts a tenth of the delay: with a delay of 1 s, the depth 1.05 s
                // after the note-on is 0.5.
                depth = std::min(1.0, 10.0 * (l.since_note_on - delay) / delay);
                // On leaving the wait, what remains of the old output becomes the start of the
                // crossfade below, so the output doesn't step.
                if (l.held && l.fade_from)
                    l.fade_from = l.last;
                l.held = false;
            }
            if (depth >= 1.0)
                l.faded_in = true;
            // During the first cycle the shape follows its parameter in every chunk; after that it
            // changes where a cycle wraps.
            if (l.first_cycle) {
                l.latched = shape;
            }
            // The phase at the end of the chunk: 2 Hz without sync adds about 0.0007 cycles for 16
            // frames at 44100 Hz. With sync on, a tempo of 60 halves the speed.
            const double q = ratio * free * (p.bpm_sync.is_on() ? tempo / 120.0 : 1.0) * chunk_duration + l.phase;
            if (q >= 1.0) {
                if (p.mode.get_value(t0) == LfoMode::Once) {
                    l.active = false;
                    output = 0.0;
                } else {
                    l.latched = shape;
                    l.first_cycle = false;
                    // By the end of the first cycle the old output has faded out completely, so it
                    // is dropped. The floor below also copes with several cycles in one chunk.
                    l.fade_from.reset();
                    l.phase = q - std::floor(q);
                    output = wave(l.latched, bipolar, l.phase) * amount * depth;
                }
            } else {
                l.phase = q;
                output = wave(l.latched, bipolar, l.phase) * amount * depth;
                // The old output gives way over the first cycle: at phase 0.25 a quarter of the
                // new output is mixed with three quarters of the old.
                if (l.fade_from) {
                    output = output * l.phase + (1.0 - l.phase) * *l.fade_from;
                }
            }
            l.last = output;
        }
        list.add(p.target.target(), output);
    }
    return list;
}

} // namespace

// The fractions are positions in the mapping tables: 11 / 27, 6 / 13 and 0.5 each select a factor
// of 1.0, so every operator starts at the key's own pitch.
Settings::Settings() {
    sync[1] = 0.5454545454545455; // 440 Hz
    sync[master_parameter_index(MasterRow::VelocityToVolume)] = 1.0;
    sync[master_parameter_index(MasterRow::BendRange)] = 1.0 / 12.0; // 2 semitones
    for (std::size_t i = 0; i < modulation_slot_count; ++i)
        sync[slot_parameter_index(i, SlotRow::Amount)] = 0.5; // no amount
    for (int o = 0; o < 4; ++o) {
        sync[op_index(o, OperatorRow::BreakKey)] = 60.0 / 127.0;
        sync[op_index(o, OperatorRow::LevelScalingLow)] = 0.5; // 0 dB per octave
        sync[op_index(o, OperatorRow::LevelScalingHigh)] = 0.5;
        sync[op_index(o, OperatorRow::FrequencyRatio)] = 11.0 / 27.0;
        sync[op_index(o, OperatorRow::FrequencyFree)] = 6.0 / 13.0;
        sync[op_index(o, OperatorRow::FrequencyFine)] = 0.5;
        sync[op_index(o, OperatorRow::AttackDuration)] = 0.001;
        sync[op_index(o, OperatorRow::AttackVolume)] = 1.0;
        sync[op_index(o, OperatorRow::DecayDuration)] = 0.001;
        sync[op_index(o, OperatorRow::DecayVolume)] = 1.0;
        sync[op_index(o, OperatorRow::ReleaseDuration)] = 0.0625;
        if (o >= 2)
            sync[op_index(o, OperatorRow::ModulationTarget)] = 1.0;
    }
}

// An index past the end is ignored.
void Settings::set(std::size_t index, double value) {
    if (index < sync.size())
        sync[index] = value;
}

// Adds one chunk of the voice to out without clearing it, so several voices can be summed. dt is
// the length of a frame in seconds, and frames_per_register, at least 1, says how many frames
// share one silence test.
void render_chunk(Voice& voice, ProcessingParameters& parameters, const Settings& settings, const Channel& channel,
                  Pcg32& noise, double t0, double dt, double tempo, double bend, int frames_per_register, Frames& out) {
    const Additions lfo =
        run_lfos(voice, parameters, t0, 16.0 * dt, tempo, run_slots(voice, settings, channel, bend));
    auto op_add = [&](int o, OperatorParameter p) {
        return lfo.find(LfoTargetParameter::operator_target(static_cast<std::size_t>(o), p));
    };
    auto op_sync = [&](int o, OperatorRow row, OperatorParameter p) {
        return shifted(settings.sync[op_index(o, row)], op_add(o, p));
    };
    // The 25 steps are 0 to 24 semitones: the default of 1 / 12 gives 25 / 12, about 2.08, and so
    // 2.
    const int bend_range = step(settings.sync[master_parameter_index(MasterRow::BendRange)], 25); // semitones
    const double base =
        voice.key_factor *
        interpolated(
            master_frequencies,
            shifted(settings.sync[1], lfo.find(LfoTargetParameter::master_target(MasterParameter::Frequency)))) *
        std::pow(2.0, bend * bend_range / 12.0);

    double volume[4], index[4], feedback[4], pan[4], gain[4][2], additive[4], frequency[4];
    bool noise_wave[4];
    int target[4];
    for (int o = 0; o < 4; ++o) {
        OperatorProcessingParameters& p = parameters.operators[o];
        volume[o] = p.volume.get_value_with_lfo_addition(t0, op_add(o, OperatorParameter::Volume)) *
                    velocity_factor(settings, o, voice.velocity) * keyboard_scaling(settings, o, voice.key).level;
        index[o] = p.modulation_index.get_value_with_lfo_addition(t0, op_add(o, OperatorParameter::ModulationIndex));
        feedback[o] = p.feedback.get_value_with_lfo_addition(t0, op_add(o, OperatorParameter::Feedback));
        pan[o] = p.panning.get_value_with_lfo_addition(t0, op_add(o, OperatorParameter::Panning));
        gain[o][0] = p.panning.left_gain();
        gain[o][1] = p.panning.right_gain();
        // Operator 0 has no target to modulate, so its whole output is heard.
        additive[o] =
            o == 0 ? 1.0 : p.additive.get_value_with_lfo_addition(t0, op_add(o, OperatorParameter::Additive));
        noise_wave[o] = p.wave_type.is_noise();
        frequency[o] = base *
                       stepped(ratios, op_sync(o, OperatorRow::FrequencyRatio, OperatorParameter::FrequencyRatio)) *
                       interpolated(frees, op_sync(o, OperatorRow::FrequencyFree, OperatorParameter::FrequencyFree)) *
                       interpolated(fines, op_sync(o, OperatorRow::FrequencyFine, OperatorParameter::FrequencyFine));
        target[o] = o == 0 ? -1 : modulation_target(settings, o);
    }

    EnvelopeSettings envelope_of[4];
    for (int o = 0; o < 4; ++o)
        envelope_of[o] = envelope_settings(settings, o, keyboard_scaling(settings, o, voice.key).stage_time);
    double envelope[4][16];
    // A volume is taken before the time moves on, so the first frame of a note is evaluated at 0.
    // The phases below are one step ahead instead, with n + 1.
    for (int n = 0; n < 16; ++n) {
        for (int o = 0; o < 4; ++o) {
            envelope[o][n] = volume_at(voice.envelope[o], envelope_of[o], voice.pressed, voice.duration);
        }
        voice.duration += dt;
    }
    double phase[4][16];
    for (int o = 0; o < 4; ++o) {
        for (int n = 0; n < 16; ++n) {
            phase[o][n] = voice.phase[o] + (n + 1) * frequency[o] * dt;
        }
        voice.phase[o] = voice.phase[o] + 16 * frequency[o] * dt;
    }
    const double master_volume = parameters.master_volume.get_value_with_lfo_addition(
        t0, lfo.find(LfoTargetParameter::master_target(MasterParameter::Volume)));

    bool generate[4], pure[4], silent_input[4];
    for (int o = 0; o < 4; ++o) {
        // Below 0.001 a volume, an additive share or a modulation index counts as nothing.
        generate[o] = volume[o] >= 0.001;
        pure[o] = generate[o] && additive[o] < 0.001;
        silent_input[o] = generate[o] && index[o] < 0.001;
    }
    // A modulator that isn't heard itself is dropped when its target makes no use of it. The
    // rising order matters: the target's own fate is settled first, so dropping one operator also
    // drops a chain that feeds it.
    for (int o = 1; o < 4; ++o) {
        const int t = target[o];
        if (generate[o] && pure[o] && (!generate[t] || noise_wave[t] || silent_input[t])) {
            generate[o] = false;
        }
    }
    bool ended = true;
    for (const Envelope& e : voice.envelope) {
        ended = ended && e.stage == 4;
    }
    // The chunk is still rendered to its end. Stopping the LFOs means that the next note-on finds
    // no old output to fade.
    if (ended) {
        voice.active = false;
        for (Lfo& l : voice.lfo)
            l.active = false;
    }
    // The setting blends between full gain and gain proportional to velocity: at 0.5 a velocity of
    // 0.5 gives 0.75.
    const double touch = settings.sync[master_parameter_index(MasterRow::VelocityToVolume)];
    const double voice_gain = master_volume * 0.1 * (1.0 - touch + touch * voice.velocity);

    double modulation[4][16][2] = {};
    // Falling order completes the modulation of an operator before it is read. It also fixes the
    // order in which noise operators draw from the shared generator.
    for (int o = 3; o >= 0; --o) {
        if (!generate[o])
            continue;
        // Panning to one side makes that channel take in the other's modulation too: fully left, x
        // is -1 and spread is {1, 0}; in the centre each channel keeps to its own.
        const double x = (pan[o] - 0.5) * 2.0;
        const double spread[2] = {std::max(0.0, -x), std::max(0.0, x)};
        for (int n = 0; n < 16; ++n) {
            double s[2] = {0.0, 0.0};
            if (noise_wave[o]) {
                // One value serves both channels. It is drawn even when the envelope is at 0, so
                // the place in the sequence doesn't depend on the envelope.
                const double value = noise.noise();
                for (int c = 0; c < 2; ++c)
                    s[c] = volume[o] * envelope[o][n] * value * gain[o][c];
            } else {
                // The first frame of a register decides for all its frames: with four per
                // register, frame 6 is judged by frame 4. An attack from 0 therefore loses its
                // whole first register.
                const int first = n - n % frames_per_register;
                if (!(volume[o] * envelope[o][first] > 0.001))
                    continue;
                for (int c = 0; c < 2; ++c) {
                    const double a = 6.283185307179586 * phase[o][n];
                    const double m = modulation[o][n][c] + modulation[o][n][1 - c] * spread[c];
                    s[c] = std::sin((std::sin(a) * feedback[o] + m) * index[o] + a) * volume[o] * envelope[o][n] *
                           gain[o][c];
                }
            }
            for (int c = 0; c < 2; ++c) {
                // The additive share splits the output between the mix and the target. The voice
                // gain applies to the mix alone, so the master volume doesn't alter the depth of
                // modulation.
                if (o > 0)
                    modulation[target[o]][n][c] += s[c] * (1.0 - additive[o]);
                out.samples[n][c] += s[c] * additive[o] * voice_gain;
            }
        }
    }
}

} // namespace quenmira::reference
