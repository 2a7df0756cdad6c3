#include "engine/voice_renderer.hpp"

namespace quenmira {

namespace {

constexpr double voice_gain_factor = 0.1;

EnvelopeParameters envelope_parameters(const OperatorProcessingParameters& op) {
    return {op.attack_duration.seconds(), op.attack_volume.level(), op.decay_duration.seconds(),
            op.decay_volume.level(), op.release_duration.seconds()};
}

// A held note in sustain, and an ended envelope, stay as they are for the whole
// chunk: those take no per-frame evaluation.
void fill_envelope(VoiceOperatorVolumeEnvelope& envelope, const EnvelopeCurveTable& curve,
                   const EnvelopeParameters& parameters, bool key_pressed,
                   const double (&durations)[chunk_frames], double (&values)[chunk_frames]) {
    const bool steady_sustain = envelope.stage == VolumeEnvelopeStage::Sustain && key_pressed;
    if (steady_sustain || envelope.ended()) {
        const double value = steady_sustain ? parameters.decay_volume : 0.0;
        for (double& v : values) {
            v = value;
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

void read_operator(OperatorProcessingParameters& parameters, std::size_t o, double base_frequency,
                   const LfoTargetValues& lfo, double time, OperatorChunk& op, double& frequency) {
    op.volume = parameters.volume.get_value_with_lfo_addition(time, lfo.of_operator(o, OperatorParameter::Volume));
    op.modulation_index = parameters.modulation_index.get_value_with_lfo_addition(
        time, lfo.of_operator(o, OperatorParameter::ModulationIndex));
    op.feedback = parameters.feedback.get_value_with_lfo_addition(time, lfo.of_operator(o, OperatorParameter::Feedback));
    const double panning =
        parameters.panning.get_value_with_lfo_addition(time, lfo.of_operator(o, OperatorParameter::Panning));
    op.gain[0] = parameters.panning.left_gain();
    op.gain[1] = parameters.panning.right_gain();
    // Panned to one side, an operator also takes the other side's modulation input.
    const double side = (panning - 0.5) * 2.0;
    op.spread[0] = -side > 0.0 ? -side : 0.0;
    op.spread[1] = side > 0.0 ? side : 0.0;
    op.additive = o == 0 ? 1.0
                         : parameters.additive.get_value_with_lfo_addition(
                               time, lfo.of_operator(o, OperatorParameter::Additive));
    op.noise = parameters.wave_type.is_noise();
    frequency = base_frequency
        * parameters.frequency_ratio.get_value_with_lfo_addition(time, lfo.of_operator(o, OperatorParameter::FrequencyRatio))
        * parameters.frequency_free.get_value_with_lfo_addition(time, lfo.of_operator(o, OperatorParameter::FrequencyFree))
        * parameters.frequency_fine.get_value_with_lfo_addition(time, lfo.of_operator(o, OperatorParameter::FrequencyFine));
    if (o == 0) {
        op.target = -1;
    } else if (parameters.modulation_target) {
        op.target = parameters.modulation_target->get_value(time);
    } else {
        op.target = 0;
    }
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
    }
    for (std::size_t o = 1; o < operator_count; ++o) {
        OperatorChunk& op = chunk.operators[o];
        const auto t = static_cast<std::size_t>(op.target);
        const OperatorChunk& target = chunk.operators[t];
        if (op.generate && pure_modulator[o] && (!target.generate || target.noise || silent_input[t])) {
            op.generate = false;
        }
    }
    for (std::size_t o = 1; o < operator_count; ++o) {
        OperatorChunk& op = chunk.operators[o];
        const OperatorChunk& target = chunk.operators[static_cast<std::size_t>(op.target)];
        op.target_listens = target.generate && !target.noise;
    }
    chunk.operators[0].target_listens = false;
}

} // namespace

void prepare_voice_chunk(Voice& voice, ProcessingParameters& parameters, const EnvelopeCurveTable& curve,
                         NoiseGenerator& noise, const ChunkClock& clock, VoiceChunk& chunk) {
    const double time = clock.start_time;
    const double dt = clock.time_per_sample;
    const LfoTargetValues lfo = get_lfo_target_values(parameters.lfos, voice.lfos, time,
                                                      static_cast<double>(chunk_frames) * dt, clock.tempo);

    const double base_frequency = voice.key_frequency_factor
        * parameters.master_frequency.get_value_with_lfo_addition(time, lfo.master(MasterParameter::Frequency));
    double frequencies[operator_count];
    for (std::size_t o = 0; o < operator_count; ++o) {
        read_operator(parameters.operators[o], o, base_frequency, lfo, time, chunk.operators[o], frequencies[o]);
    }

    double durations[chunk_frames];
    for (double& duration : durations) {
        duration = voice.duration;
        voice.duration += dt;
    }
    for (std::size_t o = 0; o < operator_count; ++o) {
        fill_envelope(voice.operators[o].volume_envelope, curve, envelope_parameters(parameters.operators[o]),
                      voice.key_pressed, durations, chunk.operators[o].envelope);
    }

    for (std::size_t o = 0; o < operator_count; ++o) {
        double& phase = voice.operators[o].phase;
        for (std::size_t n = 0; n < chunk_frames; ++n) {
            chunk.operators[o].phase[n] = phase + static_cast<double>(n + 1) * frequencies[o] * dt;
        }
        phase += static_cast<double>(chunk_frames) * frequencies[o] * dt;
    }

    const double master_volume =
        parameters.master_volume.get_value_with_lfo_addition(time, lfo.master(MasterParameter::Volume));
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
