/*
 * Decodes tuning messages into a pitch per key, and words the notes about those that went wrong.
 * The header bytes pick a reader for the form. Each reader works out the full length its layout
 * needs and has that checked before it touches the change, so a refused message leaves the
 * caller's change as it was. Pitches stay fractional key numbers until they are converted to Hz
 * separately.
 */
#include "tuning/tuning_message.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace quenmira {

namespace {

constexpr std::uint8_t sysex_start = 0xF0;
constexpr std::uint8_t sysex_end = 0xF7;
constexpr std::uint8_t non_real_time = 0x7E;
constexpr std::uint8_t real_time = 0x7F;
constexpr std::uint8_t all_devices = 0x7F;
constexpr std::uint8_t device_zero = 0x00;
constexpr std::uint8_t tuning_standard = 0x08;

constexpr std::uint8_t bulk_dump = 0x01;
constexpr std::uint8_t single_note = 0x02;
constexpr std::uint8_t single_note_with_bank = 0x07;
constexpr std::uint8_t scale_octave_1_byte = 0x08;
constexpr std::uint8_t scale_octave_2_byte = 0x09;

constexpr std::size_t bulk_name_bytes = 16;
// NaN marks a key to leave alone; it compares unequal even to itself, so test for it with
// std::isnan.
constexpr double no_change = std::numeric_limits<double>::quiet_NaN();

// Takes the read so far by value, so the form already stored in it survives for the note.
TuningMessageRead fault(TuningMessageRead read, TuningMessageFault kind, std::size_t byte, std::uint8_t value) {
    read.outcome = TuningMessageOutcome::Refused;
    read.fault = kind;
    read.byte = static_cast<std::uint32_t>(byte);
    read.value = value;
    return read;
}

// Checks that bytes [1, length − 1) are data bytes and that F7 ends the layout.
bool check_layout(std::span<const std::uint8_t> bytes, std::size_t length, TuningMessageRead& read) {
    const std::size_t available = std::min(bytes.size(), length);
    // Runs before the length test, so an F7 that comes too soon is reported as a non-data byte at
    // its own position. EndsEarly is left for messages whose bytes so far are all data bytes.
    for (std::size_t i = 1; i + 1 < length && i < available; ++i) {
        if (bytes[i] >= 0x80) {
            read = fault(read, TuningMessageFault::NotADataByte, i, bytes[i]);
            return false;
        }
    }
    if (bytes.size() < length) {
        read = fault(read, TuningMessageFault::EndsEarly, bytes.size(), 0);
        read.needed = static_cast<std::uint32_t>(length);
        return false;
    }
    if (bytes[length - 1] != sysex_end) {
        read = fault(read, TuningMessageFault::NoEnd, length - 1, bytes[length - 1]);
        return false;
    }
    return true;
}

// xx yy zz: the key at or below the pitch and a 14-bit fraction of a semitone.
double note_pitch(const std::uint8_t* three) {
    if (three[0] == 0x7F && three[1] == 0x7F && three[2] == 0x7F)
        return no_change;
    // Both low bytes carry 7 bits. For 45 40 00 the key is 69 and the fraction 8192 / 16384, which
    // gives 69.5, a quarter tone above A.
    return three[0] + static_cast<double>(three[1] << 7 | three[2]) / 16384.0;
}

// Readers call this only after the layout check. The defaults suit the forms that carry no channel
// set: all 16 channels, and sounding notes left as they are.
void clear(TuningChange& change) {
    change.pitches.fill(no_change);
    change.real_time = false;
    change.channels = 0xFFFF;
    change.name.fill('\0');
}

// The 16-bit channel set of the scale/octave forms' ff gg hh.
std::uint16_t channel_bits(std::uint8_t ff, std::uint8_t gg, std::uint8_t hh) {
    // hh holds channels 1 to 7, gg 8 to 14 and the low two bits of ff 15 and 16. For example, 01
    // 00 01 gives 4001 hex, channels 1 and 15.
    return static_cast<std::uint16_t>((hh & 0x7F) | (gg & 0x7F) << 7 | (ff & 0x03) << 14);
}

TuningMessageRead read_bulk_dump(std::span<const std::uint8_t> bytes, TuningChange& change, TuningMessageRead read) {
    // The name starts at byte 6, so the notes start at 22. With 128 keys of three bytes the
    // checksum is at 406 and the whole dump is 408 bytes long.
    const std::size_t notes = 6 + bulk_name_bytes;
    const std::size_t checksum_at = notes + 3 * key_count;
    if (!check_layout(bytes, checksum_at + 2, read))
        return read;
    clear(change);
    // Fills 16 of the 17 characters; the last keeps the zero that clear wrote.
    for (std::size_t i = 0; i < bulk_name_bytes; ++i)
        change.name[i] = static_cast<char>(bytes[6 + i]);
    for (std::size_t key = 0; key < key_count; ++key)
        change.pitches[key] = note_pitch(&bytes[notes + 3 * key]);
    // XOR of the bytes after F0 up to the checksum, which is itself left out. A mismatch is
    // recorded for the note but does not stop the dump.
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < checksum_at; ++i)
        sum ^= bytes[i];
    read.checksum = bytes[checksum_at];
    read.computed = sum & 0x7F;
    read.checksum_wrong = read.checksum != read.computed;
    read.outcome = TuningMessageOutcome::Tuning;
    return read;
}

TuningMessageRead read_single_notes(std::span<const std::uint8_t> bytes, std::size_t count_at, TuningChange& change,
                                    TuningMessageRead read) {
    if (bytes.size() <= count_at) {
        // The length passed is that of a message with a count of zero, the shortest this form can
        // have. The bytes at hand are fewer, so the check is bound to fail.
        check_layout(bytes, count_at + 2, read); // refuses: the count is missing
        return read;
    }
    const std::size_t count = bytes[count_at];
    // Each change is a key and three pitch bytes: with the count at byte 6, two changes need 6 + 1
    // + 8 + 1 = 16 bytes. The count is itself checked as a data byte here, so a value of 80 or
    // more is refused before it is used.
    if (!check_layout(bytes, count_at + 1 + 4 * count + 1, read))
        return read;
    clear(change);
    for (std::size_t n = 0; n < count; ++n) {
        // The layout check has limited entry[0] to 0-127, which makes it a valid index into
        // pitches.
        const std::uint8_t* entry = &bytes[count_at + 1 + 4 * n];
        // A key given twice takes its later pitch; 7F 7F 7F leaves it as it is.
        const double pitch = note_pitch(entry + 1);
        if (!std::isnan(pitch))
            change.pitches[entry[0]] = pitch;
    }
    change.real_time = bytes[1] == real_time;
    read.outcome = TuningMessageOutcome::Tuning;
    return read;
}

TuningMessageRead read_scale_octave(std::span<const std::uint8_t> bytes, std::size_t value_bytes, TuningChange& change,
                                    TuningMessageRead read) {
    if (!check_layout(bytes, 8 + 12 * value_bytes + 1, read))
        return read;
    clear(change);
    double cents[12];
    for (std::size_t pitch_class = 0; pitch_class < 12; ++pitch_class) {
        const std::uint8_t* value = &bytes[8 + value_bytes * pitch_class];
        // One byte counts whole cents around 64, so 0 is -64 and 127 is +63. Two bytes spread 14
        // bits over a semitone either way: 00 00 is -100 cents, 40 00 is 0, and 7F 7F just under
        // +100.
        cents[pitch_class] = value_bytes == 1 ? static_cast<double>(value[0]) - 64.0
                                              : (static_cast<double>(value[0] << 7 | value[1]) - 8192.0) * 100.0 / 8192.0;
    }
    for (std::size_t key = 0; key < key_count; ++key)
        change.pitches[key] = static_cast<double>(key) + cents[key % 12] / 100.0;
    change.channels = channel_bits(bytes[5], bytes[6], bytes[7]);
    change.real_time = bytes[1] == real_time;
    read.outcome = TuningMessageOutcome::Tuning;
    return read;
}

} // namespace

TuningMessageRead read_tuning_message(std::span<const std::uint8_t> bytes, TuningChange& change) {
    TuningMessageRead read;
    // The size test comes first because the tests after it, and the form byte below, index the
    // first five bytes. Whatever fails here returns the default outcome, Other.
    if (bytes.size() < 5 || bytes[0] != sysex_start || (bytes[1] != non_real_time && bytes[1] != real_time) ||
        (bytes[2] != all_devices && bytes[2] != device_zero) || bytes[3] != tuning_standard)
        return read;
    read.form = bytes[4];
    const bool is_real_time = bytes[1] == real_time;
    // A bulk dump counts only as non-real-time and the plain single note form only as real-time;
    // the other way round they stay Other. The remaining forms are read under either header.
    switch (read.form) {
    case bulk_dump: return is_real_time ? read : read_bulk_dump(bytes, change, read);
    case single_note: return is_real_time ? read_single_notes(bytes, 6, change, read) : read;
    // The bank byte in this form moves the count from byte 6 to byte 7.
    case single_note_with_bank: return read_single_notes(bytes, 7, change, read);
    case scale_octave_1_byte: return read_scale_octave(bytes, 1, change, read);
    case scale_octave_2_byte: return read_scale_octave(bytes, 2, change, read);
    default: return read; // dump requests and forms this instrument has no use for
    }
}

// Twelve key numbers double the frequency: 69 gives concert pitch and 81 twice that.
double pitch_frequency(double pitch) { return concert_pitch_hz * std::exp2((pitch - 69.0) / 12.0); }

std::string tuning_message_note(const TuningMessageRead& read, std::string_view dump_name) {
    char line[200];
    switch (read.outcome) {
    case TuningMessageOutcome::Other: return {};
    case TuningMessageOutcome::Tuning:
        if (!read.checksum_wrong)
            return {};
        // The view need not end in a zero, so its length is passed along with it; snprintf cuts a
        // line that would overrun the buffer.
        std::snprintf(line, sizeof line,
                      "bulk tuning dump \"%.*s\": its checksum is %02X, its bytes give %02X; taken all the same",
                      static_cast<int>(dump_name.size()), dump_name.data(), read.checksum, read.computed);
        return line;
    case TuningMessageOutcome::Refused: break;
    }
    // The prefix is 32 characters long, since the form prints as two hex digits. That leaves 168
    // bytes, the closing zero included, for the reason written after it.
    const int written = std::snprintf(line, sizeof line, "tuning message (08 %02X) refused: ", read.form);
    char* rest = line + written;
    const std::size_t room = sizeof line - static_cast<std::size_t>(written);
    switch (read.fault) {
    case TuningMessageFault::EndsEarly:
        std::snprintf(rest, room, "it ends at byte %u, its layout needs %u bytes", read.byte, read.needed);
        break;
    case TuningMessageFault::NotADataByte:
        std::snprintf(rest, room, "byte %u is %02X where a data byte (00-7F) belongs", read.byte, read.value);
        break;
    case TuningMessageFault::NoEnd:
        std::snprintf(rest, room, "byte %u is %02X, not the F7 that ends it", read.byte, read.value);
        break;
    case TuningMessageFault::None: break;
    }
    return line;
}

} // namespace quenmira
