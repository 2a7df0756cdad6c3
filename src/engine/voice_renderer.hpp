#pragma once
// The scalar half of rendering one voice for one chunk: LFO additions, parameter
// reads, frequencies, envelopes per frame, phases, which operators are heard, voice
// end and noise. The generators (AudioGen) synthesise from what it prepares.
#include "engine/envelope.hpp"
#include "engine/noise_generator.hpp"
#include "engine/voice.hpp"
#include "engine/voice_chunk.hpp"
#include "parameters/processing_parameters.hpp"

namespace quenmira {

struct ChunkClock {
    double start_time;       // seconds: the tick time of every read in the chunk
    double time_per_sample;  // seconds
    double tempo;            // beats per minute
};

// Advances the voice by one chunk and fills `chunk`. Ends the voice when all its
// envelopes have ended; the chunk is still complete and must be rendered.
void prepare_voice_chunk(Voice& voice, ProcessingParameters& parameters, const EnvelopeCurveTable& curve,
                         NoiseGenerator& noise, const ChunkClock& clock, VoiceChunk& chunk);

} // namespace quenmira
