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
        note_started_ = midi_channel_.handle(midi_queue_.pop(), voices_) || note_started_;
    }
    midi_queue_.push(message);
}

void AudioEngine::process(SyncState& sync, float* left, float* right, std::int32_t frames) {
    if (left == nullptr || right == nullptr || frames <= 0) {
        return;
    }
    apply_requested_noise_seed();
    midi_channel_.listen(sync.midi_channel(), voices_);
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
}

// A chunk is rendered when every frame before it has been handed out, so it starts
// at the current stream frame.
void AudioEngine::apply_due_midi() {
    while (midi_queue_.due(stream_frame_)) {
        note_started_ = midi_channel_.handle(midi_queue_.pop(), voices_) || note_started_;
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
