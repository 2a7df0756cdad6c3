// The parameters and the program calls as a host sees them.
#include "host/cases/plugin_fixture.hpp"

#include <cmath>
#include <cstring>
#include <vector>

using namespace quenmira::test;

using HostParameters = LoadedPlugin;
using HostPrograms = LoadedPlugin;

// With 151 parameters the last valid index is 150, so 151 is the first one refused. The smallest
// 32-bit integer is written as a subtraction because 2147483648 does not fit an int: the literal
// would become a long, and the braced list would no longer have one element type.
TEST_F(HostParameters, InvalidIndicesAnswerNothingAndChangeNothing) {
    // Parameter 2 acts as a witness. set_parameter gives no reply to check, so a stray write is
    // looked for by reading this value again after the loop.
    const float before = host_.get_parameter(2);
    for (const vst2::int32 index : {151, 152, 191, 192, -1, 1000, -2147483647 - 1}) {
        EXPECT_EQ(display(index), "") << index;
        EXPECT_EQ(name(index), "") << index;
        EXPECT_EQ(host_.get_parameter(index), 0.0f) << index;
        EXPECT_EQ(host_.dispatch(vst2::effCanBeAutomated, index), 0) << index;
        host_.set_parameter(index, 0.75f);
        // The text "1" is valid for parameter 2, for instance, so the refusal here has to come
        // from the index and not from the parser.
        EXPECT_EQ(string_to_parameter(index, "1"), 0) << index;
    }
    EXPECT_EQ(host_.get_parameter(2), before);
}

TEST_F(HostParameters, EveryValidIndexIsAutomatableAndNamed) {
    // Fatal on purpose: the loop bound and the fixed positions checked below mean little if the
    // count is different.
    ASSERT_EQ(host_.effect()->numParams, 151);
    for (vst2::int32 index = 0; index < host_.effect()->numParams; ++index) {
        EXPECT_EQ(host_.dispatch(vst2::effCanBeAutomated, index), 1) << index;
        EXPECT_FALSE(name(index).empty()) << index;
        EXPECT_FALSE(display(index).empty()) << index;
    }
    // A host addresses parameters by number, so these samples pin the order. Inserting a parameter
    // in the middle would shift the names after it and fail here.
    EXPECT_EQ(name(0), "Master volume");
    EXPECT_EQ(name(33), "Op. 3 mod out");
    EXPECT_EQ(name(48), "Op. 4 mod out");
    EXPECT_EQ(name(59), "LFO 1 target");
    EXPECT_EQ(name(86), "LFO 4 amount");
    // The touch and keyboard parameters come after every earlier index.
    EXPECT_EQ(name(87), "Velocity to volume");
    EXPECT_EQ(name(88), "Bend range");
    EXPECT_EQ(name(89), "Op. 1 velocity");
    EXPECT_EQ(name(112), "Op. 3 rate scale");
    EXPECT_EQ(name(124), "Op. 4 release range");
    // Then the modulation slots and the LFOs' polarity and delay.
    EXPECT_EQ(name(125), "Mod 1 source");
    EXPECT_EQ(name(126), "Mod 1 target");
    EXPECT_EQ(name(127), "Mod 1 amount");
    // The slots take three indices each from 125 on, so slot 6 starts at 125 + 5 * 3 = 140 and its
    // amount is at 142.
    EXPECT_EQ(name(142), "Mod 6 amount");
    EXPECT_EQ(name(143), "LFO 1 polarity");
    EXPECT_EQ(name(144), "LFO 1 delay");
    // Polarity and delay alternate from 143 on: LFO 4 starts at 143 + 3 * 2 = 149, which puts its
    // delay at 150, the last valid index.
    EXPECT_EQ(name(150), "LFO 4 delay");
    // Nothing has been set in this test, so these texts show the values a freshly loaded plug-in
    // starts with.
    EXPECT_EQ(display(125), "Off");
    EXPECT_EQ(display(126), "Master volume");
    EXPECT_EQ(display(127), "0.00%");
    EXPECT_EQ(display(143), "ONE-WAY");
    EXPECT_EQ(display(150), "0.00 s");
}

TEST_F(HostParameters, LabelIsAlwaysEmpty) {
    for (const vst2::int32 index : {0, 86, 87, 124, 125, 150, 1000, -1})
        EXPECT_EQ(host_.text(vst2::effGetParamLabel, index, 32), "") << index;
}

TEST_F(HostParameters, SetParameterIsReadBackAndShown) {
    host_.set_parameter(3, 0.25f);
    EXPECT_EQ(host_.get_parameter(3), 0.25f);
    // The centre is at 0.5, so 0.25 lies 25 hundredths to the left of it.
    EXPECT_EQ(display(3), "-25L");

    host_.set_parameter(2, 1.5f); // kept at the top of the range, as it plays
    EXPECT_EQ(host_.get_parameter(2), 1.0f);
    EXPECT_EQ(display(2), "2.0000");

    // The lower end is held in the same way: a negative value reads back as 0.
    host_.set_parameter(2, -0.5f);
    EXPECT_EQ(host_.get_parameter(2), 0.0f);
}

// Exact comparison is right here, because widening a float to a double loses nothing and narrowing
// it again gives the same float. The list includes values with no short binary form, a tiny one,
// and the largest float below 1, which coarser storage would alter.
TEST_F(HostParameters, SingleToDoubleToSingleIsExact) {
    const float values[] = {0.0f, 1.0f, 0.1f, 0.333333343f, 1e-30f, 0.999999940f};
    for (const float value : values) {
        host_.set_parameter(20, value);
        EXPECT_EQ(host_.get_parameter(20), value);
    }
}

// The rows run in order on one plug-in instance, so each starts from what earlier rows left. For
// example, "1" moves parameter 2 to 0.5, and the refused "loud" after it must leave that 0.5 in
// place.
TEST_F(HostParameters, TextEntryGoesThroughTheParameterParsers) {
    struct Case {
        vst2::int32 index;
        const char* text;
        vst2::intptr accepted;
        float value_after; // NaN: unchanged
    };
    const float unchanged = std::nanf("");
    // Expected values are normalised positions. A delay of 500 ms on a 10 s scale is 0.5 / 10 =
    // 0.05, an amount of -50 % on a scale from -100 to 100 is 50 / 200 = 0.25, and a choice is its
    // position divided by the last position, as in 3 / 31. Indices 59 and 80 refuse an LFO amount
    // as text, while 126 accepts "LFO 4 amount".
    const Case cases[] = {
        {2, "1", 1, 0.5f},
        {2, "loud", 0, unchanged},
        {3, "L25", 1, 0.25f},
        {3, "60R", 0, unchanged},
        {3, "C", 1, 0.5f},
        {64, "square", 1, 0.75f},
        {64, "SQUARE", 1, 0.75f},
        {64, "REV SQR", 1, 1.0f},
        {33, "1", 1, 0.0f},
        {33, "Operator 2", 1, 1.0f},
        {48, "2", 1, 0.5f},
        {4, "white NOISE", 1, 1.0f},
        {60, "off", 1, 1.0f},
        {63, "ONCE", 1, 1.0f},
        {63, "LOOP", 1, 0.0f},
        {0, "-inf dB", 1, 0.0f},
        {0, "0 dB", 1, 0.5f},
        {0, "+20 dB", 0, unchanged},
        {10, "10", 1, 1.0f},
        {18, "25 %", 1, 0.25f},
        {65, "1", 1, 0.75f},
        {59, "Master frequency", 1, 1.0f / 32.0f},
        {59, "LFO 1 amount", 0, unchanged},
        {87, "50 %", 1, 0.5f},
        {88, "12 st", 1, 0.5f},
        {88, "25", 0, unchanged},
        {90, "steep", 1, 0.5f},
        {91, "127", 1, 1.0f},
        {91, "C-1", 1, 0.0f},
        {92, "-24 dB/oct", 1, 0.0f},
        {93, "+30 dB/oct", 0, unchanged},
        {112, "100%", 1, 1.0f},
        {124, "x10", 1, 1.0f},
        {124, "x2", 0, unchanged},
        {125, "CC 1", 1, 3.0f / 31.0f},
        {125, "Mod wheel", 1, 3.0f / 31.0f},
        {125, "CC 7", 0, unchanged},
        {128, "Random", 1, 11.0f / 31.0f},
        {126, "LFO 4 amount", 1, 1.0f},
        {126, "Op. 1 additive", 0, unchanged},
        {80, "LFO 4 amount", 0, unchanged},
        {127, "-50 %", 1, 0.25f},
        {127, "-150 %", 0, unchanged},
        {142, "100", 1, 1.0f},
        {143, "BIPOLAR", 1, 1.0f},
        {143, "one-way", 1, 0.0f},
        {144, "500 ms", 1, 0.05f},
        {150, "10 s", 1, 1.0f},
        {150, "11 s", 0, unchanged},
    };
    for (const Case& c : cases) {
        const float before = host_.get_parameter(c.index);
        EXPECT_EQ(string_to_parameter(c.index, c.text), c.accepted) << c.index << " " << c.text;
        // NaN compares unequal to everything, itself included, so the marker has to be detected
        // with isnan before the comparison.
        const float expected = std::isnan(c.value_after) ? before : c.value_after;
        EXPECT_EQ(host_.get_parameter(c.index), expected) << c.index << " " << c.text;
    }
    EXPECT_EQ(host_.dispatch(vst2::effString2Parameter, 2, 0, nullptr), 0);
    EXPECT_EQ(string_to_parameter(2, "\xff\xfe"), 0) << "invalid UTF-8 is replaced, then refused";
}

// What the host shows it can type back: every parameter, at values off its
// default and at both ends, through effGetParamDisplay and effString2Parameter.
TEST_F(HostParameters, EveryDisplayTextTypedBackIsAcceptedAndShowsTheSameText) {
    for (const float value : {0.0f, 1.0f, 0.1234f, 0.37f, 0.61f, 0.8888f}) {
        for (vst2::int32 index = 0; index < host_.effect()->numParams; ++index) {
            host_.set_parameter(index, value);
            const std::string shown = display(index);
            // Fatal, because after a refusal the display would still show the old text and the
            // next check would pass without proving anything.
            ASSERT_EQ(string_to_parameter(index, shown.c_str()), 1) << name(index) << " \"" << shown << "\"";
            // The texts are compared and not the values: a display rounds, so the typed value may
            // differ slightly from the one set, yet it has to round to the same text.
            EXPECT_EQ(display(index), shown) << name(index);
        }
    }
}

// Programs are numbered from 0 but their default names count from 1, so program 5 is "006" and the
// last one, 127, is "128".
TEST_F(HostPrograms, SelectRenameAndQuery) {
    EXPECT_EQ(host_.dispatch(vst2::effGetProgram), 0);
    EXPECT_EQ(program_name(), "001");
    EXPECT_EQ(program_name(127), "128");
    EXPECT_EQ(program_name(128), "");
    EXPECT_EQ(program_name(-1), "");

    // The program number travels in the value argument, not in the index.
    host_.dispatch(vst2::effSetProgram, 0, 5);
    EXPECT_EQ(host_.dispatch(vst2::effGetProgram), 5);
    EXPECT_EQ(program_name(), "006");

    host_.dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>("Glass Bell"));
    EXPECT_EQ(program_name(), "Glass Bell");
    EXPECT_EQ(program_name(5), "Glass Bell");
    // The neighbour keeps its default name, which shows that renaming applies to the current
    // program.
    EXPECT_EQ(program_name(4), "005");

    // 2^40 has 32 zero low bits. Cut to 32 bits before the range check it would become 0 and
    // select the first program, so the check has to see the full width.
    for (const vst2::intptr ignored : {vst2::intptr{128}, vst2::intptr{-1}, vst2::intptr{1} << 40}) {
        host_.dispatch(vst2::effSetProgram, 0, ignored);
        EXPECT_EQ(host_.dispatch(vst2::effGetProgram), 5) << ignored;
    }
}

// Each of the two programs has to hold its own value of parameter 2. The middle check also relies
// on program 1 not starting at 0.125.
TEST_F(HostPrograms, ProgramSelectionSwitchesTheParameterValues) {
    host_.set_parameter(2, 0.125f);
    host_.dispatch(vst2::effSetProgram, 0, 1);
    EXPECT_NE(host_.get_parameter(2), 0.125f);
    host_.dispatch(vst2::effSetProgram, 0, 0);
    EXPECT_EQ(host_.get_parameter(2), 0.125f);
}

TEST_F(HostPrograms, LongNamesAreCutOnACharacterBoundary) {
    // 22 ASCII bytes, then a two-byte letter that would straddle the last byte.
    const std::string name = "abcdefghijklmnopqrstuv\xc3\xa9xyz";
    host_.dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>(name.c_str()));
    // With the letter the name would take 22 + 2 = 24 bytes, leaving no room for the terminator,
    // so the whole letter goes and not just its second byte.
    EXPECT_EQ(program_name(), "abcdefghijklmnopqrstuv");
    // Filled with a non-zero byte, so that a terminator found later must have been written by the
    // call.
    std::vector<char> buffer(24, '\x7f');
    host_.dispatch(vst2::effGetProgramNameIndexed, 0, 0, buffer.data());
    EXPECT_NE(std::memchr(buffer.data(), '\0', buffer.size()), nullptr) << "terminated within 24 bytes";
}

TEST_F(HostPrograms, InvalidUtf8InANameIsReplaced) {
    host_.dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>("Pad \xff"));
    // The byte 0xff cannot occur in UTF-8. It becomes U+FFFD, which takes three bytes.
    EXPECT_EQ(program_name(), "Pad \xef\xbf\xbd");
    // A null name is ignored and the current one stays.
    host_.dispatch(vst2::effSetProgramName, 0, 0, nullptr);
    EXPECT_EQ(program_name(), "Pad \xef\xbf\xbd");
}
