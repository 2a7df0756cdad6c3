// UTF-8 repair and truncation, and the decimal text of sync values.
#include "preset_bank/number_text.hpp"
#include "preset_bank/utf8.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quenmira {
namespace {

// The three UTF-8 bytes of U+FFFD, the replacement character.
constexpr const char* fffd = "\xEF\xBF\xBD";

// One replacement stands for the longest run that could still have begun a valid character. E2 9C
// is such a beginning, so the pair gives one mark. In E0 80 AF the second byte may not follow E0,
// so each of the three bytes gives its own.
TEST(Utf8Lossy, ReplacesEachInvalidSequence) {
    struct Case {
        std::string_view input;
        std::string expected;
    };
    // Some literals are split after an escape because a following e or b would be read as a
    // further hex digit. The last case passes its length, since a null byte would otherwise end
    // the text early.
    const Case cases[] = {
        {"plain", "plain"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x9C\x93 \xF0\x9F\x8E\xB9",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x9C\x93 \xF0\x9F\x8E\xB9"},
        {"a\xFF"
         "b",
         std::string("a") + fffd + "b"},
        {"\x80\x80", std::string(fffd) + fffd},                       // lone continuation bytes
        {"\xC0\xAF", std::string(fffd) + fffd},                       // overlong '/'
        {"\xE0\x80\xAF", std::string(fffd) + fffd + fffd},            // overlong, three bytes
        {"\xED\xA0\x80", std::string(fffd) + fffd + fffd},            // surrogate U+D800
        {"\xF4\x90\x80\x80", std::string(fffd) + fffd + fffd + fffd}, // above U+10FFFF
        {"ab\xE2\x9C", std::string("ab") + fffd},                     // cut off at the end
        {"\xE2\x9C"
         "x",
         std::string(fffd) + "x"}, // cut off before ASCII
        {std::string_view("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8_lossy(c.input), c.expected) << c.input;
}

// The limit counts bytes, not characters, and the result may fall short of it: "ab" plus a
// two-byte character cut at 3 leaves 2 bytes. If even the first character does not fit, nothing is
// left.
TEST(Utf8Truncate, CutsAtCharacterBoundaries) {
    struct Case {
        std::string_view text;
        std::size_t max_bytes;
        std::string_view expected;
    };
    const Case cases[] = {
        {"short", 24, "short"},
        {"exactly", 7, "exactly"},
        {"abcdef", 3, "abc"},
        {"ab\xC3\xBC", 3, "ab"}, // ü would be split
        {"ab\xC3\xBC", 4, "ab\xC3\xBC"},
        {"a\xE2\x9C\x93", 3, "a"},      // ✓ split after two of three bytes
        {"a\xF0\x9F\x8E\xB9z", 4, "a"}, // 🎹 split
        {"a\xF0\x9F\x8E\xB9z", 5, "a\xF0\x9F\x8E\xB9"},
        {"\xC3\xBC", 1, ""},
        {"abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8_truncate(c.text, c.max_bytes), c.expected) << c.text << " / " << c.max_bytes;
}

// Uses as many digits as are needed to read the same double back, and no exponent. 6/13 needs 17
// digits where 1/3 manages with 16, and 1e-7 is written out as 0.0000001.
TEST(NumberText, IsTheShortestRoundTripInPositionalNotation) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0"},
        {1.0, "1"},
        {0.5, "0.5"},
        {0.001, "0.001"},
        {1.0 / 3.0, "0.3333333333333333"},
        {std::nextafter(6.0 / 11.0, 1.0), "0.5454545454545455"},
        {6.0 / 13.0, "0.46153846153846156"},
        {1e-7, "0.0000001"},
        {1.5, "1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(number_text(c.value), c.text);
}

TEST(NumberText, EveryWrittenValueReadsBackBitIdentical) {
    std::uint64_t bits = 0x3FD5555555555555; // 1/3
    for (int k = 0; k < 2000; ++k) {
        // Unsigned arithmetic wraps, so this gives the same sequence of bit patterns on every run
        // and a failure can be repeated.
        bits = bits * 6364136223846793005u + 1442695040888963407u;
        // Spread over 0..1 including tiny and subnormal magnitudes.
        const double value = std::bit_cast<double>((bits >> 2) & 0x3FEFFFFFFFFFFFFFu);
        const std::string text = number_text(value);
        // An exponent would break the positional form, even for tiny values whose text runs to
        // hundreds of digits.
        ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        const std::optional<double> parsed = parse_number_text(text);
        ASSERT_TRUE(parsed) << text;
        // Comparing bits is stricter than comparing values, which would take -0.0 and 0.0 for
        // equal.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*parsed), std::bit_cast<std::uint64_t>(value)) << text;
    }
    const double smallest = std::numeric_limits<double>::denorm_min();
    // The smallest subnormal is the hardest case for the round trip: its neighbour below is zero.
    EXPECT_EQ(parse_number_text(number_text(smallest)), smallest);
}

// The whole text has to be one decimal number, so spaces at either end, hexadecimal and the words
// inf and nan are refused. Too large a magnitude is refused as well, but one too small becomes
// zero. This holds even for exponents too long for a 64-bit integer, where the sign of the
// exponent decides which of the two applies.
TEST(ParseNumberText, AcceptsDecimalNumbersOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"0.25", 0.25},
        {"+0.25", 0.25},
        {"-1", -1.0},
        {"1", 1.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"2.5e-1", 0.25},
        {"25E-2", 0.25},
        {"1e+0", 1.0},
        {"1e-400", 0.0}, // underflows to the nearest double
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000001",
         0.0},
        {"1e99999999999999999999", std::nullopt},
        {"1e-99999999999999999999", 0.0},
        {"1e400", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {" 0.5", std::nullopt},
        {"0.5 ", std::nullopt},
        {"0x1p3", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"--1", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_number_text(c.text), c.value) << '"' << c.text << '"';
    // The sign survives underflow. It takes signbit to see this, because -0.0 == 0.0 is true.
    EXPECT_TRUE(std::signbit(*parse_number_text("-1e-400")));
}

} // namespace
} // namespace quenmira
