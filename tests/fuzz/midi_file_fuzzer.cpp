// Feeds arbitrary bytes to quenmira-render's MIDI file reader, which reads files
// from anywhere, and checks what the renderer relies on: a file is either refused
// with a RenderError or read into messages the plug-in can take, in tick order,
// none after the end; and the tempo map places every message at or before the
// end's frame whenever the end has one.
#include "midi_file.hpp"
#include "render_error.hpp"
#include "tempo_map.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

namespace {

using namespace quenmira::render;

void check(bool condition) {
    if (!condition)
        std::abort();
}

void check_message(const MidiMessage& message, std::uint64_t end_tick) {
    check(message.status >= 0x80 && message.status < 0xF0);
    check(message.data1 < 0x80 && message.data2 < 0x80);
    const int kind = message.status & 0xF0;
    if (kind == 0xC0 || kind == 0xD0)
        check(message.data2 == 0);
    check(!(kind == 0x90 && message.data2 == 0)); // a note-on of velocity 0 travels as a note-off
    check(message.tick <= end_tick);
}

void check_file(const MidiFile& midi) {
    check(midi.format == 0 || midi.format == 1);
    if (midi.timing.smpte)
        check(midi.timing.frames_per_second > 23.0 && midi.timing.ticks_per_frame > 0);
    else
        check(midi.timing.ticks_per_quarter > 0);
    for (std::size_t i = 0; i < midi.messages.size(); ++i) {
        check_message(midi.messages[i], midi.end_tick);
        check(i == 0 || midi.messages[i - 1].tick <= midi.messages[i].tick);
    }
    for (std::size_t i = 0; i < midi.tempo_map.size(); ++i) {
        check(midi.tempo_map[i].microseconds_per_quarter > 0 &&
              midi.tempo_map[i].microseconds_per_quarter < (1u << 24));
        check(i == 0 || midi.tempo_map[i - 1].tick <= midi.tempo_map[i].tick);
    }
    for (const TimeSignatureChange& signature : midi.time_signatures)
        check(signature.numerator > 0 && signature.denominator >= 1 && signature.denominator <= 64);
}

void check_position(const TempoMap& tempo, std::int64_t frame) {
    const MusicalPosition position = tempo.position_at_frame(frame);
    check(std::isfinite(position.ppq) && position.ppq >= 0.0);
    check(std::isfinite(position.tempo) && position.tempo > 0.0);
    check(std::isfinite(position.bar_start_ppq));
    check(position.numerator > 0 && position.denominator > 0);
}

// The renderer schedules every message on its frame once the end's frame is known.
void check_tempo_map(const MidiFile& midi, int sample_rate) {
    const TempoMap tempo(midi, sample_rate);
    const std::optional<std::int64_t> end = tempo.frame_of_tick(midi.end_tick);
    if (!end)
        return;
    check(*end >= 0);
    std::int64_t previous = 0;
    for (const MidiMessage& message : midi.messages) {
        const std::optional<std::int64_t> frame = tempo.frame_of_tick(message.tick);
        check(frame.has_value() && *frame >= previous && *frame <= *end);
        previous = *frame;
    }
    check_position(tempo, 0);
    check_position(tempo, *end / 2);
    check_position(tempo, *end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidiFile midi;
    try {
        midi = parse_midi_file(std::span<const std::uint8_t>(data, size));
    } catch (const RenderError&) {
        return 0; // refused with a message: what a bad file must get
    }
    check_file(midi);
    for (const int sample_rate : {8000, 44100, 384000})
        check_tempo_map(midi, sample_rate);
    return 0;
}
