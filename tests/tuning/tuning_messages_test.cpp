// MIDI Tuning Standard messages as this instrument reads them: every form, the
// device ids heard, a bulk dump's checksum, and refusals that name the byte.
#include "tuning/tuning_message.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace quenmira;

namespace {

using Bytes = std::vector<std::uint8_t>;

// xx yy zz of a pitch given as a key number with a fraction.
void append_pitch(Bytes& bytes, double pitch) {
    // The fraction counts 1/16384 of a semitone and is split into two 7-bit bytes, high one first:
    // 60.5 gives key 60 and 8192, so 3C 40 00. A fraction so near 1 that it rounds up to 16384
    // would make the middle byte 80, which is no data byte, so pitches passed here must stay below
    // that.
    const auto key = static_cast<std::uint8_t>(std::floor(pitch));
    const auto fraction = static_cast<int>(std::lround((pitch - key) * 16384.0));
    bytes.insert(bytes.end(), {key, static_cast<std::uint8_t>(fraction >> 7), static_cast<std::uint8_t>(fraction & 0x7F)});
}

// With 128 pitches the dump is 408 bytes: 6 of header, 16 of name, 3 for each key, the checksum
// and F7. The name must stay padded to 16 characters, or every later offset the tests rely on
// shifts. A NaN pitch is written as 7F 7F 7F, no change.
Bytes bulk_dump(const std::vector<double>& pitches, bool good_checksum = true, std::uint8_t device = 0x7F) {
    Bytes bytes{0xF0, 0x7E, device, 0x08, 0x01, 0x05};
    const std::string name = "Test tuning     ";
    bytes.insert(bytes.end(), name.begin(), name.end());
    for (const double pitch : pitches) {
        if (std::isnan(pitch))
            bytes.insert(bytes.end(), {0x7F, 0x7F, 0x7F});
        else
            append_pitch(bytes, pitch);
    }
    // The checksum is the XOR of everything after F0 up to the last pitch byte, cut to 7 bits. A
    // bad one has its lowest bit flipped, so it is still a valid data byte and nothing but the sum
    // is wrong.
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        sum ^= bytes[i];
    bytes.push_back(static_cast<std::uint8_t>((sum & 0x7F) ^ (good_checksum ? 0 : 1)));
    bytes.push_back(0xF7);
    return bytes;
}

// Each change takes four bytes: the key to retune, then the three of its pitch. The count before
// them sits at byte 6, or at byte 7 when a bank byte precedes the program, and must stay below 128
// to be a data byte.
Bytes single_notes(const std::vector<std::pair<int, double>>& changes, bool real_time, bool with_bank) {
    Bytes bytes{0xF0, static_cast<std::uint8_t>(real_time ? 0x7F : 0x7E), 0x00, 0x08,
                static_cast<std::uint8_t>(with_bank ? 0x07 : 0x02)};
    if (with_bank)
        bytes.push_back(0x03);
    bytes.push_back(0x00);
    bytes.push_back(static_cast<std::uint8_t>(changes.size()));
    for (const auto& [key, pitch] : changes) {
        bytes.push_back(static_cast<std::uint8_t>(key));
        append_pitch(bytes, pitch);
    }
    bytes.push_back(0xF7);
    return bytes;
}

// Each key gets its own number as pitch, which is equal temperament; tests then alter single
// entries.
std::vector<double> equal_pitches() {
    std::vector<double> pitches;
    for (int key = 0; key < 128; ++key)
        pitches.push_back(key);
    return pitches;
}

TuningMessageRead read(const Bytes& bytes, TuningChange& change) { return read_tuning_message(bytes, change); }

} // namespace

TEST(TuningMessages, ABulkDumpSetsEveryKeyItNamesAndGivesItsName) {
    std::vector<double> pitches = equal_pitches();
    pitches[60] = 60.5;
    pitches[61] = std::nan("");
    pitches[0] = 127.0 + 16382.0 / 16384.0; // 7F 7F 7E: just short of no change
    TuningChange change;
    const TuningMessageRead result = read(bulk_dump(pitches), change);
    ASSERT_EQ(result.outcome, TuningMessageOutcome::Tuning);
    EXPECT_FALSE(result.checksum_wrong);
    EXPECT_FALSE(change.real_time) << "a bulk dump acts on the notes after it";
    // The name is read as a C string, so a zero must follow its 16 characters; the padding spaces
    // are kept.
    EXPECT_EQ(std::string(change.name.data()), "Test tuning     ");
    EXPECT_DOUBLE_EQ(change.pitches[60], 60.5);
    EXPECT_TRUE(std::isnan(change.pitches[61])) << "7F 7F 7F is no change";
    EXPECT_DOUBLE_EQ(change.pitches[69], 69.0);
    EXPECT_DOUBLE_EQ(change.pitches[0], 127.0 + 16382.0 / 16384.0);
    // Key 69 is the A at 440 Hz, and twelve keys higher doubles it.
    EXPECT_DOUBLE_EQ(pitch_frequency(69.0), 440.0);
    EXPECT_DOUBLE_EQ(pitch_frequency(81.0), 880.0);
}

TEST(TuningMessages, ABulkDumpWithAWrongChecksumIsTakenAndSaidSo) {
    TuningChange change;
    const TuningMessageRead result = read(bulk_dump(equal_pitches(), false), change);
    ASSERT_EQ(result.outcome, TuningMessageOutcome::Tuning);
    EXPECT_TRUE(result.checksum_wrong);
    const std::string note = tuning_message_note(result, "Test tuning");
    EXPECT_NE(note.find("checksum"), std::string::npos) << note;
    EXPECT_NE(note.find("taken all the same"), std::string::npos) << note;
    EXPECT_EQ(tuning_message_note(read(bulk_dump(equal_pitches()), change)), "") << "a good dump needs no note";
}

TEST(TuningMessages, SingleNoteChangesInEachForm) {
    struct Case {
        bool real_time;
        bool with_bank;
    };
    // The fourth combination, non-real-time without a bank, is no form of the standard; it is
    // tried separately below.
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}}) {
        TuningChange change;
        const TuningMessageRead result =
            read(single_notes({{60, 61.25}, {69, 68.0}, {60, 59.75}}, c.real_time, c.with_bank), change);
        ASSERT_EQ(result.outcome, TuningMessageOutcome::Tuning) << c.real_time << c.with_bank;
        EXPECT_EQ(change.real_time, c.real_time);
        EXPECT_DOUBLE_EQ(change.pitches[60], 59.75) << "a key given twice takes its later pitch";
        EXPECT_DOUBLE_EQ(change.pitches[69], 68.0);
        EXPECT_TRUE(std::isnan(change.pitches[61])) << "keys not named keep their pitch";
    }
    TuningChange change;
    EXPECT_EQ(read(single_notes({}, true, false), change).outcome, TuningMessageOutcome::Tuning)
        << "no changes at all is still a message";
    Bytes non_real_time = single_notes({{60, 61.0}}, true, false);
    // Byte 1 alone tells the two classes apart, 7F for real time and 7E for the rest. The message
    // stays well formed otherwise, and is passed over as Other, not refused.
    non_real_time[1] = 0x7E;
    EXPECT_EQ(read(non_real_time, change).outcome, TuningMessageOutcome::Other)
        << "08 02 exists only in the real-time form";
}

TEST(TuningMessages, ScaleOctaveFormsOffsetEveryOctaveForTheirChannels) {
    // The three bytes after 08 08 are a channel mask, highest channels first, so 00 00 01 is
    // channel 1. Then comes one byte per pitch class from C, in cents around 64: 50 for E is -14
    // cents, which puts key 64 at 63.86 and key 76, an octave up, at 75.86.
    Bytes one_byte{0xF0, 0x7F, 0x7F, 0x08, 0x08, 0x00, 0x00, 0x01};
    for (int pitch_class = 0; pitch_class < 12; ++pitch_class)
        one_byte.push_back(static_cast<std::uint8_t>(pitch_class == 4 ? 64 - 14 : pitch_class == 7 ? 64 + 2 : 64));
    one_byte.push_back(0xF7);
    TuningChange change;
    ASSERT_EQ(read(one_byte, change).outcome, TuningMessageOutcome::Tuning);
    EXPECT_TRUE(change.real_time);
    EXPECT_EQ(change.channels, 0x0001) << "channel 1 only";
    EXPECT_DOUBLE_EQ(change.pitches[64], 63.86);
    EXPECT_DOUBLE_EQ(change.pitches[76], 75.86);
    EXPECT_DOUBLE_EQ(change.pitches[67], 67.02);
    EXPECT_DOUBLE_EQ(change.pitches[60], 60.0);

    // The mask 03 7F 7F holds 2 + 7 + 7 bits, all sixteen channels. Offsets are now 14-bit values
    // around 0x2000, sent as 40 00 for no offset.
    Bytes two_byte{0xF0, 0x7E, 0x00, 0x08, 0x09, 0x03, 0x7F, 0x7F};
    for (int pitch_class = 0; pitch_class < 12; ++pitch_class) {
        const int value = pitch_class == 9 ? 0 : pitch_class == 2 ? 0x3FFF : 0x2000;
        two_byte.insert(two_byte.end(), {static_cast<std::uint8_t>(value >> 7), static_cast<std::uint8_t>(value & 0x7F)});
    }
    two_byte.push_back(0xF7);
    ASSERT_EQ(read(two_byte, change).outcome, TuningMessageOutcome::Tuning);
    EXPECT_FALSE(change.real_time);
    EXPECT_EQ(change.channels, 0xFFFF);
    EXPECT_DOUBLE_EQ(change.pitches[69], 68.0) << "00 00 is -100 cents";
    // The highest value is 8191 steps above the centre, so it stops just short of +100 cents, at
    // about 99.988; the last division turns cents into semitones.
    EXPECT_DOUBLE_EQ(change.pitches[62], 62.0 + (0x3FFF - 8192) * 100.0 / 8192.0 / 100.0);
}

TEST(TuningMessages, DeviceIdsSevenFAndZeroAreHeardOthersAndOtherMessagesAreNotOurs) {
    TuningChange change;
    EXPECT_EQ(read(bulk_dump(equal_pitches(), true, 0x7F), change).outcome, TuningMessageOutcome::Tuning);
    EXPECT_EQ(read(bulk_dump(equal_pitches(), true, 0x00), change).outcome, TuningMessageOutcome::Tuning);
    EXPECT_EQ(read(bulk_dump(equal_pitches(), true, 0x05), change).outcome, TuningMessageOutcome::Other);
    EXPECT_EQ(read({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, change).outcome, TuningMessageOutcome::Other)
        << "an identity request";
    EXPECT_EQ(read({0xF0, 0x7E, 0x7F, 0x08, 0x00, 0x00, 0xF7}, change).outcome, TuningMessageOutcome::Other)
        << "a dump request";
    EXPECT_EQ(read({0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}, change).outcome, TuningMessageOutcome::Other);
    // A lone F0 does not yet show whose message it is, so it is Other and not a refusal for ending
    // early.
    EXPECT_EQ(read({0xF0}, change).outcome, TuningMessageOutcome::Other);
}

TEST(TuningMessages, MalformedMessagesAreRefusedNamingTheByte) {
    struct Case {
        Bytes bytes;
        TuningMessageFault fault;
        // Positions count from 0 at F0. For a message that ends early this is its length, the
        // position of the first byte lacking.
        std::uint32_t byte;
        std::string text;
    };
    Bytes cut_dump = bulk_dump(equal_pitches());
    cut_dump.resize(200);
    Bytes high_bit_dump = bulk_dump(equal_pitches());
    // Pitches start at byte 22, so byte 100 is the key byte of key 26. The change also spoils the
    // checksum, yet the refusal names the byte, as a wrong checksum alone would not refuse the
    // dump.
    high_bit_dump[100] = 0x85;
    Bytes long_dump = bulk_dump(equal_pitches());
    // F7 moves from byte 407 to 408, so the message does end properly, but one byte later than its
    // layout allows.
    long_dump.back() = 0x00;
    long_dump.push_back(0xF7);
    Bytes short_change = single_notes({{60, 61.0}, {62, 63.0}}, true, false);
    // Two changes fill bytes 7 to 14, so the third one claimed would begin at byte 15, where F7
    // stands. That is reported ahead of the message being too short.
    short_change[6] = 3; // says three changes, holds two
    // Stops right before the count at byte 6, on which the length of the layout depends.
    Bytes no_count{0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00};
    const std::vector<Case> cases{
        {cut_dump, TuningMessageFault::EndsEarly, 200, "ends at byte 200, its layout needs 408 bytes"},
        {high_bit_dump, TuningMessageFault::NotADataByte, 100, "byte 100 is 85 where a data byte"},
        {long_dump, TuningMessageFault::NoEnd, 407, "byte 407 is 00, not the F7"},
        {short_change, TuningMessageFault::NotADataByte, 15, "byte 15 is F7 where a data byte"},
        {no_count, TuningMessageFault::EndsEarly, 6, "ends at byte 6"},
    };
    for (const Case& c : cases) {
        TuningChange change;
        const TuningMessageRead result = read(c.bytes, change);
        EXPECT_EQ(result.outcome, TuningMessageOutcome::Refused) << c.text;
        EXPECT_EQ(result.fault, c.fault) << c.text;
        EXPECT_EQ(result.byte, c.byte) << c.text;
        const std::string note = tuning_message_note(result);
        EXPECT_NE(note.find(c.text), std::string::npos) << note;
        EXPECT_TRUE(note.starts_with("tuning message (08 0")) << note;
    }
}
