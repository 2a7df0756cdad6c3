/*
 * Turns the bytes of a standard MIDI file into a MidiFile whose events lie in tick order across
 * its tracks. read_midi_file loads the bytes and hands them to parse_midi_file, which checks the
 * header, reads each MTrk chunk into its own TrackContent and then merges these into the shared
 * lists. Reading goes through ByteReader, whose bounds check turns a short file into a
 * RenderError. Chunks are passed down as views, not copies, so the byte buffer has to outlive the
 * parsing.
 */
#include "midi_file.hpp"

#include "engine/midi_message.hpp"
#include "render_error.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace quenmira::render {
namespace {

// Reads big-endian fields and variable-length quantities from one chunk, throwing on
// any read past its end.
class ByteReader {
public:
    ByteReader(std::span<const std::uint8_t> bytes, std::string what) : bytes_(bytes), what_(std::move(what)) {}

    bool at_end() const { return position_ >= bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - position_; }

    std::uint8_t byte() {
        require(1);
        return bytes_[position_++];
    }
    // Looks at the next byte without consuming it; read_track needs this to tell a status byte
    // from the first data byte of a message under running status.
    std::uint8_t peek() {
        require(1);
        return bytes_[position_];
    }
    // Takes size bytes, most significant first, so 00 00 00 06 gives 6. The result has 32 bits, so
    // size must not exceed 4.
    std::uint32_t big_endian(int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | byte();
        return value;
    }
    // At most four bytes, seven bits each, high bit set on all but the last.
    std::uint32_t variable_length() {
        // For example 0x81 0x48 gives (1 << 7) | 0x48 = 200. Four bytes carry at most 28 bits, so
        // value cannot overflow.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return value;
        }
        throw RenderError("invalid MIDI file: " + what_ + " has a variable-length number longer than 4 bytes");
    }
    // The returned span points into the reader's own bytes and is valid only as long as they are.
    std::span<const std::uint8_t> take(std::size_t size) {
        require(size);
        auto part = bytes_.subspan(position_, size);
        position_ += size;
        return part;
    }

private:
    void require(std::size_t size) const {
        // Compares against what is left instead of adding size to position_, so a huge length read
        // from the file cannot wrap around and pass.
        if (remaining() < size)
            throw RenderError("truncated MIDI file: " + what_ + " ends inside an event");
    }

    std::span<const std::uint8_t> bytes_;
    std::string what_;
    // Never exceeds bytes_.size(), as each advance follows a require; remaining() relies on that,
    // since its subtraction is unsigned.
    std::size_t position_ = 0;
};

std::string hex_byte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// What one track yields, with ticks counted from the start of that track; parse_midi_file merges
// these once the last track has been read.
struct TrackContent {
    std::vector<MidiMessage> messages;
    std::vector<TempoChange> tempos;
    std::vector<TimeSignatureChange> signatures;
    std::uint64_t end_tick = 0;
};

void read_meta_event(ByteReader& reader, std::uint64_t tick, TrackContent& track, bool& ended,
                     const std::string& what) {
    const std::uint8_t type = reader.byte();
    // The declared length is consumed whatever the type, so unknown meta events are skipped and
    // surplus data bytes are ignored.
    const auto data = reader.take(reader.variable_length());
    if (type == 0x2F) {
        ended = true;
    } else if (type == 0x51) {
        if (data.size() < 3)
            throw RenderError("invalid MIDI file: " + what + " has a short tempo event");
        // Three bytes, high first: 07 A1 20 is 500000 microseconds per quarter note, which is 120
        // BPM.
        const std::uint32_t microseconds = (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2];
        if (microseconds == 0)
            throw RenderError("invalid MIDI file: " + what + " sets a tempo of zero");
        track.tempos.push_back({tick, microseconds});
    } else if (type == 0x58) {
        // The second byte is a power of two, so 6 and 3 mean 6/8. The limit of 6 allows
        // denominators up to 64.
        if (data.size() < 2 || data[0] == 0 || data[1] > 6)
            throw RenderError("invalid MIDI file: " + what + " has a malformed time signature");
        track.signatures.push_back({tick, data[0], 1 << data[1]});
    }
}

// One MTrk chunk. Running status carries over meta and sysex events, which accepts the
// files of sloppy writers without misreading correct ones.
TrackContent read_track(std::span<const std::uint8_t> chunk, int track_number) {
    const std::string what = "track " + std::to_string(track_number);
    ByteReader reader(chunk, what);
    TrackContent track;
    std::uint64_t tick = 0;
    std::uint8_t running_status = 0;
    bool ended = false;
    // Stops at End of Track, ignoring bytes after it. A chunk that simply runs out between events
    // is accepted too, and its last event then sets the end.
    while (!ended && !reader.at_end()) {
        // Each event stores its distance from the one before; the running sum makes ticks
        // absolute, which the merge over tracks depends on.
        tick += reader.variable_length();
        std::uint8_t status = reader.peek();
        if (status & 0x80) {
            reader.byte();
        } else if (running_status != 0) {
            // The byte peeked at is already data, so it stays unread and becomes data1 below.
            status = running_status;
        } else {
            throw RenderError("invalid MIDI file: " + what + " has a data byte without a status byte");
        }

        if (status < 0xF0) {
            // Only channel messages get here, so a meta or sysex status is never repeated. The
            // velocity-0 rewrite below changes message.status alone, so events that follow still
            // inherit the note-on status.
            running_status = status;
            MidiMessage message{tick, status, 0, 0};
            message.data1 = reader.byte();
            if (channel_data_bytes(status) == 2)
                message.data2 = reader.byte();
            // Data bytes have the high bit clear, so one test on both combined is enough; an
            // unused data2 is 0 and has no effect.
            if ((message.data1 | message.data2) & 0x80)
                throw RenderError("invalid MIDI file: " + what + " has a status byte where data was expected");
            // A note-on with velocity 0 means note-off; files use it to stay in running
            // status. It is sent as the note-off it stands for, as DAWs do on import,
            // since not every instrument reads it as one.
            if ((status & 0xF0) == 0x90 && message.data2 == 0)
                message.status = static_cast<std::uint8_t>(0x80 | (status & 0x0F));
            track.messages.push_back(message);
        } else if (status == 0xFF) {
            read_meta_event(reader, tick, track, ended, what);
        } else if (status == 0xF0 || status == 0xF7) {
            reader.take(reader.variable_length()); // system exclusive: not passed on
        } else {
            throw RenderError("invalid MIDI file: " + what + " has the unexpected status byte " + hex_byte(status));
        }
    }
    track.end_tick = tick;
    return track;
}

MidiTiming read_timing(std::uint16_t division) {
    MidiTiming timing;
    if (division & 0x8000) {
        // The high byte is the negated frame rate: 0xE728 holds 0xE7, or -25, thus 25 frames per
        // second, and 0x28, thus 40 ticks per frame.
        const int frames = -static_cast<std::int8_t>(division >> 8);
        timing.smpte = true;
        timing.ticks_per_frame = division & 0xFF;
        if ((frames != 24 && frames != 25 && frames != 29 && frames != 30) || timing.ticks_per_frame == 0)
            throw RenderError("invalid MIDI file: unsupported SMPTE time division");
        // 29 stands for the drop-frame rate of about 29.97, so the exact fraction is used.
        timing.frames_per_second = frames == 29 ? 30000.0 / 1001.0 : frames;
    } else {
        if (division == 0)
            throw RenderError("invalid MIDI file: time division is zero");
        timing.ticks_per_quarter = division;
    }
    return timing;
}

} // namespace

MidiFile parse_midi_file(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kHeaderMagic[4] = {'M', 'T', 'h', 'd'};
    // Eight bytes cover the magic and the header length, which can then both be read without a
    // further check.
    if (bytes.size() < 8 || !std::equal(std::begin(kHeaderMagic), std::end(kHeaderMagic), bytes.begin()))
        throw RenderError("not a standard MIDI file (no MThd header)");

    ByteReader file(bytes, "the file");
    file.take(4);
    const std::uint32_t header_size = file.big_endian(4);
    if (header_size < 6)
        throw RenderError("invalid MIDI file: header is too short");
    if (file.remaining() < header_size)
        throw RenderError("truncated MIDI file: header is incomplete");
    // Takes the header by its declared length, so one longer than 6 bytes has its extra fields
    // skipped and the first track is still found.
    ByteReader header(file.take(header_size), "the header");

    MidiFile midi;
    midi.format = static_cast<int>(header.big_endian(2));
    midi.track_count = static_cast<int>(header.big_endian(2));
    midi.timing = read_timing(static_cast<std::uint16_t>(header.big_endian(2)));
    if (midi.format == 2)
        throw RenderError("MIDI file type 2 (independent sequences) is not supported");
    if (midi.format > 2)
        throw RenderError("invalid MIDI file: unknown type " + std::to_string(midi.format));

    std::vector<TrackContent> tracks;
    // Only MTrk chunks count towards the declared number; other chunks are stepped over by their
    // size. Every pass consumes at least 8 bytes or throws, so the loop ends, and bytes after the
    // last declared track are not looked at.
    while (static_cast<int>(tracks.size()) < midi.track_count) {
        if (file.remaining() < 8)
            throw RenderError("truncated MIDI file: " + std::to_string(tracks.size()) + " of " +
                              std::to_string(midi.track_count) + " tracks present");
        const auto id = file.take(4);
        const std::uint32_t size = file.big_endian(4);
        if (file.remaining() < size)
            throw RenderError("truncated MIDI file: track " + std::to_string(tracks.size() + 1) + " is cut off");
        const auto chunk = file.take(size);
        if (std::equal(id.begin(), id.end(), "MTrk"))
            tracks.push_back(read_track(chunk, static_cast<int>(tracks.size()) + 1));
    }

    // Tracks are appended in file order and then stably sorted, so events on the same
    // tick keep the order of their tracks and, within a track, of the file.
    for (const auto& track : tracks) {
        midi.messages.insert(midi.messages.end(), track.messages.begin(), track.messages.end());
        midi.tempo_map.insert(midi.tempo_map.end(), track.tempos.begin(), track.tempos.end());
        midi.time_signatures.insert(midi.time_signatures.end(), track.signatures.begin(), track.signatures.end());
        midi.end_tick = std::max(midi.end_tick, track.end_tick);
    }
    const auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(midi.messages.begin(), midi.messages.end(), by_tick);
    std::stable_sort(midi.tempo_map.begin(), midi.tempo_map.end(), by_tick);
    std::stable_sort(midi.time_signatures.begin(), midi.time_signatures.end(), by_tick);
    return midi;
}

MidiFile read_midi_file(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    // On some systems a directory opens as a stream without error, hence the separate test.
    if (!stream || std::filesystem::is_directory(path))
        throw RenderError("cannot open MIDI file '" + path.string() + "'");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad())
        throw RenderError("cannot read MIDI file '" + path.string() + "'");
    try {
        return parse_midi_file(bytes);
    } catch (const RenderError& error) {
        // The parser knows only bytes, so the path is put in front of its message here.
        throw RenderError("'" + path.string() + "': " + error.what());
    }
}

} // namespace quenmira::render
