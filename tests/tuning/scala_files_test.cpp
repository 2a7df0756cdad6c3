// Reading Scala scales and keyboard mappings, and the key frequencies they give,
// against the format's own arithmetic; every refusal names the line at fault.
#include "tuning/keyboard_mapping.hpp"
#include "tuning/scala_scale.hpp"
#include "tuning/tuning.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace quenmira;

namespace {

// Signed, and positive when a is the higher: 2 against 1 gives 1200, equal frequencies give 0.
double cents_between(double a, double b) { return 1200.0 * std::log2(a / b); }

// A refused text is reported with EXPECT because ASSERT needs a function that returns void. The
// scale of a single 2/1 then lets the calling test run on without reading an empty optional.
ScalaScale scale_of(const std::string& text) {
    ScalaScaleRead read = read_scala_scale(text);
    EXPECT_TRUE(read.scale) << read.error;
    return read.scale.value_or(ScalaScale{"", {2.0}});
}

// Like scale_of, reports a refusal and goes on, here with the default mapping.
KeyboardMapping mapping_of(const std::string& text) {
    KeyboardMappingRead read = read_keyboard_mapping(text);
    EXPECT_TRUE(read.mapping) << read.error;
    return read.mapping.value_or(KeyboardMapping{});
}

// Mixes the two spellings of a pitch: a number with a point is cents, one with a slash is a ratio,
// and 1800/1000 is deliberately not in lowest terms. The last pitch, 2/1, is the period. Several
// tests below rely on these five values.
const std::string pentatonic = "! example.scl\n!\nA pentatonic scale\n 5\n!\n 200.0\n 400.0\n 3/2\n 1800/1000\n 2/1\n";

} // namespace

TEST(ScalaScale, ReadsCentsRatiosAndWholeNumbersPastCommentsAndTrailingText) {
    const ScalaScale scale = scale_of(pentatonic);
    EXPECT_EQ(scale.description, "A pentatonic scale");
    ASSERT_EQ(scale.size(), 5u);
    EXPECT_DOUBLE_EQ(scale.ratios[0], std::exp2(200.0 / 1200.0));
    EXPECT_DOUBLE_EQ(scale.ratios[2], 1.5);
    EXPECT_DOUBLE_EQ(scale.ratios[3], 1.8);
    EXPECT_DOUBLE_EQ(scale.period(), 2.0);

    // The blank line after the comment is the description, and words after a number are ignored.
    // The point alone makes "700." cents, while "3" without one is the ratio 3/1. "extra" comes
    // after the two announced pitches and is not read as a third. Line ends are mostly CR LF,
    // which must not reach the description.
    const ScalaScale odd = scale_of("!c\r\n\r\n2 pitches and a remark\r\n! between\r\n  700. fifth\r\n\t3 tritave\r\nextra\n");
    EXPECT_EQ(odd.description, "") << "the description may be empty";
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_DOUBLE_EQ(odd.ratios[0], std::exp2(700.0 / 1200.0));
    EXPECT_DOUBLE_EQ(odd.period(), 3.0);
}

TEST(ScalaScale, DegreesRepeatByThePeriodBothWays) {
    const ScalaScale scale = scale_of(pentatonic);
    EXPECT_DOUBLE_EQ(scale.ratio(0), 1.0);
    EXPECT_DOUBLE_EQ(scale.ratio(3), 1.5);
    EXPECT_DOUBLE_EQ(scale.ratio(5), 2.0);
    // Degrees count from the 1/1 and wrap every 5: 8 is one period plus degree 3, so 2 * 1.5 = 3.
    // Downwards, -2 is one period below degree 3, so 1.5 / 2, and -10 is two whole periods down,
    // 1/4.
    EXPECT_DOUBLE_EQ(scale.ratio(8), 3.0);
    EXPECT_DOUBLE_EQ(scale.ratio(-2), 1.5 / 2.0);
    EXPECT_DOUBLE_EQ(scale.ratio(-10), 0.25);
}

TEST(ScalaScale, ADescriptionInLatin1IsShownAsUtf8) {
    // A lone E9 byte followed by a plain letter is not valid UTF-8, so it is taken as Latin-1 and
    // becomes C3 A9. The second text already holds C3 A9 and must not be converted again.
    const ScalaScale scale = scale_of("Gamme \xE9gale\n1\n2/1\n");
    EXPECT_EQ(scale.description, "Gamme \xC3\xA9gale");
    EXPECT_EQ(scale_of("Gamme \xC3\xA9gale\n1\n2/1\n").description, "Gamme \xC3\xA9gale");
}

TEST(ScalaScale, RefusesWhatBreaksTheFormatNamingTheLine) {
    struct Case {
        std::string text;
        std::string reason; // a part of the one-line refusal
    };
    // The cases sit close to the limits. "desc\n1\n" ends before any pitch, yet one more line end
    // makes an empty pitch line. In "1OO.0" the zeros are letters. 1e999 overflows a double, while
    // 99999999.0 is a readable number but too large a pitch. A comment between pitches is not
    // counted as one, hence "2 of its 3".
    const std::vector<Case> cases{
        {"", "ends before its description"},
        {"desc\n", "ends before the number of pitches"},
        {"desc\nmany\n2/1\n", "line 2: the number of pitches \"many\" is not a whole number"},
        {"desc\n0\n", "line 2: the number of pitches is 0"},
        {"desc\n-3\n2/1\n", "line 2: the number of pitches is -3"},
        {"desc\n1025\n", "line 2: 1025 pitches are more than the 1024"},
        {"desc\n3\n100.0\n!\n2/1\n", "ends after 2 of its 3 pitches"},
        {"desc\n2\n1OO.0\n2/1\n", "line 3: \"1OO.0\" is not a number of cents"},
        {"desc\n2\nabc\n2/1\n", "line 3: \"abc\" is no pitch"},
        {"desc\n2\n3/2\n0/1\n", "line 4: \"0/1\" is a zero or negative ratio"},
        {"desc\n2\n-3/2\n2/1\n", "line 3: \"-3/2\" is a zero or negative ratio"},
        {"desc\n2\n3/0\n2/1\n", "line 3: \"3/0\" is a zero or negative ratio"},
        {"desc\n1\n", "ends after 0 of its 1 pitches"},
        {"desc\n1\n\n", "line 3: an empty pitch line"},
        {"desc\n1\n   \n", "line 3: an empty pitch line"},
        {"desc\n1\n1e999.\n", "is not a number of cents"},
        {"desc\n1\n99999999.0\n", "beyond any pitch"},
        {std::string(1024 * 1024 + 1, '!'), "over 1 MB"},
    };
    // Only a part of each message is compared, so the wording around it may change, but the
    // "scale: " prefix and the single line are required of every refusal.
    for (const Case& c : cases) {
        const ScalaScaleRead read = read_scala_scale(c.text);
        EXPECT_FALSE(read.scale) << c.reason;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << "got: " << read.error;
        EXPECT_TRUE(read.error.starts_with("scale: ")) << read.error;
        EXPECT_EQ(read.error.find('\n'), std::string::npos) << "one line: " << read.error;
    }
    // The counterpart of the refused 1025. The degrees lie 1200 / 1024 = 1.171875 cents apart, and
    // std::to_string writes a point in each number, so they are read as cents and not as ratios.
    EXPECT_TRUE(read_scala_scale("desc\n1024\n" + [] {
                    std::string lines;
                    for (int i = 1; i <= 1024; ++i)
                        lines += std::to_string(i * 1200.0 / 1024) + "\n";
                    return lines;
                }())
                    .scale)
        << "1024 degrees are the most read, and read";
}

TEST(KeyboardMapping, ReadsTheHeaderAndEntriesAndMapsKeysToDegrees) {
    // The header order is map size, first key, last key, middle key, reference key, reference
    // frequency and formal octave; the 12 entries follow, the first belonging to middle key 60.
    // The second argument of degree is the number of degrees in the scale.
    const KeyboardMapping mapping = mapping_of("! map\n12\n10\n120\n60\n69\n440.0\n7\n"
                                               "0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n");
    EXPECT_EQ(mapping.size, 12);
    EXPECT_EQ(mapping.first_key, 10);
    EXPECT_EQ(mapping.last_key, 120);
    EXPECT_DOUBLE_EQ(mapping.reference_hz, 440.0);
    EXPECT_EQ(mapping.degree(60, 7), 0);
    EXPECT_EQ(mapping.degree(61, 7), std::nullopt);
    EXPECT_EQ(mapping.degree(62, 7), 1);
    EXPECT_EQ(mapping.degree(71, 7), 6);
    // Key 72 is 12 keys above the middle, so it takes entry 0 again, raised by the formal octave
    // of 7. Key 59 takes entry 11 from the repeat below: 6 - 7 = -1.
    EXPECT_EQ(mapping.degree(72, 7), 7);
    EXPECT_EQ(mapping.degree(48, 7), -7);
    EXPECT_EQ(mapping.degree(59, 7), -1);
    EXPECT_EQ(mapping.degree(9, 7), std::nullopt) << "below the first key";
    EXPECT_EQ(mapping.degree(121, 7), std::nullopt) << "above the last key";

    // Entries left out at the end are unmapped; a formal octave of 0 is the scale's size.
    const KeyboardMapping short_map = mapping_of("4\n0\n127\n60\n60\n261.6\n0\n0\n1\n");
    EXPECT_EQ(short_map.degree(61, 5), 1);
    EXPECT_EQ(short_map.degree(62, 5), std::nullopt);
    // Key 64 lies one whole map of 4 keys above the middle, so entry 0 comes back raised by the 5
    // degrees passed in.
    EXPECT_EQ(short_map.degree(64, 5), 5);
}

TEST(KeyboardMapping, RefusesWhatBreaksTheFormatNamingTheLine) {
    struct Case {
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"0\n0\n127\n60\n69\n440.0\n", "ends after 6 of the 7 header values, before the formal octave"},
        {"! only comments\n", "ends after 0 of the 7 header values"},
        {"0\n0\n127\n60\n69\nfast\n0\n", "line 6: the reference frequency \"fast\" is not a frequency above 0 Hz"},
        {"0\n0\n127\n60\n69\n0.0\n0\n", "line 6: the reference frequency \"0.0\""},
        {"0\n0\n128\n60\n69\n440\n0\n", "line 3: the last key 128 is not a MIDI key 0-127"},
        {"-1\n0\n127\n60\n69\n440\n0\n", "line 1: the map size -1 is out of range"},
        {"2\n0\n127\n60\n69\n440\n0\n0\ny\n", "line 9: map entry 1 \"y\" is neither a scale degree nor x"},
        {"0\n0\n127\n6O\n69\n440\n0\n", "line 4: the middle key \"6O\" is not a whole number"},
        {"1\n0\n127\n60\n69\n440\n0\n+-5\n", "line 8: map entry 0 \"+-5\" is neither a scale degree nor x"},
    };
    for (const Case& c : cases) {
        const KeyboardMappingRead read = read_keyboard_mapping(c.text);
        EXPECT_FALSE(read.mapping) << c.reason;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << "got: " << read.error;
        EXPECT_TRUE(read.error.starts_with("keyboard mapping: ")) << read.error;
    }
}

TEST(KeyTables, FollowTheFormatsArithmetic) {
    // Without a mapping: the 1/1 on key 60 at 261.6255653 Hz, one key a degree.
    const ScalaScale edo19 = scale_of([] {
        // std::to_string keeps six decimals, so a degree is off by at most 0.0000005 cents, within
        // the tolerance of 0.000001 used below. The period is written exactly, so the error does
        // not grow from one octave to the next.
        std::string text = "19-EDO\n19\n";
        for (int i = 1; i <= 19; ++i)
            text += std::to_string(1200.0 * i / 19) + "\n";
        return text;
    }());
    const std::optional<KeyTable> nineteen = map_keys(edo19, KeyboardMapping{});
    ASSERT_TRUE(nineteen);
    for (int key = 0; key < 128; ++key)
        EXPECT_NEAR(cents_between(nineteen->frequency(key), 261.6255653 * std::exp2((key - 60) / 19.0)), 0.0, 1e-6)
            << key;

    // Middle key 62, reference key 69 at 440 Hz: the just scale's 1/1 on D.
    const ScalaScale just = scale_of("just\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n");
    // Reference key 69 is 7 keys above middle key 62, and degree 7 is 3/2, which puts key 62 at
    // 440 / 1.5, about 293.33 Hz. Key 66 is degree 4, a 5/4 above that. Key 50 is a full period
    // below key 62, so half its frequency.
    const std::optional<KeyTable> on_d = map_keys(just, mapping_of("0\n0\n127\n62\n69\n440.0\n0\n"));
    ASSERT_TRUE(on_d);
    EXPECT_DOUBLE_EQ(on_d->frequency(69), 440.0);
    EXPECT_DOUBLE_EQ(on_d->frequency(62), 440.0 / 1.5);
    EXPECT_DOUBLE_EQ(on_d->frequency(66), 440.0 / 1.5 * 1.25);
    EXPECT_DOUBLE_EQ(on_d->frequency(50), 440.0 / 3.0);

    // A reference key the mapping leaves unmapped is placed linearly.
    const std::optional<KeyTable> gaps = map_keys(just, mapping_of("2\n0\n127\n60\n61\n100.0\n0\n0\nx\n"));
    ASSERT_TRUE(gaps);
    EXPECT_FALSE(gaps->mapped(61));
    // Key 61 sounds nothing itself but still fixes the pitch: counted one key a degree it is
    // degree 1, 16/15, so key 60 gets 100 / (16/15) = 93.75 Hz.
    EXPECT_DOUBLE_EQ(gaps->frequency(60), 100.0 / (16.0 / 15.0));
    // Key 62 repeats entry 0 one formal octave (the scale's 12 degrees) up.
    EXPECT_DOUBLE_EQ(gaps->frequency(62), 100.0 / (16.0 / 15.0) * 2.0);
}

TEST(KeyTables, TwelveToneEqualAsAScaleMatchesTheBuiltInTable) {
    const ScalaScale tet = scale_of("12-TET\n12\n100.\n200.\n300.\n400.\n500.\n600.\n700.\n800.\n900.\n1000.\n1100.\n2/1\n");
    const std::optional<KeyTable> table = map_keys(tet, KeyboardMapping{});
    ASSERT_TRUE(table);
    const KeyTable built_in;
    // Compared in cents, so the tolerance means the same for the lowest key as for the highest.
    for (int key = 0; key < 128; ++key)
        EXPECT_NEAR(cents_between(table->frequency(key), built_in.frequency(key)), 0.0, 1e-6) << key;
}

TEST(Tuning, KeepsALatin1FileAsUtf8SoThatItsStateTextReadsBackTheSame) {
    // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
    // the c of "chelle" is one. The lone E9 and E0 bytes make the whole file Latin-1, so its C3 A9
    // pair counts as two characters and becomes four bytes, C3 83 C2 A9.
    const TuningRead read = Tuning::from_scala("! \xE9" "chelle\nGamme \xE0 temp\xC3\xA9rament \xE9gal\n1\n2/1\n");
    ASSERT_TRUE(read.tuning) << read.error;
    EXPECT_EQ(read.tuning->scale_text(), "! \xC3\xA9" "chelle\nGamme \xC3\xA0 temp\xC3\x83\xC2\xA9rament \xC3\xA9gal\n1\n2/1\n")
        << "one file is Latin-1 throughout or UTF-8 throughout; this one is not UTF-8";
    // The kept text is valid UTF-8 now, so a second reading must leave it alone; converting again
    // would change the text at each save and load.
    const TuningRead again = Tuning::from_scala(read.tuning->scale_text());
    ASSERT_TRUE(again.tuning);
    EXPECT_EQ(again.tuning->scale_text(), read.tuning->scale_text());
    EXPECT_EQ(again.tuning->description(), read.tuning->description());
}

TEST(Tuning, KeepsTheFilesTextAndDescribesItself) {
    TuningRead read = Tuning::from_scala(pentatonic);
    ASSERT_TRUE(read.tuning) << read.error;
    EXPECT_EQ(read.tuning->source(), Tuning::Source::Scala);
    EXPECT_EQ(read.tuning->scale_text(), pentatonic);
    EXPECT_EQ(read.tuning->description(), "A pentatonic scale");
    EXPECT_EQ(Tuning().description(), "12-tone equal temperament");
    EXPECT_EQ(Tuning::from_keys(KeyTable(), "Werckmeister").description(), "MIDI tuning: Werckmeister");

    // A good scale does not rescue a bad mapping: no tuning comes back, and the error carries the
    // mapping's own prefix, so the user can tell which of the two files is at fault.
    const TuningRead bad_map = Tuning::from_scala(pentatonic, "1\n0\n127\n60\n");
    EXPECT_FALSE(bad_map.tuning);
    EXPECT_NE(bad_map.error.find("keyboard mapping: the file ends after 4 of the 7 header values"), std::string::npos)
        << bad_map.error;
}
