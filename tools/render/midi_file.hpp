#pragma once
// Standard MIDI files (types 0 and 1) read into one tick-ordered event list plus the
// tempo and time-signature maps, which are merged over all tracks.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace quenmira::render {

// A channel message (note, controller, program, pressure, pitch bend), as it travels
// to the plug-in: status byte and up to two data bytes (unused bytes are 0). A note-on
// with velocity 0 is read as the note-off it means (status 0x8n, velocity 0).
struct MidiMessage {
    std::uint64_t tick = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

struct TempoChange {
    std::uint64_t tick = 0;
    std::uint32_t microseconds_per_quarter = 500000;
};

struct TimeSignatureChange {
    std::uint64_t tick = 0;
    int numerator = 4;
    int denominator = 4;
};

// How ticks relate to time: ticks per quarter note (tempo-dependent), or SMPTE frames
// per second times ticks per frame (tempo-independent).
struct MidiTiming {
    bool smpte = false;
    int ticks_per_quarter = 480;
    double frames_per_second = 0.0; // SMPTE only; 29.97 for drop-frame
    int ticks_per_frame = 0;        // SMPTE only
};

struct MidiFile {
    int format = 0;
    int track_count = 0;
    MidiTiming timing;
    std::vector<MidiMessage> messages;                // all tracks, stable-merged by tick
    std::vector<TempoChange> tempo_map;               // sorted by tick; empty means 120 BPM throughout
    std::vector<TimeSignatureChange> time_signatures; // sorted by tick
    std::uint64_t end_tick = 0;                       // the latest end of any track (End of Track or last event)
};

// Throws RenderError with a one-line description for anything that is not a readable
// type 0 or type 1 file.
MidiFile parse_midi_file(std::span<const std::uint8_t> bytes);
MidiFile read_midi_file(const std::filesystem::path& path);

} // namespace quenmira::render
