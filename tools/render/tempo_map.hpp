#pragma once
// Converts MIDI ticks to sample frames and sample frames back to the musical position a
// host reports (quarter notes, tempo, bar start, time signature).
#include "midi_file.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quenmira::render {

struct MusicalPosition {
    double ppq = 0.0;           // quarter notes since the start
    double tempo = 120.0;       // beats per minute
    double bar_start_ppq = 0.0; // position of the bar that contains ppq
    int numerator = 4;
    int denominator = 4;
};

class TempoMap {
public:
    TempoMap(const MidiFile& midi, int sample_rate);

    // The frame an event on this tick plays at (rounded to the nearest frame); none
    // when that frame lies beyond what 63 bits count.
    std::optional<std::int64_t> frame_of_tick(std::uint64_t tick) const;
    MusicalPosition position_at_frame(std::int64_t frame) const;

private:
    struct Segment {
        std::uint64_t tick = 0;
        std::uint32_t microseconds_per_quarter = 500000;
        // Start time in tick-microseconds (ticks x microseconds per quarter, summed over
        // the segments before), exact in integers: below 2^88, as ticks stay below
        // 2^64 and tempos below 2^24.
        unsigned __int128 start_tick_microseconds = 0;
        double start_seconds = 0.0;
    };
    struct Signature {
        double ppq = 0.0;
        int numerator = 4;
        int denominator = 4;
    };

    const Segment& segment_of_tick(std::uint64_t tick) const;

    MidiTiming timing_;
    int sample_rate_;
    std::vector<Segment> segments_;     // never empty; the first starts at tick 0
    std::vector<Signature> signatures_; // never empty; the first starts at 0
};

} // namespace quenmira::render
