#pragma once
// The sound engine the plug-in object drives from the host's audio thread: MIDI
// events, the sample rate and block rendering. Blocks are rendered in chunks of 16
// frames into the engine's own buffer and handed out from there, so every sample of
// every block is written whatever the block length, and the output does not depend
// on how the host cuts it into blocks. Nothing here allocates, locks or throws.
#include "engine/audio_gen.hpp"
#include "engine/envelope.hpp"
#include "engine/midi_channel.hpp"
#include "engine/midi_message.hpp"
#include "engine/midi_queue.hpp"
#include "engine/host_modulation.hpp"
#include "engine/noise_generator.hpp"
#include "engine/tuning_change_queue.hpp"
#include "engine/voice.hpp"
#include "engine/voice_chunk.hpp"
#include "engine/voice_renderer.hpp"
#include "parameters/processing_parameters.hpp"
#include "preset_bank/preset_bank.hpp"
#include "tuning/tuning_exchange.hpp"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace quenmira {

struct SyncState;

// The log line of a refused sample rate: what was asked, what is accepted and the
// rate that plays.
std::string sample_rate_refusal(double asked, double playing);

class AudioEngine {
public:
    static constexpr double default_sample_rate = 44100.0;
    // The rates a host may set. Anything outside is a host's fault (an integer
    // 44100 read as a float is 6.18e-41 Hz) that would push time and phases so far
    // that later periods no longer change them, for good.
    static constexpr double min_sample_rate = 1000.0;
    static constexpr double max_sample_rate = 1536000.0;
    static constexpr double output_limit = 5.0;

    // The generator of this process's selection (processor and QUENMIRA_GENERATOR).
    explicit AudioEngine(std::uint64_t noise_seed);
    // Tests and benchmarks choose it; a kind the processor cannot run gives the
    // detected kind (see generator()).
    AudioEngine(std::uint64_t noise_seed, AudioGenKind generator);
    AudioEngine(std::uint64_t noise_seed, const AudioGen& generator);

    // effSetSampleRate. False, keeping the current rate, for NaN and for rates
    // outside min_sample_rate..max_sample_rate.
    bool set_sample_rate(double rate);

    // Restarts the noise generator, and the notes' random values, from `seed` at the
    // start of the next process() call, as a fresh engine built with that seed would
    // start them: set before rendering begins, the same seed gives the same noise in
    // every noise operator of every voice and the same random value to every note. Callable from any thread (a host's user-interface thread
    // while the audio thread renders); lock-free.
    void set_noise_seed(std::uint64_t seed);

    // Queues one message for the next process() call (audio thread, before it).
    // It acts at the first chunk boundary of the output stream at or after its frame
    // in that call's block, so within 15 frames of it, whatever the block size. When
    // MidiQueue::capacity messages are already waiting, the oldest acts at once,
    // early rather than lost.
    void receive_midi(const MidiMessage& message);
    // Queues a system exclusive message (F0 ... F7) the same way, read in place:
    // a MIDI Tuning Standard message retunes keys where it stands in the stream;
    // anything else is ignored. A refused tuning message, or a bulk dump taken
    // despite its checksum, is noted in the shared state at the next process().
    void receive_system_exclusive(std::int32_t frame, std::span<const std::uint8_t> bytes);

    // A fresh start of the audio path, as a host asks for by deactivating and
    // activating (LV2) or suspending and resuming (VST 2.4): voices silent, MIDI
    // channel and queue, noise, time and stream position as a new engine has them.
    // Parameters, the tuning and the sample rate stay. Not while process() runs.
    void reset();

    // processReplacing: writes `frames` samples to each channel. Parameter changes
    // are taken from the bank and the tempo from the host once per rendered chunk,
    // the MIDI channel heard and a tuning newly set from the shared state once per
    // call, where the key table MIDI retuned goes back for saves.
    void process(SyncState& sync, float* left, float* right, std::int32_t frames);

    double time() const { return time_; } // seconds rendered, advanced per chunk
    double sample_rate() const { return sample_rate_; }
    double time_per_sample() const { return time_per_sample_; }
    std::uint64_t noise_state() const { return noise_.state(); }
    const Voices& voices() const { return voices_; }
    const KeyTable& key_table() const { return tuning_.table; }
    const ProcessingParameters& processing_parameters() const { return processing_parameters_; }
    AudioGenKind generator() const { return generator_->kind(); }

private:
    void apply_requested_noise_seed();
    void render_chunk(SyncState& sync);
    // Renders the active voices into mix_; true when one still sounds.
    bool render_voices(const ChunkClock& clock);
    void apply_due_midi();
    void dispatch(const MidiMessage& message);
    void apply_tuning_change(const TuningChange& change);
    void apply_modulation(const MidiMessage& message);
    void apply_note_expression(const MidiMessage& message);
    void exchange_tuning(SyncState& sync, bool before_block);
    void apply_parameter_changes(SyncState& sync);

    double time_ = 0.0;
    double sample_rate_ = default_sample_rate;
    double time_per_sample_ = 1.0 / default_sample_rate;
    std::uint64_t noise_seed_;
    NoiseGenerator noise_;
    // A seed asked for by set_noise_seed: the seed is stored before the flag is raised.
    std::atomic<std::uint64_t> requested_noise_seed_{0};
    std::atomic<bool> noise_seed_requested_{false};
    EnvelopeCurveTable envelope_curve_;
    Voices voices_;
    ProcessingParameters processing_parameters_;
    const AudioGen* generator_;

    MidiQueue midi_queue_;
    MidiChannel midi_channel_;
    TuningChangeQueue tuning_changes_;
    PlayedTuning tuning_;
    bool tuning_retuned_ = false; // since it was last handed back
    bool message_note_pending_ = false;
    TuningMessageRead message_note_;
    std::array<char, 17> message_note_name_{};
    std::int64_t stream_frame_ = 0; // frames handed out since creation
    bool voice_sounding_ = false;   // a voice was still active after the last chunk
    bool note_started_ = false;     // a note-on started a voice since the last chunk

    // A host's modulation of every voice and of each voice's note; once any came,
    // the voices look at them, and the LFOs among its targets are read per voice.
    HostModulation host_modulation_{};
    std::array<HostModulation, voice_count> voice_host_modulation_{};
    bool host_modulation_held_ = false;
    std::uint8_t host_modulated_lfos_ = 0; // bit j: LFO j's settings had some since the reset
    ParameterChanges changes_{};
    ChunkParameters chunk_parameters_{};
    VoiceChunk voice_chunk_{};
    StereoChunk mix_{};
    float rendered_[2][chunk_frames]{};        // the last chunk, left and right
    std::size_t next_rendered_ = chunk_frames; // first frame not yet handed out
};

} // namespace quenmira
