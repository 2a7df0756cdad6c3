#include "engine/voice_renderer.hpp"

#include <emmintrin.h>

#include <cstdint>
#include <optional>

namespace quenmira {

namespace {

constexpr double voice_gain_factor = 0.1;
constexpr std::size_t operator_parameter_kinds = 8;

// One voice's LFO additions by target, looked up directly. Only the (at most four)
// entries present are written: a slot is valid where its bit is set.
class VoiceLfoAdditions {
public:
    explicit VoiceLfoAdditions(const LfoTargetValues& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const LfoTargetParameter& target = values[i].target;
            if (target.kind() == LfoTargetParameter::Kind::Master) {
                set(static_cast<std::size_t>(target.master_parameter()), values[i].value);
            } else if (target.kind() == LfoTargetParameter::Kind::Operator) {
                set(operator_slot(target.index(), target.operator_parameter()), values[i].value);
            }
        }
    }

    bool any() const { return present_ != 0; }
    std::optional<double> of(MasterParameter parameter) const { return at(static_cast<std::size_t>(parameter)); }
    std::optional<double> of(std::size_t o, OperatorParameter parameter) const { return at(operator_slot(o, parameter)); }

private:
    static constexpr std::size_t master_slots = 2;
    static constexpr std::size_t slots = master_slots + operator_count * operator_parameter_kinds;

    static std::size_t operator_slot(std::size_t o, OperatorParameter parameter) {
        return master_slots + o * operator_parameter_kinds + static_cast<std::size_t>(parameter);
    }
    void set(std::size_t slot, double value) {
        values_[slot] = value;
        present_ |= std::uint64_t{1} << slot;
    }
    std::optional<double> at(std::size_t slot) const {
        return present_ & (std::uint64_t{1} << slot) ? std::optional<double>(values_[slot]) : std::nullopt;
    }

    std::uint64_t present_ = 0;
    double values_[slots];
};
static_assert(2 + operator_count * operator_parameter_kinds <= 64);

// The plain value, or a read with the voice's addition where it has one.
template <typename Parameter>
inline double shifted(Parameter& parameter, double plain, const std::optional<double>& addition, double time) {
    return addition ? parameter.get_value_with_lfo_addition(time, addition) : plain;
}

void read_operator(OperatorProcessingParameters& parameters, const ChunkParameters::Operator& plain, std::size_t o,
                   const VoiceLfoAdditions& lfo, double time, OperatorChunk& op) {
    op.volume = shifted(parameters.volume, plain.volume, lfo.of(o, OperatorParameter::Volume), time);
    op.modulation_index = shifted(parameters.modulation_index, plain.modulation_index,
                                  lfo.of(o, OperatorParameter::ModulationIndex), time);
    op.feedback = shifted(parameters.feedback, plain.feedback, lfo.of(o, OperatorParameter::Feedback), time);
    double panning = plain.panning;
    op.gain[0] = plain.gain[0];
    op.gain[1] = plain.gain[1];
    if (const auto addition = lfo.of(o, OperatorParameter::Panning)) {
        panning = parameters.panning.get_value_with_lfo_addition(time, addition);
        op.gain[0] = parameters.panning.left_gain();
        op.gain[1] = parameters.panning.right_gain();
    }
    // Panned to one side, an operator also takes the other side's modulation input.
    const double side = (panning - 0.5) * 2.0;
    op.spread[0] = -side > 0.0 ? -side : 0.0;
    op.spread[1] = side > 0.0 ? side : 0.0;
    op.additive = o == 0 ? 1.0 : shifted(parameters.additive, plain.additive, lfo.of(o, OperatorParameter::Additive), time);
    op.noise = plain.noise;
    op.target = plain.target;
}

double operator_frequency(OperatorProcessingParameters& parameters, const ChunkParameters::Operator& plain,
                          std::size_t o, const VoiceLfoAdditions& lfo, double time, double base_frequency) {
    return base_frequency
        * shifted(parameters.frequency_ratio, plain.frequency_ratio, lfo.of(o, OperatorParameter::FrequencyRatio), time)
        * shifted(parameters.frequency_free, plain.frequency_free, lfo.of(o, OperatorParameter::FrequencyFree), time)
        * shifted(parameters.frequency_fine, plain.frequency_fine, lfo.of(o, OperatorParameter::FrequencyFine), time);
}

// A held note in sustain, and an ended envelope, stay as they are for the whole
// chunk: those take no per-frame evaluation.
void fill_envelope(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeCurveTable& curve,
                   const EnvelopeParameters& parameters, bool key_pressed,
                   const double (&durations)[chunk_frames], double (&values)[chunk_frames]) {
    const bool steady_sustain = envelope.stage == VolumeEnvelopeStage::Sustain && key_pressed;
    if (steady_sustain || envelope.ended()) {
        const double value = steady_sustain ? parameters.decay_volume : 0.0;
        for (std::size_t n = 0; n < chunk_frames; n += 2) {
            _mm_store_pd(&values[n], _mm_set1_pd(value));
        }
        if (steady_sustain) {
            envelope.last_volume = value;
        }
        return;
    }
    for (std::size_t n = 0; n < chunk_frames; ++n) {
        values[n] = get_volume(envelope, curve, parameters, key_pressed, durations[n]);
    }
}

// Phase of frame n is the stored phase plus (n + 1) sample periods of advance.
void fill_phases(double& phase, double frequency, double dt, double (&phases)[chunk_frames]) {
    const __m128d start = _mm_set1_pd(phase);
    const __m128d f = _mm_set1_pd(frequency);
    const __m128d period = _mm_set1_pd(dt);
    __m128d frame_numbers = _mm_setr_pd(1.0, 2.0);
    for (std::size_t n = 0; n < chunk_frames; n += 2) {
        _mm_store_pd(&phases[n], _mm_add_pd(start, _mm_mul_pd(_mm_mul_pd(frame_numbers, f), period)));
        frame_numbers = _mm_add_pd(frame_numbers, _mm_set1_pd(2.0));
    }
    phase = phase + static_cast<double>(chunk_frames) * frequency * dt;
}

// An operator is rendered when its volume is audible; a pure modulator also needs a
// target that is rendered, is a sine and takes modulation. Checked from operator 2
// upwards, so a chain of pure modulators falls silent together.
void decide_generation(VoiceChunk& chunk) {
    bool pure_modulator[operator_count];
    bool silent_input[operator_count];
    for (std::size_t o = 0; o < operator_count; ++o) {
        OperatorChunk& op = chunk.operators[o];
        op.generate = op.volume >= audible_threshold;
        pure_modulator[o] = op.generate && op.additive < audible_threshold;
        silent_input[o] = op.generate && op.modulation_index < audible_threshold;
        op.receives_modulation = false;
    }
    for (std::size_t o = 1; o < operator_count; ++o) {
        OperatorChunk& op = chunk.operators[o];
        const auto t = static_cast<std::size_t>(op.target);
        const OperatorChunk& target = chunk.operators[t];
        if (op.generate && pure_modulator[o] && (!target.generate || target.noise || silent_input[t])) {
            op.generate = false;
        }
    }
    chunk.operators[0].target_listens = false;
    for (std::size_t o = 1; o < operator_count; ++o) {
        OperatorChunk& op = chunk.operators[o];
        OperatorChunk& target = chunk.operators[static_cast<std::size_t>(op.target)];
        op.target_listens = target.generate && !target.noise;
        target.receives_modulation = target.receives_modulation || (op.generate && op.target_listens);
    }
}

} // namespace

ChunkParameters read_chunk_parameters(ProcessingParameters& parameters, const ChunkClock& clock) {
    const double time = clock.start_time;
    ChunkParameters plain{};
    plain.lfos = read_lfo_chunk_settings(parameters.lfos, time, static_cast<double>(chunk_frames) * clock.time_per_sample,
                                         clock.tempo);
    plain.master_volume = parameters.master_volume.get_value(time);
    plain.master_frequency = parameters.master_frequency.get_value(time);
    for (std::size_t o = 0; o < operator_count; ++o) {
        OperatorProcessingParameters& p = parameters.operators[o];
        ChunkParameters::Operator& op = plain.operators[o];
        op.volume = p.volume.get_value(time);
        op.modulation_index = p.modulation_index.get_value(time);
        op.feedback = p.feedback.get_value(time);
        op.panning = p.panning.get_value(time);
        op.gain[0] = p.panning.left_gain();
        op.gain[1] = p.panning.right_gain();
        op.additive = o == 0 ? 1.0 : p.additive.get_value(time);
        op.frequency_ratio = p.frequency_ratio.get_value(time);
        op.frequency_free = p.frequency_free.get_value(time);
        op.frequency_fine = p.frequency_fine.get_value(time);
        op.target = o == 0 ? -1 : p.modulation_target ? p.modulation_target->get_value(time) : 0;
        op.noise = p.wave_type.is_noise();
        op.envelope = {p.attack_duration.seconds(), p.attack_volume.level(), p.decay_duration.seconds(),
                       p.decay_volume.level(), p.release_duration.seconds()};
    }
    return plain;
}

void prepare_voice_chunk(Voice& voice, ProcessingParameters& parameters, const ChunkParameters& plain,
                         const EnvelopeCurveTable& curve, NoiseGenerator& noise, const ChunkClock& clock,
                         VoiceChunk& chunk) {
    const double time = clock.start_time;
    const double dt = clock.time_per_sample;
    const VoiceLfoAdditions lfo(get_lfo_target_values(plain.lfos, parameters.lfos, voice.lfos, time,
                                                      static_cast<double>(chunk_frames) * dt, clock.tempo));

    const double base_frequency = voice.key_frequency_factor *
        shifted(parameters.master_frequency, plain.master_frequency, lfo.of(MasterParameter::Frequency), time);
    double frequencies[operator_count];
    for (std::size_t o = 0; o < operator_count; ++o) {
        read_operator(parameters.operators[o], plain.operators[o], o, lfo, time, chunk.operators[o]);
        frequencies[o] = operator_frequency(parameters.operators[o], plain.operators[o], o, lfo, time, base_frequency);
    }

    double durations[chunk_frames];
    for (double& duration : durations) {
        duration = voice.duration;
        voice.duration += dt;
    }
    for (std::size_t o = 0; o < operator_count; ++o) {
        fill_envelope(voice.operators[o].volume_envelope, curve, plain.operators[o].envelope, voice.key_pressed,
                      durations, chunk.operators[o].envelope);
        fill_phases(voice.operators[o].phase, frequencies[o], dt, chunk.operators[o].phase);
    }

    const double master_volume = shifted(parameters.master_volume, plain.master_volume, lfo.of(MasterParameter::Volume), time);
    decide_generation(chunk);
    if (voice.all_envelopes_ended()) {
        voice.end();
    }
    chunk.voice_gain = master_volume * voice_gain_factor * voice.velocity;

    for (std::size_t o = operator_count; o-- > 0;) {
        OperatorChunk& op = chunk.operators[o];
        if (op.generate && op.noise) {
            for (double& sample : op.noise_samples) {
                sample = noise.next_sample();
            }
        }
    }
}

} // namespace quenmira
