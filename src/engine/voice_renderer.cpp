#include "engine/voice_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quenmira {

namespace {

constexpr double voice_gain_factor = 0.1;

// Panned to one side, an operator also takes the other side's modulation input.
void set_spread(double panning, double (&spread)[2]) {
    const double side = (panning - 0.5) * 2.0;
    spread[0] = -side > 0.0 ? -side : 0.0;
    spread[1] = side > 0.0 ? side : 0.0;
}

void set_operator(const ChunkParameters::Operator& values, OperatorChunk& op) {
    op.volume = values.volume;
    op.modulation_index = values.modulation_index;
    op.feedback = values.feedback;
    op.gain[0] = values.gain[0];
    op.gain[1] = values.gain[1];
    op.spread[0] = values.spread[0];
    op.spread[1] = values.spread[1];
    op.additive = values.additive;
    op.noise = values.noise;
    op.target = values.target;
}

// The values a voice takes this chunk: the plain ones, read once for the chunk, with
// the voice's slot and LFO additions applied to the parameters they target.
// Each addition is a read of its parameter with that addition, as every read is;
// the other values stay as read. Operator values go straight into the chunk.
struct VoiceValues {
    double master_volume;
    double master_frequency;
    double frequency_ratio[operator_count];
    double frequency_free[operator_count];
    double frequency_fine[operator_count];

    VoiceValues(const ChunkParameters& plain, ProcessingParameters& parameters, const LfoTargetValues& additions,
                double time, VoiceChunk& chunk)
        : master_volume(plain.master_volume),
          master_frequency(plain.master_frequency) {
        for (std::size_t o = 0; o < operator_count; ++o) {
            const ChunkParameters::Operator& op = plain.operators[o];
            set_operator(op, chunk.operators[o]);
            frequency_ratio[o] = op.frequency_ratio;
            frequency_free[o] = op.frequency_free;
            frequency_fine[o] = op.frequency_fine;
        }
        for (std::size_t i = 0; i < additions.size(); ++i) {
            const LfoTargetParameter& target = additions[i].target;
            const std::optional<double> addition = additions[i].value;
            if (target.kind() == LfoTargetParameter::Kind::Master) {
                if (target.master_parameter() == MasterParameter::Volume) {
                    master_volume = parameters.master_volume.get_value_with_lfo_addition(time, addition);
                } else {
                    master_frequency = parameters.master_frequency.get_value_with_lfo_addition(time, addition);
                }
            } else if (target.kind() == LfoTargetParameter::Kind::Operator) {
                const std::size_t o = target.index();
                shift(parameters.operators[o], o, target.operator_parameter(), addition, time, chunk.operators[o]);
            }
        }
    }

private:
    void shift(OperatorProcessingParameters& parameters, std::size_t o, OperatorParameter parameter,
               const std::optional<double>& addition, double time, OperatorChunk& op) {
        switch (parameter) {
        case OperatorParameter::Volume:
            op.volume = parameters.volume.get_value_with_lfo_addition(time, addition);
            break;
        case OperatorParameter::Panning:
            set_spread(parameters.panning.get_value_with_lfo_addition(time, addition), op.spread);
            op.gain[0] = parameters.panning.left_gain();
            op.gain[1] = parameters.panning.right_gain();
            break;
        case OperatorParameter::Additive:
            // Operator 1 sends everything to the output whatever an LFO says.
            if (o != 0) {
                op.additive = parameters.additive.get_value_with_lfo_addition(time, addition);
            }
            break;
        case OperatorParameter::ModulationIndex:
            op.modulation_index = parameters.modulation_index.get_value_with_lfo_addition(time, addition);
            break;
        case OperatorParameter::Feedback:
            op.feedback = parameters.feedback.get_value_with_lfo_addition(time, addition);
            break;
        case OperatorParameter::FrequencyRatio:
            frequency_ratio[o] = parameters.frequency_ratio.get_value_with_lfo_addition(time, addition);
            break;
        case OperatorParameter::FrequencyFree:
            frequency_free[o] = parameters.frequency_free.get_value_with_lfo_addition(time, addition);
            break;
        case OperatorParameter::FrequencyFine:
            frequency_fine[o] = parameters.frequency_fine.get_value_with_lfo_addition(time, addition);
            break;
        }
    }
};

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

// Velocity and key scaling, on top of the LFOs: each operator's volume for the chunk
// is its volume × its velocity factor × its key level factor, so that an operator
// the touch or the key silences counts as quiet in the tests that follow; and its
// stage times take the key's rate factor. An operator with both at their defaults
// would only be multiplied by 1 and keeps its values.
void scale_by_touch_and_key(Voice& voice, const ChunkParameters& plain, VoiceChunk& chunk,
                            EnvelopeParameters (&envelopes)[operator_count]) {
    for (std::size_t o = 0; o < operator_count; ++o) {
        envelopes[o] = plain.envelopes[o];
        const ChunkParameters::Operator& settings = plain.operators[o];
        if (!settings.scaled) {
            continue;
        }
        KeyScalingFactors& key = voice.key_scaling[o];
        key.follow(voice.key, settings.key_scaling);
        OperatorChunk& op = chunk.operators[o];
        op.volume = op.volume * velocity_factor(voice.velocity, settings.velocity_sensitivity, settings.velocity_curve) *
                    key.level();
        const double stage_time = key.stage_time();
        envelopes[o].attack_duration *= stage_time;
        envelopes[o].decay_duration *= stage_time;
        envelopes[o].release_duration *= stage_time;
    }
}

namespace {

// A note's own pan (0 left, 1 right) as a balance: the far side keeps its level.
void pan_voice(double pan, VoiceChunk& chunk) {
    const double left = std::min(1.0, 2.0 * (1.0 - pan));
    const double right = std::min(1.0, 2.0 * pan);
    for (OperatorChunk& op : chunk.operators) {
        op.gain[0] *= left;
        op.gain[1] *= right;
    }
}

} // namespace

// The voice's slot additions, in slot order: the start of its list, which the LFOs
// then read and add to.
LfoTargetValues slot_additions(const ChunkParameters& plain, const Voice& voice) {
    LfoTargetValues additions = plain.slot_targets;
    for (std::size_t i = 0; i < plain.slot_count; ++i) {
        const ChunkParameters::Slot& slot = plain.slots[i];
        additions.set_or_add(slot.entry, slot.first,
                             is_channel_source(slot.source) && !voice_overrides(slot.source, voice)
                                 ? slot.channel_value
                                 : voice_source_value(slot.source, voice) * slot.amount);
    }
    return additions;
}

// Slots with no source or no amount add nothing and are left out, so a preset
// without slots reads as it did before them.
void read_slots(ProcessingParameters& parameters, const ChannelSources& channel, ChunkParameters& plain) {
    plain.slot_count = 0;
    plain.slot_targets = {};
    for (ModulationSlotProcessingParameters& p : parameters.slots) {
        const ModulationSource source = p.source.value();
        const double amount = p.amount.value();
        if (source == ModulationSource::Off || amount == 0.0) {
            continue;
        }
        ChunkParameters::Slot& slot = plain.slots[plain.slot_count++];
        const LfoTargetParameter target = p.target.value();
        const std::size_t targets_before = plain.slot_targets.size();
        const auto entry = static_cast<std::uint8_t>(plain.slot_targets.entry_of(target));
        slot = {source, target, amount, channel_source_value(source, channel) * amount, entry,
                plain.slot_targets.size() > targets_before};
        // An LFO parameter shifted per voice is read per voice.
        plain.lfos.mark_shifted(slot.target);
    }
}

// All sound off: the voice's last chunk falls linearly to 0 at its last frame, as a
// release of one chunk would, so the cut does not click.
void fade_out(VoiceChunk& chunk) {
    for (OperatorChunk& op : chunk.operators) {
        if (!op.generate) {
            continue; // only rendered operators have envelope values
        }
        for (std::size_t n = 0; n < chunk_frames; ++n) {
            op.envelope[n] *= static_cast<double>(chunk_frames - 1 - n) / static_cast<double>(chunk_frames);
        }
    }
}

} // namespace

ChunkParameters read_chunk_parameters(ProcessingParameters& parameters, const ChunkClock& clock,
                                      const ChannelSources& channel) {
    const double time = clock.start_time;
    const double pitch_bend = channel.pitch_bend;
    ChunkParameters plain{};
    plain.lfos = read_lfo_chunk_settings(parameters.lfos, time,
                                         static_cast<double>(chunk_frames) * clock.time_per_sample, clock.tempo);
    read_slots(parameters, channel, plain);
    plain.master_volume = parameters.master_volume.get_value(time);
    plain.master_frequency = parameters.master_frequency.get_value(time);
    plain.velocity_to_volume = parameters.velocity_to_volume.value();
    // The centred wheel, where it mostly stands, is 2^0 = 1 without the power.
    plain.pitch_bend_factor = pitch_bend == 0.0 ? 1.0 : std::exp2(pitch_bend * parameters.bend_range.value() / 12.0);
    for (std::size_t o = 0; o < operator_count; ++o) {
        OperatorProcessingParameters& p = parameters.operators[o];
        ChunkParameters::Operator& op = plain.operators[o];
        op.volume = p.volume.get_value(time);
        op.modulation_index = p.modulation_index.get_value(time);
        op.feedback = p.feedback.get_value(time);
        op.panning = p.panning.get_value(time);
        op.gain[0] = p.panning.left_gain();
        op.gain[1] = p.panning.right_gain();
        set_spread(op.panning, op.spread);
        op.additive = o == 0 ? 1.0 : p.additive.get_value(time);
        op.frequency_ratio = p.frequency_ratio.get_value(time);
        op.frequency_free = p.frequency_free.get_value(time);
        op.frequency_fine = p.frequency_fine.get_value(time);
        op.target = o == 0 ? -1 : p.modulation_target ? p.modulation_target->get_value(time) : 0;
        op.noise = p.wave_type.is_noise();
        plain.envelopes[o] = {p.attack_duration.seconds() * p.attack_range.value(), p.attack_volume.level(),
                              p.decay_duration.seconds() * p.decay_range.value(), p.decay_volume.level(),
                              p.release_duration.seconds() * p.release_range.value()};
        op.velocity_sensitivity = p.velocity_sensitivity.value();
        op.velocity_curve = p.velocity_curve.value();
        op.key_scaling = {static_cast<int>(p.break_key.value()), p.level_scaling_low.value(),
                          p.level_scaling_high.value(), p.rate_scaling.value()};
        op.scaled = op.velocity_sensitivity != 0.0 || op.key_scaling.low_db_per_octave != 0.0 ||
                    op.key_scaling.high_db_per_octave != 0.0 || op.key_scaling.rate != 0.0;
        plain.scaled = plain.scaled || op.scaled;
    }
    return plain;
}

void prepare_voice_chunk(Voice& voice, ProcessingParameters& parameters, const ChunkParameters& plain,
                         const EnvelopeCurveTable& curve, NoiseGenerator& noise, const ChunkClock& clock,
                         const AudioGen& generator, VoiceChunk& chunk) {
    const double time = clock.start_time;
    const double dt = clock.time_per_sample;
    const double chunk_duration = static_cast<double>(chunk_frames) * dt;
    LfoTargetValues additions = plain.slot_count == 0 ? LfoTargetValues{} : slot_additions(plain, voice);
    // A host's modulation goes in before the LFOs run, as the slots' does: on an
    // LFO's own settings it shifts what that LFO does.
    if (plain.host_modulation != nullptr) {
        const HostModulation& own = (*plain.voice_host_modulation)[voice.key];
        if ((plain.host_modulation->offset_held | own.held()) != 0)
            add_host_modulation(*plain.host_modulation, own, parameters, additions);
    }
    add_lfo_target_values(plain.lfos, parameters.lfos, voice.lfos, time, chunk_duration, clock.tempo, additions);
    const VoiceValues values(plain, parameters, additions, time, chunk);
    EnvelopeParameters scaled_envelopes[operator_count];
    if (plain.scaled) {
        scale_by_touch_and_key(voice, plain, chunk, scaled_envelopes);
    }
    const EnvelopeParameters* envelopes = plain.scaled ? scaled_envelopes : plain.envelopes;

    double base_frequency = voice.key_frequency_factor * values.master_frequency * plain.pitch_bend_factor;
    const bool expressed = voice.expressions.any();
    if (expressed && voice.expressions.tuning != 0.0) {
        base_frequency *= std::exp2(voice.expressions.tuning / 12.0);
    }
    if (expressed && voice.expressions.pan != 0.5) {
        pan_voice(voice.expressions.pan, chunk);
    }
    double frequencies[operator_count];
    for (std::size_t o = 0; o < operator_count; ++o) {
        frequencies[o] =
            base_frequency * values.frequency_ratio[o] * values.frequency_free[o] * values.frequency_fine[o];
    }

    double durations[chunk_frames];
    for (double& duration : durations) {
        duration = voice.duration;
        voice.duration += dt;
    }
    // Only what is rendered needs an envelope value per frame; the other envelopes
    // just move on.
    decide_generation(chunk);
    for (std::size_t o = 0; o < operator_count; ++o) {
        OperatorChunk& op = chunk.operators[o];
        evaluate_envelope(voice.operators[o].volume_envelope, curve, envelopes[o], voice.key_pressed,
                          durations, op.generate ? op.envelope : nullptr, &generator);
        double& phase = voice.operators[o].phase;
        op.phase = phase;
        op.frequency = frequencies[o];
        phase = phase + static_cast<double>(chunk_frames) * frequencies[o] * dt;
    }

    const double master_volume = values.master_volume;
    if (voice.all_envelopes_ended()) {
        voice.end();
    }
    // With velocity to volume at 1 the loudness follows the velocity in proportion.
    const double touch = plain.velocity_to_volume;
    chunk.voice_gain = master_volume * voice_gain_factor * ((1.0 - touch) + touch * voice.velocity);
    if (expressed) {
        chunk.voice_gain *= voice.expressions.volume;
    }
    chunk.time_per_sample = dt;

    for (std::size_t o = operator_count; o-- > 0;) {
        OperatorChunk& op = chunk.operators[o];
        if (op.generate && op.noise) {
            for (double& sample : op.noise_samples) {
                sample = noise.next_sample();
            }
        }
    }

    if (voice.silencing) {
        fade_out(chunk);
        voice.end_silenced();
    }
}

} // namespace quenmira
