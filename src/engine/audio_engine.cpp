#include "engine/audio_engine.hpp"

#include "engine/audio_gen_selection.hpp"
#include "engine/voice_renderer.hpp"
#include "host_services/host_services.hpp"
#include "preset_bank/sync_state.hpp"

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace quenmira {

namespace {

// The output limit, upper bound first. A NaN (say from a NaN volume a host sent)
// would pass both comparisons as a full-scale +5.0 burst; it is written as silence.
double limited_output(double sample) {
    if (std::isnan(sample)) {
        return 0.0;
    }
    sample = sample < AudioEngine::output_limit ? sample : AudioEngine::output_limit;
    return sample > -AudioEngine::output_limit ? sample : -AudioEngine::output_limit;
}

} // namespace

std::string sample_rate_refusal(double asked, double playing) {
    char message[160];
    std::snprintf(message, sizeof message,
                  "ignored sample rate %.7g Hz (accepted: %.10g to %.10g Hz), playing at %.10g Hz", asked,
                  AudioEngine::min_sample_rate, AudioEngine::max_sample_rate, playing);
    return message;
}

AudioEngine::AudioEngine(std::uint64_t noise_seed) : AudioEngine(noise_seed, process_audio_gen_selection().kind) {}

AudioEngine::AudioEngine(std::uint64_t noise_seed, AudioGenKind generator)
    : AudioEngine(noise_seed, audio_gen(generator)) {}

AudioEngine::AudioEngine(std::uint64_t noise_seed, const AudioGen& generator)
    : noise_seed_(noise_seed),
      noise_(NoiseGenerator::from_seed(noise_seed)),
      envelope_curve_(make_envelope_curve_table()),
      voices_(make_voices()),
      generator_(&generator) {
    midi_channel_.seed_note_random(noise_seed);
}

bool AudioEngine::set_sample_rate(double rate) {
    if (!(rate >= min_sample_rate && rate <= max_sample_rate)) {
        return false;
    }
    sample_rate_ = rate;
    time_per_sample_ = 1.0 / rate;
    return true;
}

void AudioEngine::reset() {
    time_ = 0.0;
    noise_ = NoiseGenerator::from_seed(noise_seed_);
    // Voice by voice and the queue in place: a host's thread may have little stack.
    for (std::size_t key = 0; key < voices_.size(); ++key) {
        voices_[key] = Voice(static_cast<std::uint8_t>(key));
    }
    midi_queue_.clear();
    tuning_changes_.clear();
    host_modulation_.clear();
    for (HostModulation& voice : voice_host_modulation_) {
        voice.clear();
    }
    host_modulation_held_ = false;
    host_modulated_lfos_ = 0;
    midi_channel_ = MidiChannel{};
    midi_channel_.seed_note_random(noise_seed_);
    voice_sounding_ = false;
    note_started_ = false;
    stream_frame_ = 0;
    next_rendered_ = chunk_frames; // the rest of the last chunk is dropped
}

void AudioEngine::set_noise_seed(std::uint64_t seed) {
    requested_noise_seed_.store(seed, std::memory_order_relaxed);
    noise_seed_requested_.store(true, std::memory_order_release);
}

void AudioEngine::apply_requested_noise_seed() {
    if (noise_seed_requested_.exchange(false, std::memory_order_acquire)) {
        noise_seed_ = requested_noise_seed_.load(std::memory_order_relaxed);
        noise_ = NoiseGenerator::from_seed(noise_seed_); // a later reset starts from it too
        midi_channel_.seed_note_random(noise_seed_);
    }
}

void AudioEngine::receive_midi(const MidiMessage& message) {
    // Rather than lose a message, a full queue hands its oldest over at once.
    if (midi_queue_.full()) {
        dispatch(midi_queue_.pop());
    }
    midi_queue_.push(message);
}

void AudioEngine::receive_system_exclusive(std::int32_t frame, std::span<const std::uint8_t> bytes) {
    // Each waiting change has its marker in the MIDI queue: handing markers over
    // early frees the oldest slot, as a full MIDI queue does.
    while (tuning_changes_.full() && !midi_queue_.empty()) {
        dispatch(midi_queue_.pop());
    }
    TuningChange& change = tuning_changes_.back();
    const TuningMessageRead read = read_tuning_message(bytes, change);
    if (read.outcome == TuningMessageOutcome::Refused || read.checksum_wrong) {
        message_note_ = read;
        message_note_name_ = change.name;
        message_note_pending_ = true;
    }
    if (read.outcome != TuningMessageOutcome::Tuning) {
        return;
    }
    tuning_changes_.push();
    receive_midi({frame, tuning_change_marker, 0, 0});
}

void AudioEngine::dispatch(const MidiMessage& message) {
    if (message.status == tuning_change_marker) {
        if (!tuning_changes_.empty()) {
            apply_tuning_change(tuning_changes_.front());
            tuning_changes_.pop();
        }
        return;
    }
    if (message.status == note_choke_marker) {
        midi_channel_.choke(message.data1, message.data2, voices_);
        return;
    }
    if (message.status == modulation_marker || message.status == note_value_marker) {
        apply_modulation(message);
        return;
    }
    if (message.status == note_expression_marker) {
        apply_note_expression(message);
        return;
    }
    const bool started = midi_channel_.handle(message, voices_, tuning_.table);
    if (started && message.data1 < voice_host_modulation_.size()) {
        voice_host_modulation_[message.data1].clear(); // a new note starts unmodulated
    }
    note_started_ = started || note_started_;
}

// A value is always a note's own: the value of every voice is the parameter's.
void AudioEngine::apply_modulation(const MidiMessage& message) {
    const std::size_t target = message.data2;
    const bool value = message.status == note_value_marker;
    if (target >= modulation_target_count || !std::isfinite(message.value)) {
        return;
    }
    HostModulation* modulation = message.data1 < voices_.size()          ? &voice_host_modulation_[message.data1]
                                 : message.data1 == any_key && !value ? &host_modulation_
                                                                      : nullptr;
    if (modulation == nullptr) {
        return;
    }
    if (value) {
        modulation->assign_value(target, message.value);
    } else {
        modulation->assign_offset(target, message.value);
    }
    host_modulation_held_ = true;
    if (const LfoTargetParameter parameter = lfo_target_list[target].target;
        parameter.kind() == LfoTargetParameter::Kind::Lfo) {
        host_modulated_lfos_ = static_cast<std::uint8_t>(host_modulated_lfos_ | 1u << parameter.index());
    }
}

// Values outside an expression's range are the host's fault and are clamped into it.
void AudioEngine::apply_note_expression(const MidiMessage& message) {
    if (message.data1 >= voices_.size() || !std::isfinite(message.value)) {
        return;
    }
    Voice& voice = voices_[message.data1];
    const double value = message.value;
    switch (static_cast<NoteExpression>(message.data2)) {
    case NoteExpression::Volume: voice.expressions.volume = std::clamp(value, 0.0, 4.0); break;
    case NoteExpression::Pan: voice.expressions.pan = std::clamp(value, 0.0, 1.0); break;
    case NoteExpression::Tuning: voice.expressions.tuning = std::clamp(value, -120.0, 120.0); break;
    case NoteExpression::Expression: voice.expressions.expression = std::clamp(value, 0.0, 1.0); break;
    case NoteExpression::Brightness: voice.expressions.brightness = std::clamp(value, 0.0, 1.0); break;
    case NoteExpression::Pressure: voice.key_pressure = std::clamp(value, 0.0, 1.0); break;
    case NoteExpression::Vibrato: break; // no vibrato of its own: the LFOs are the instrument's
    }
}

// A change for channels this instance does not hear passes it by. A real-time
// change retunes the notes sounding on its keys too; a key retuned to no pitch
// (beyond what a double holds) is left unmapped for new notes only.
void AudioEngine::apply_tuning_change(const TuningChange& change) {
    const MidiChannelSetting listened = midi_channel_.listened();
    const bool heard = listened.is_omni() ? change.channels != 0 : ((change.channels >> (listened.number() - 1)) & 1) != 0;
    if (!heard) {
        return;
    }
    for (std::size_t key = 0; key < key_count; ++key) {
        const double pitch = change.pitches[key];
        if (std::isnan(pitch)) {
            continue;
        }
        tuning_.table.set_frequency(key, pitch_frequency(pitch));
        if (change.real_time && tuning_.table.mapped(key)) {
            voices_[key].key_frequency_factor = tuning_.table.factor(key);
        }
    }
    if (change.name[0] != '\0') {
        tuning_.name = change.name;
    }
    tuning_.retuned = true;
    tuning_retuned_ = true;
}

// Before a block a tuning newly set replaces the table; after it, the table MIDI
// retuned goes back for saves, with any note about a message.
void AudioEngine::exchange_tuning(SyncState& sync, bool before_block) {
    if (before_block) {
        sync.tuning.take(tuning_);
        return;
    }
    if (tuning_retuned_) {
        sync.tuning.publish(tuning_);
        tuning_retuned_ = false;
    }
    if (message_note_pending_) {
        sync.tuning.note_message(message_note_, message_note_name_);
        message_note_pending_ = false;
    }
}

void AudioEngine::process(SyncState& sync, float* left, float* right, std::int32_t frames) {
    if (left == nullptr || right == nullptr || frames <= 0) {
        return;
    }
    apply_requested_noise_seed();
    midi_channel_.listen(sync.midi_channel(), voices_);
    exchange_tuning(sync, true);
    midi_queue_.place(stream_frame_, frames);
    auto remaining = static_cast<std::size_t>(frames);
    while (remaining > 0) {
        if (next_rendered_ == chunk_frames) {
            render_chunk(sync);
            next_rendered_ = 0;
        }
        const std::size_t count = std::min(remaining, chunk_frames - next_rendered_);
        std::copy_n(&rendered_[0][next_rendered_], count, left);
        std::copy_n(&rendered_[1][next_rendered_], count, right);
        left += count;
        right += count;
        next_rendered_ += count;
        remaining -= count;
        stream_frame_ += static_cast<std::int64_t>(count);
    }
    exchange_tuning(sync, false);
}

// A chunk is rendered when every frame before it has been handed out, so it starts
// at the current stream frame.
void AudioEngine::apply_due_midi() {
    while (midi_queue_.due(stream_frame_)) {
        dispatch(midi_queue_.pop());
    }
}

void AudioEngine::apply_parameter_changes(SyncState& sync) {
    if (!sync.bank.get_changed_parameters_from_processing(changes_)) {
        return;
    }
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        if (const auto& value = changes_[i]) {
            processing_parameters_.set_from_sync(i, *value);
        }
    }
}

bool AudioEngine::render_voices(const ChunkClock& clock) {
    bool parameters_read = false;
    bool sounding = false;
    for (Voice& voice : voices_) {
        if (!voice.active) {
            continue;
        }
        // Reads advance the glides, so they are taken only in chunks a voice sounds in.
        if (!parameters_read) {
            chunk_parameters_ = read_chunk_parameters(processing_parameters_, clock, midi_channel_.sources());
            if (host_modulation_held_) {
                chunk_parameters_.host_modulation = &host_modulation_;
                chunk_parameters_.voice_host_modulation = &voice_host_modulation_;
                chunk_parameters_.lfos.shifted_lfos |= host_modulated_lfos_;
            }
            parameters_read = true;
        }
        prepare_voice_chunk(voice, processing_parameters_, chunk_parameters_, envelope_curve_, noise_, clock,
                            *generator_, voice_chunk_);
        generator_->render_voice(voice_chunk_, mix_);
        sounding = sounding || voice.active; // a voice that ended here sounds no more
    }
    return sounding;
}

void AudioEngine::render_chunk(SyncState& sync) {
    // Glides smooth a change under a sounding voice. With none sounding into this
    // chunk (before its MIDI starts one) there is nothing to smooth: values take
    // effect at once, so a note starts on the values set, however recently.
    const bool voice_was_sounding = voice_sounding_;
    apply_due_midi();
    apply_parameter_changes(sync);
    if (!voice_was_sounding) {
        processing_parameters_.settle_glides();
    }
    const ChunkClock clock{time_, time_per_sample_, sync.host().tempo()};
    time_ = clock.start_time + static_cast<double>(chunk_frames) * time_per_sample_;

    mix_ = StereoChunk{};
    // With no voice left sounding and no note started, every voice is silent.
    voice_sounding_ = (voice_was_sounding || note_started_) && render_voices(clock);
    note_started_ = false;

    for (std::size_t n = 0; n < chunk_frames; ++n) {
        for (std::size_t c = 0; c < 2; ++c) {
            rendered_[c][n] = static_cast<float>(limited_output(mix_.frames[n][c]));
        }
    }
}

} // namespace quenmira
