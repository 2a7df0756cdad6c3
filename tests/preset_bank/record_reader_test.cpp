// Reading records from chunk JSON: the accepted forms and the error texts.
#include "preset_bank/chunk_header.hpp"
#include "preset_bank/record_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace quenmira {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* one_parameter_preset = R"({
  "name": "Pad",
  "parameters": [
    {
      "name": "Master volume",
      "value_float": "0.25",
      "value_text": "x"
    }
  ]
})";

TEST(RecordReader, ReadsObjectRecords) {
    const RecordReadResult<PresetRecord> read = read_preset_record(one_parameter_preset);
    ASSERT_TRUE(read.record) << read.error;
    EXPECT_EQ(read.record->name, "Pad");
    ASSERT_EQ(read.record->parameters.size(), 1u);
    EXPECT_EQ(read.record->parameters[0].name, "Master volume");
    EXPECT_EQ(read.record->parameters[0].value_float, "0.25");
    EXPECT_EQ(read.record->parameters[0].value_text, "x");
}

// A record may be an object or an array whose elements follow the field order: name, value_float,
// value_text for a parameter, and name, parameters for a preset. The outermost array here is the
// bank itself, with its preset list as the only element. The forms may be mixed at any level, as
// the second parameter and second preset show.
TEST(RecordReader, ReadsRecordsGivenAsArraysInFieldOrder) {
    const RecordReadResult<BankRecord> bank =
        read_bank_record(R"([[["A", [["p0", "0.5", "t0"], {"name": "p1", "value_float": 0.75, "value_text": "t1"}]],
                                 {"name": "B", "parameters": []}]])");
    ASSERT_TRUE(bank.record) << bank.error;
    ASSERT_EQ(bank.record->presets.size(), 2u);
    EXPECT_EQ(bank.record->presets[0].name, "A");
    ASSERT_EQ(bank.record->presets[0].parameters.size(), 2u);
    EXPECT_EQ(bank.record->presets[0].parameters[0].value_float, "0.5");
    EXPECT_EQ(bank.record->presets[0].parameters[1].value_float, "0.75");
    EXPECT_EQ(bank.record->presets[0].parameters[1].value_text, "t1");
    EXPECT_EQ(bank.record->presets[1].name, "B");
}

// Skipping takes the whole value, however deeply nested. The "name" inside "comment" is therefore
// neither taken for the preset's name, nor counted as a duplicate, nor refused for being a number.
// Known keys may come in any order.
TEST(RecordReader, SkipsUnknownKeysWithTheirValues) {
    const RecordReadResult<PresetRecord> read = read_preset_record(
        R"({"comment": {"deep": [1, {"name": 2}, [[]]]}, "name": "N", "extra": null,
            "parameters": [{"value_text": "t", "flag": true, "value_float": "0.5", "name": "p", "n": [{}]}]})");
    ASSERT_TRUE(read.record) << read.error;
    EXPECT_EQ(read.record->name, "N");
    ASSERT_EQ(read.record->parameters.size(), 1u);
    EXPECT_EQ(read.record->parameters[0].value_float, "0.5");
}

// A value given as a JSON string keeps its spelling, so "0.250" keeps its last zero. A JSON number
// is read and written anew, so 2.5e-1 becomes "0.25". 1E0 is accepted because its exponent makes
// it a floating-point number; a plain 1 is refused in the next test.
TEST(RecordReader, KeepsValueFloatTextsAndWritesJsonNumbersAsNumberText) {
    struct Case {
        const char* json_value;
        const char* text;
    };
    for (const Case c : {Case{"0.25", "0.25"}, Case{"2.5e-1", "0.25"}, Case{"1E0", "1"}, Case{"-0.5", "-0.5"},
                         Case{"\"0.250\"", "0.250"}, Case{"\"1e-3\"", "1e-3"}}) {
        // The array form puts the tested value second, where value_float belongs, and the raw text
        // goes in unquoted so that a case can be either a number or a string.
        const std::string json = std::string(R"({"name": "", "parameters": [["p", )") + c.json_value + R"(, "t"]]})";
        const RecordReadResult<PresetRecord> read = read_preset_record(json);
        ASSERT_TRUE(read.record) << c.json_value << ": " << read.error;
        EXPECT_EQ(read.record->parameters[0].value_float, c.text);
    }
}

TEST(RecordReader, RejectsWhatIsNotARecord) {
    struct Case {
        const char* json;
        const char* error;
    };
    // The expected texts are fragments, so only cases about position include line and column.
    // Columns count from 1 and name the last character read: the lone object {"name": "x"} has 13
    // characters and fails at its closing brace, column 13. Empty input has read nothing and so
    // reports column 0. Strings for value_float must also be finite decimal numbers, which is why
    // "nan" is refused although it is a valid JSON string.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {R"({"name": "x"})", "missing field `parameters` at line 1 column 13"},
        {R"({"name": "x", "parameters": [{"name": "p", "value_float": "0.5"}]})", "missing field `value_text`"},
        {R"({"name": "x", "parameters": [], "name": "y"})", "duplicate field `name`"},
        {R"({"name": "x", "parameters": [["p", 1, "t"]]})", "invalid type: integer `1`, expected f64 or string"},
        {R"({"name": "x", "parameters": [["p", -3, "t"]]})", "invalid type: integer `-3`, expected f64 or string"},
        {R"({"name": "x", "parameters": [["p", 100000000000000000000000, "t"]]})", "expected f64 or string"},
        {R"({"name": "x", "parameters": [["p", true, "t"]]})",
         "invalid type: boolean `true`, expected f64 or string"},
        {R"({"name": "x", "parameters": [["p", null, "t"]]})", "invalid type: null, expected f64 or string"},
        {R"({"name": "x", "parameters": [["p", [], "t"]]})", "invalid type: sequence, expected f64 or string"},
        {R"({"name": "x", "parameters": [["p", {}, "t"]]})", "invalid type: map, expected f64 or string"},
        {R"({"name": "x", "parameters": [["p", "abc", "t"]]})", "invalid value_float \"abc\""},
        {R"({"name": "x", "parameters": [["p", "nan", "t"]]})", "invalid value_float \"nan\""},
        {R"({"name": "x", "parameters": [["p", 1e999, "t"]]})", "number overflow"},
        {R"({"name": 5, "parameters": []})", "invalid type: integer `5`, expected a string"},
        {R"({"name": "x", "parameters": {}})", "invalid type: map, expected a sequence"},
        {R"({"name": "x", "parameters": [["p", "0.5"]]})",
         "invalid length 2, expected struct ParameterRecord with 3 elements"},
        {R"({"name": "x", "parameters": [["p", "0.5", "t", "extra"]]})", "trailing elements"},
        {R"(["x"])", "invalid length 1, expected struct PresetRecord with 2 elements"},
        {R"("x")", "invalid type: string \"x\", expected struct PresetRecord"},
        {R"({"name": "x", "parameters": []} x)", "trailing characters at line 1 column 33"},
        {R"({"name": "x", "parameters": []}})", "trailing characters"},
        {R"({"name": "x", "parameters": [)", "EOF while parsing a"},
        {R"({"name": "x)", "EOF while parsing a string"},
        {R"({"name": "x", "parameters": [], })", "syntax error"},
        {"{\"name\": \"\xFF\", \"parameters\": []}", "UTF-8"},
    };
    for (const Case& c : cases) {
        const RecordReadResult<PresetRecord> read = read_preset_record(c.json);
        // Failure shows in two ways that belong together: the record is absent and the error says
        // why.
        EXPECT_FALSE(read.record) << c.json;
        EXPECT_THAT(read.error, HasSubstr(c.error)) << c.json;
    }
}

// Space, tab, carriage return and line feed are the whitespace JSON allows, and line feeds after
// the value do not count as trailing characters.
TEST(RecordReader, AcceptsWhitespaceAroundTheValue) {
    EXPECT_TRUE(read_preset_record(" \t\r\n{\"name\": \"x\", \"parameters\": []}\n\n ").record);
}

TEST(RecordReader, ReportsLineAndColumnOfTheError) {
    const RecordReadResult<PresetRecord> read = read_preset_record(R"({
  "name": "x",
  "parameters": [
    {
      "name": "p",
      "value_float": 1,)");
    EXPECT_EQ(read.error, "invalid type: integer `1`, expected f64 or string at line 6 column 22");
}

TEST(RecordReader, BankNeedsItsPresetsField) {
    // The misspelt key is skipped like any unknown one, so the error is about the field that never
    // came. An empty preset list, by contrast, is a valid bank to this reader.
    const RecordReadResult<BankRecord> read = read_bank_record(R"({"presetz": []})");
    EXPECT_THAT(read.error, StartsWith("missing field `presets`"));
    EXPECT_TRUE(read_bank_record(R"({"presets": []})").record);
}

TEST(ChunkHeader, LocatesTheJsonAfterTheFirstHeader) {
    const std::string json = "{}";
    const std::string header(chunk_header);
    EXPECT_EQ(locate_chunk_json(header + json), json);
    // Bytes before the header are dropped without being looked at as text, so they need not be
    // valid UTF-8.
    EXPECT_EQ(locate_chunk_json("junk \x01\xFF" + header + json), json);
    // The search stops at the first header; a second one stays in the result as if it were JSON,
    // and refusing it is left to the record reader.
    EXPECT_EQ(locate_chunk_json(header + header + json), header + json);
    // Input without a header comes back whole, so bare JSON can be loaded too.
    EXPECT_EQ(locate_chunk_json(json), json);
    // A header with nothing after it gives an empty text, which the record reader answers with an
    // EOF error.
    EXPECT_EQ(locate_chunk_json(header), "");
    const std::string other_version = "\n\n| vst2 preset data below | format version: 3 |\n\n" + json;
    // The version is part of what is matched. Another version's header is not recognised, and the
    // text comes back with that header still in front.
    EXPECT_EQ(locate_chunk_json(other_version), other_version);
    // The first 49 characters do not yet make a header, so a cut-off one is handed back unchanged
    // as well.
    EXPECT_EQ(locate_chunk_json(header.substr(0, 49)), header.substr(0, 49));
}

} // namespace
} // namespace quenmira
