/*
 * Keeps the tempo changes as segments with precomputed start times and the time signatures as
 * positions in quarter notes. Both directions of conversion find the segment in force and go on
 * linearly from its start. Ticks become frames in 128-bit integers, so no rounding error builds up
 * over many tempo changes, while frames become musical positions in doubles. SMPTE timing bypasses
 * the segments, because its ticks are fixed fractions of a second.
 */
#include "tempo_map.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quenmira::render {
namespace {

unsigned __int128 tick_microseconds(std::uint64_t ticks, std::uint32_t microseconds_per_quarter) {
    return static_cast<unsigned __int128>(ticks) * microseconds_per_quarter;
}

} // namespace

TempoMap::TempoMap(const MidiFile& midi, int sample_rate) : timing_(midi.timing), sample_rate_(sample_rate) {
    // The default segment, 120 BPM from tick 0, covers everything before the first change; a
    // change on tick 0 overwrites it. Changes must come in ascending tick order, or the unsigned
    // subtraction below wraps.
    segments_.push_back({});
    if (!timing_.smpte) {
        // Several changes on one tick: the last one (in track and file order) holds.
        for (const auto& change : midi.tempo_map) {
            Segment& last = segments_.back();
            if (change.tick == last.tick) {
                last.microseconds_per_quarter = change.microseconds_per_quarter;
                continue;
            }
            // With 480 ticks per quarter, a change at tick 960 after 500000 microseconds per
            // quarter starts at 480,000,000 tick-microseconds, which is 1.0 second.
            const unsigned __int128 start = last.start_tick_microseconds +
                                            tick_microseconds(change.tick - last.tick, last.microseconds_per_quarter);
            segments_.push_back({change.tick, change.microseconds_per_quarter, start,
                                 static_cast<double>(start) / (1.0e6 * timing_.ticks_per_quarter)});
        }
    }

    signatures_.push_back({});
    const double ticks_per_quarter = timing_.smpte ? 1.0 : timing_.ticks_per_quarter;
    for (const auto& change : midi.time_signatures) {
        // In SMPTE time every signature lands on 0 and replaces the one before, so the last holds
        // throughout.
        const double ppq = timing_.smpte ? 0.0 : change.tick / ticks_per_quarter;
        if (ppq <= signatures_.back().ppq)
            signatures_.pop_back();
        signatures_.push_back({ppq, change.numerator, change.denominator});
    }
}

const TempoMap::Segment& TempoMap::segment_of_tick(std::uint64_t tick) const {
    // Finds the first segment after the tick; since one starts at tick 0, there is always a
    // predecessor.
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                        [](std::uint64_t t, const Segment& s) { return t < s.tick; });
    return *std::prev(after);
}

std::optional<std::int64_t> TempoMap::frame_of_tick(std::uint64_t tick) const {
    constexpr auto kMaxFrame = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (timing_.smpte) {
        const double frame = std::round(tick / (timing_.frames_per_second * timing_.ticks_per_frame) * sample_rate_);
        // The limit rounds up to 2^63 as a double, so equality must fail too; the negated test
        // also rejects NaN.
        if (!(frame < kMaxFrame))
            return std::nullopt;
        return static_cast<std::int64_t>(frame);
    }
    // Exact: frame = tick-microseconds x rate / (ticks per quarter x 10^6), rounded.
    // Tick-microseconds stay below 2^88 (ticks below 2^64, tempos below 2^24), so
    // times a rate below 2^31 the numerator cannot overflow.
    const Segment& segment = segment_of_tick(tick);
    const unsigned __int128 numerator =
        (segment.start_tick_microseconds + tick_microseconds(tick - segment.tick, segment.microseconds_per_quarter)) *
        static_cast<unsigned>(sample_rate_);
    const unsigned __int128 denominator = static_cast<unsigned __int128>(timing_.ticks_per_quarter) * 1000000u;
    // Adding half the denominator rounds to nearest: tick 1 at 480 ticks per quarter, 120 BPM and
    // 44100 Hz is 45.94, so frame 46.
    const unsigned __int128 frame = (numerator + denominator / 2) / denominator;
    if (frame > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(frame);
}

MusicalPosition TempoMap::position_at_frame(std::int64_t frame) const {
    MusicalPosition position;
    const double seconds = static_cast<double>(frame) / sample_rate_;
    if (timing_.smpte) {
        position.ppq = seconds * 2.0; // no tempo in SMPTE time: report the default 120 BPM
    } else {
        // The last segment that starts at or before this time.
        const auto segment =
            std::prev(std::upper_bound(segments_.begin(), segments_.end(), seconds,
                                       [](double s, const Segment& segment) { return s < segment.start_seconds; }));
        const double quarters_per_second = 1.0e6 / segment->microseconds_per_quarter;
        position.ppq = static_cast<double>(segment->tick) / timing_.ticks_per_quarter +
                       (seconds - segment->start_seconds) * quarters_per_second;
        position.tempo = 60.0 * quarters_per_second;
    }

    auto signature = signatures_.begin();
    for (auto next = signature + 1; next != signatures_.end() && next->ppq <= position.ppq; ++next)
        signature = next;
    const double bar_quarters = signature->numerator * 4.0 / signature->denominator;
    // In 3/4 from 0, position 7.5 lies in the bar that starts at 6. The small addend keeps a
    // position that rounding put just short of a bar line from falling into the previous bar.
    position.bar_start_ppq =
        signature->ppq + std::floor((position.ppq - signature->ppq) / bar_quarters + 1e-9) * bar_quarters;
    position.numerator = signature->numerator;
    position.denominator = signature->denominator;
    return position;
}

} // namespace quenmira::render
