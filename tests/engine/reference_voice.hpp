#pragma once
// A plain scalar model of one voice, written from the rules of the instrument
// rather than from the engine's code: envelopes, LFOs, the operator chain, touch and
// keyboard scaling, pitch bend, the modulation slots and their sources and the noise
// source in straight loops with std::sin.
// The generators are checked against it sample by sample. The gliding parameters
// (volumes, pan, additive, feedback, modulation index) are read through
// ProcessingParameters, whose own tests cover the glides; everything the model can
// map by itself (envelope times, ranges and levels, the three frequency factors,
// master frequency, the modulation routing, velocity sensitivity and curve, break
// key, level and rate scaling, velocity to volume, bend range, the slots' sources,
// targets and amounts) it maps from the
// sync values with its own tables, so a fault in the engine's mapping of them cannot
// hide in both.
#include "parameters/parameter_enums.hpp"
#include "parameters/processing_parameters.hpp"
#include "parameters/parameter_catalogue.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace quenmira::reference {

struct Envelope {
    double stage_start = 0.0;
    double stage_start_volume = 0.0;
    double last = 0.0;
    int stage = 0; // 0 attack, 1 decay, 2 sustain, 3 release, 4 ended
};

struct Lfo {
    double phase = 0.0;
    double last = 0.0;
    std::optional<double> fade_from;
    LfoShape latched = LfoShape::Triangle;
    bool first_cycle = false;
    bool active = false;
    double since_note_on = 0.0; // seconds, counted per chunk
    bool held = false;          // some chunk since the note-on waited out the delay
    bool faded_in = false;      // the delay and its fade-in are over until the next note-on
};

struct Voice {
    explicit Voice(int key);
    void note_on(int velocity_byte);
    void note_off() { pressed = false; }

    int key;
    double key_factor;
    double duration = 0.0;
    double velocity = 100.0 / 127.0;
    double key_pressure = 0.0; // 0-1, cleared by a note-on
    double random = 0.0;       // the note's random value, set by the caller at the note-on
    std::array<double, 4> phase{};
    std::array<Envelope, 4> envelope{};
    std::array<Lfo, 4> lfo{};
    bool active = false;
    bool pressed = false;
};

// The MIDI controllers as one channel hears them: data bytes by controller number.
struct Channel {
    Channel() { reset(); }
    void control_change(int number, int value);
    void reset();
    // 0-1: MSB / 127, or (MSB * 128 + LSB) / 16383 once the LSB came after the MSB.
    double controller(int msb_number) const;

    std::array<int, 128> value{};
    std::array<bool, 32> fine{}; // LSB received since the MSB, by MSB number
    int pressure = 0;
};

struct Pcg32 {
    explicit Pcg32(std::uint64_t seed);
    std::uint32_t next();
    double noise();
    std::uint64_t state;
};

// The sync values of the parameters the model maps itself, by catalogue index,
// starting at the catalogue's defaults.
struct Settings {
    Settings();
    void set(std::size_t index, double sync);
    std::array<double, parameter_count> sync{};
};

struct Frames {
    double samples[16][2];
};

// Renders one chunk of an active voice, adding to `out`. frames_per_register is
// the silence test's granularity: 2 for Avx, 1 for Fallback. `bend` is where the
// pitch-bend wheel stands, −1 to 1.
void render_chunk(Voice& voice, ProcessingParameters& parameters, const Settings& settings, const Channel& channel,
                  Pcg32& noise, double t0, double dt, double tempo, double bend, int frames_per_register, Frames& out);

} // namespace quenmira::reference
