#pragma once
// Reads the JSON text of a preset or bank record.
//
// A record is an object with all of its fields (a repeated field is an error,
// unknown keys are skipped with their values) or an array of its field values in
// field order. Names and display texts are strings; value_float is a string that
// holds a decimal number, or a JSON number with a fraction or exponent, kept as
// its shortest decimal text. Whitespace may surround the value, nothing else.
// Errors read like "missing field `value_text` at line 9 column 9".
#include "preset_bank/preset_records.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quenmira {

template <typename Record>
struct RecordReadResult {
    std::optional<Record> record; // absent on error
    std::string error;            // the reader's text when the record is absent
};

RecordReadResult<PresetRecord> read_preset_record(std::string_view json);
RecordReadResult<BankRecord> read_bank_record(std::string_view json);

} // namespace quenmira
