#pragma once
// The scalar half of rendering one voice for one chunk: slot and LFO additions, parameter
// reads, velocity and key scaling, frequencies, envelopes per frame, phases, which
// operators are heard, voice end and noise. The generators (AudioGen) synthesise
// from what it prepares.
#include "engine/audio_gen.hpp"
#include "engine/envelope.hpp"
#include "engine/lfo.hpp"
#include "engine/host_modulation.hpp"
#include "engine/modulation_sources.hpp"
#include "engine/noise_generator.hpp"
#include "engine/operator_scaling.hpp"
#include "engine/voice.hpp"
#include "engine/voice_chunk.hpp"
#include "parameters/processing_parameters.hpp"

namespace quenmira {

struct ChunkClock {
    double start_time;      // seconds: the tick time of every read in the chunk
    double time_per_sample; // seconds
    double tempo;           // beats per minute
};

// The parameters as read without LFO additions. Such a read gives the same value to
// every voice of a chunk, so it is taken once per chunk in which a voice sounds;
// voices read again only what their modulation slots and LFOs shift.
struct ChunkParameters {
    struct Operator {
        double volume;
        double modulation_index;
        double feedback;
        double panning;
        double gain[2];
        double spread[2]; // of the other channel's modulation input taken, left and right
        double additive;
        double frequency_ratio;
        double frequency_free;
        double frequency_fine;
        int target; // zero-based; -1 for operator 1
        bool noise;
        double velocity_sensitivity; // share 0–1
        VelocityCurve velocity_curve;
        KeyScaling key_scaling;
        bool scaled; // velocity or key scaling is on: the volume and stage times differ per voice
    };
    double master_volume;
    double master_frequency;
    double velocity_to_volume; // share 0–1
    double pitch_bend_factor;  // on every voice's base frequency
    Operator operators[operator_count];
    // Stage times with their ranges, before the key's rate scaling.
    EnvelopeParameters envelopes[operator_count];
    bool scaled; // any operator's is
    LfoChunkSettings lfos;
    // The slots that add something (a source and an amount not 0), in slot order.
    struct Slot {
        ModulationSource source;
        LfoTargetParameter target;
        double amount;
        double channel_value; // source × amount, for a source with one value per chunk
        std::uint8_t entry;   // position of its target in slot_targets
        bool first;           // the first slot on that target
    };
    Slot slots[modulation_slot_count];
    std::uint8_t slot_count;
    // The slots' targets in slot order, each once, at 0: where every voice's slot
    // additions go, so a voice does not look its targets up again.
    LfoTargetValues slot_targets;
    // What a host modulates (CLAP), kept apart from the voices so that a voice
    // stays small: on every voice, and per voice by key (a voice's own offset
    // replaces the global one; its own value stands in for the value set). Null,
    // or nothing held: no modulation.
    const HostModulation* host_modulation = nullptr;
    const std::array<HostModulation, voice_count>* voice_host_modulation = nullptr;
};

// `channel` holds the per-channel modulation sources; of them, the pitch bend
// (−1 to 1) also shifts every voice, by the preset's bend range.
ChunkParameters read_chunk_parameters(ProcessingParameters& parameters, const ChunkClock& clock,
                                      const ChannelSources& channel);

// Advances the voice by one chunk and fills `chunk` for `generator`, whose registers
// also take the envelopes' runs of frames. Ends the voice when all its envelopes
// have ended, or after this chunk's fade when all sound off silences it; the chunk
// is still complete and must be rendered.
void prepare_voice_chunk(Voice& voice, ProcessingParameters& parameters, const ChunkParameters& plain,
                         const EnvelopeCurveTable& curve, NoiseGenerator& noise, const ChunkClock& clock,
                         const AudioGen& generator, VoiceChunk& chunk);

} // namespace quenmira
