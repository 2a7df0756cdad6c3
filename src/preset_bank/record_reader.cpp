/*
 * Reads JSON text into a PresetRecord or a BankRecord in one pass, driven by nlohmann's parser
 * events, with no document tree between. A stack of frames holds the open objects and arrays; the
 * top frame and its schema decide which Shape the next value must have, and the value is then
 * stored, skipped or refused. A record is appended when its object or array opens, and its fields
 * are written to the last element, so opening comes before filling. A fault in the presets ends
 * the parse with the first error and its position. A value of the wrong kind among the instance
 * settings leaves that setting at its default and a problem text in the record.
 */
#include "preset_bank/record_reader.hpp"

#include "preset_bank/number_text.hpp"
#include "tuning/tuning.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace quenmira {
namespace {

using Json = nlohmann::json;

// What the reader expects at a place in the text.
enum class Shape : std::uint8_t {
    Bank,
    PresetList,
    Preset,
    ParameterList,
    Parameter,
    Text,
    // A number with a point or an exponent, or a string holding a decimal number. A bare integer
    // such as 1 is refused.
    FloatOrText,
    Instance,    // the bank's instance settings
    MidiChannel, // 1-16; anything else reads as omni, with a problem noted
    Tuning,      // the instance's tuning: a scale's text or key frequencies
    TuningText,  // the text of a .scl or .kbm file, or a dump's name
    KeyList,     // 128 key frequencies in Hz
    KeyFrequency,
    // The value of an unknown key, which is skipped, or an element past the last field of a record
    // given as an array, which is refused.
    Ignored,
};

// The order of the fields carries meaning: an index here is the position in the array form, the
// bit in Frame::seen and, for parameters, the case in text_field(). Reordering a schema means
// changing those uses too.
struct RecordSchema {
    std::string_view type_name;
    std::array<std::string_view, 4> field_names;
    std::array<Shape, 4> field_shapes;
    // Entries from here up to four are unused, and both key() and expected() stop at this count.
    std::size_t field_count;
    // Because these are counted from the front, an optional field has to follow the required ones.
    std::size_t required_count; // the first fields, which must be present
};

// With one required field of two, a bank without "instance" reads well and keeps default settings,
// and so does the array form [[]], a bank with no presets.
constexpr RecordSchema bank_schema{"BankRecord", {"presets", "instance"}, {Shape::PresetList, Shape::Instance}, 2, 1};
constexpr RecordSchema preset_schema{
    "PresetRecord", {"name", "parameters"}, {Shape::Text, Shape::ParameterList}, 2, 2};
// All three fields are required although one is used, so a parameter holding just "value_float"
// fails with "missing field `name`".
constexpr RecordSchema parameter_schema{
    "ParameterRecord", {"name", "value_float", "value_text"}, {Shape::Text, Shape::FloatOrText, Shape::Text}, 3, 3};
// Every instance setting is optional: absent, it keeps its default.
constexpr RecordSchema instance_schema{
    "InstanceSettings", {"midi_channel", "tuning"}, {Shape::MidiChannel, Shape::Tuning}, 2, 0};
// A scale (with its keyboard mapping, optional) or the key frequencies MIDI left.
constexpr RecordSchema tuning_schema{"Tuning",
                                     {"scl", "kbm", "keys", "name"},
                                     {Shape::TuningText, Shape::TuningText, Shape::KeyList, Shape::TuningText},
                                     4,
                                     0};

// Null means that the shape has no named fields. close() uses that to pass over the field checks
// for lists; expected() and key() dereference the result at once, which holds as lists are handled
// before or never opened as maps.
const RecordSchema* schema_of(Shape shape) {
    switch (shape) {
    case Shape::Bank: return &bank_schema;
    case Shape::Preset: return &preset_schema;
    case Shape::Parameter: return &parameter_schema;
    case Shape::Instance: return &instance_schema;
    case Shape::Tuning: return &tuning_schema;
    default: return nullptr;
    }
}

// An open object or array, innermost last.
struct Frame {
    Shape shape;
    // Stays false for the frames of lists, which have no fields to count; otherwise their elements
    // would be measured against a schema.
    bool is_array = false;        // a record given as an array of field values
    std::size_t next_element = 0; // array form: index of the next field
    std::size_t field = 0;        // object form: the field whose value comes next
    bool field_known = false;     // object form: false while skipping an unknown key
    // Eight bits leave room for eight fields; the schemas hold at most four.
    std::uint8_t seen = 0;        // object form: one bit per field already read
};

// The members of a tuning as read, turned into a Tuning when its map closes.
struct TuningPieces {
    std::optional<std::string> texts[3]; // scl, kbm, name: the tuning schema's fields 0, 1, 3
    // Set as soon as the list opens, so an empty list is reported as 0 key frequencies and not as
    // a tuning without keys. A second list starts afresh.
    std::optional<std::vector<double>> keys;
    std::string problem; // the first member that did not read
};

// Counts how far the parser has read, for error positions.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    // The count lives outside the iterator because the parser works on copies; all of them report
    // to the same counter.
    CountingIterator(const char* at, std::size_t* consumed, const char* begin)
        : at_(at),
          consumed_(consumed),
          begin_(begin) {}

    reference operator*() const { return *at_; }
    // The count keeps its highest value, so stepping an older copy does not move the error
    // position back.
    CountingIterator& operator++() {
        ++at_;
        *consumed_ = std::max(*consumed_, static_cast<std::size_t>(at_ - begin_));
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

private:
    const char* at_ = nullptr;
    std::size_t* consumed_ = nullptr;
    const char* begin_ = nullptr;
};

// A callback that returns false stops the parser. The state is not reset after a parse, so each
// text needs a reader of its own, and the text must outlive it, since only a view is kept.
class RecordReader final : public nlohmann::json_sax<Json> {
public:
    RecordReader(Shape root, std::string_view text) : root_(root), text_(text) {}

    // Parses the whole text; false with error() set on any failure.
    bool parse() {
        const CountingIterator first(text_.data(), &consumed_, text_.data());
        const CountingIterator last(text_.data() + text_.size(), &consumed_, text_.data());
        // The last argument makes the parser insist on the end of the text after the root value;
        // that is how trailing characters come to parse_error().
        const bool parsed = Json::sax_parse(first, last, this, nlohmann::detail::input_format_t::json, true);
        if (!parsed && error_.empty())
            fail("invalid JSON");
        return parsed && error_.empty();
    }

    const std::string& error() const { return error_; }
    // Complete only after parse() has returned true; after a failure it may hold half-read
    // presets. The reference is not const so that the record can be moved out.
    BankRecord& bank() { return bank_; }
    PresetRecord& preset() { return preset_; }

    bool null() override { return scalar("null", nullptr, nullptr); }
    bool boolean(bool value) override {
        return scalar(value ? "boolean `true`" : "boolean `false`", nullptr, nullptr);
    }
    // An integer travels in integer_ while the value pointer stays null. So scalar() refuses it
    // for a value_float, yet a channel or a key frequency can still pick it up.
    bool number_integer(number_integer_t value) override {
        integer_ = value;
        return number("integer `" + std::to_string(value) + "`", nullptr);
    }
    bool number_unsigned(number_unsigned_t value) override {
        // Capped so that the cast cannot turn negative: 18446744073709551615 becomes
        // 9223372036854775807, while the description keeps the number as written.
        integer_ = static_cast<long long>(std::min<number_unsigned_t>(value, std::numeric_limits<long long>::max()));
        return number("integer `" + std::to_string(value) + "`", nullptr);
    }
    bool number_float(number_float_t value, const string_t& token) override {
        // Integers too large for 64 bits come here too; they are still integers.
        if (token.find_first_of(".eE") == std::string::npos)
            return number("integer `" + token + "`", nullptr);
        // The spelling decides, not the value: 1e0 counts as floating point though it is whole.
        return number("floating point `" + token + "`", &value);
    }
    bool string(string_t& value) override { return scalar("string \"" + value + "\"", nullptr, &value); }
    bool binary(binary_t&) override { return scalar("bytes", nullptr, nullptr); }

    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool key(string_t& name) override;
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) override;

private:
    Shape expected() const;
    bool scalar(const std::string& description, const double* number, std::string* text);
    bool number(const std::string& description, const double* value);
    bool open(bool is_array);
    bool close();
    void begin_record(Shape shape);
    std::string* text_field(const Frame& record);
    void advance(Frame& record);
    bool fail(const std::string& message);
    bool unexpected(const std::string& description, Shape expected_shape);
    void read_midi_channel(const std::string& description, const std::string* text);
    void instance_problem(const std::string& problem);
    void tuning_problem(const std::string& problem);
    void read_tuning_text(const Frame& record, const std::string& description, std::string* text);
    void read_key_frequency(const std::string& description, const double* value);
    void finish_tuning();

    const Shape root_;
    const std::string_view text_;
    std::size_t consumed_ = 0;
    std::vector<Frame> frames_;
    // While above 0, events only change this depth and frames_ stays untouched, so the skipped
    // content needs no shape.
    std::size_t ignored_depth_ = 0; // nesting inside a skipped value
    // Set when the outermost frame closes; it tells text after a complete record from a syntax
    // error inside one.
    bool root_done_ = false;
    bool after_number_ = false; // the parser has read one character past a number
    std::optional<long long> integer_; // the integer being reported, while it is
    BankRecord bank_;
    TuningPieces tuning_;
    // Filled when the root is a single preset; with a bank as root the presets go into bank_.
    PresetRecord preset_;
    std::string error_;
};

// The open preset is the last one of the bank, as presets are appended on opening and do not nest.
// With a bank as root, one must have been appended before this is called.
PresetRecord& current_preset(Shape root, BankRecord& bank, PresetRecord& preset) {
    return root == Shape::Bank ? bank.presets.back() : preset;
}

// Changes nothing, so it can be asked before a value is stored. In {"presets": [{"name": "A"}]}
// the key "presets" gives PresetList, inside the list each element gives Preset, and the key
// "name" gives Text.
Shape RecordReader::expected() const {
    if (frames_.empty())
        return root_;
    const Frame& top = frames_.back();
    if (top.shape == Shape::PresetList)
        return Shape::Preset;
    if (top.shape == Shape::ParameterList)
        return Shape::Parameter;
    if (top.shape == Shape::KeyList)
        return Shape::KeyFrequency;
    const RecordSchema& schema = *schema_of(top.shape);
    // For a preset given as ["A", []], elements 0 and 1 give Text and ParameterList; a third would
    // give Ignored and be refused as trailing.
    if (top.is_array)
        return top.next_element < schema.field_count ? schema.field_shapes[top.next_element] : Shape::Ignored;
    return top.field_known ? schema.field_shapes[top.field] : Shape::Ignored;
}

// The string that the record's next value fills, for the Text and FloatOrText
// fields.
std::string* RecordReader::text_field(const Frame& record) {
    const std::size_t field = record.is_array ? record.next_element : record.field;
    if (record.shape == Shape::Preset)
        return &current_preset(root_, bank_, preset_).name;
    // Text and FloatOrText occur in the preset and parameter schemas alone, so a record that is
    // not a preset is a parameter here.
    ParameterRecord& parameter = current_preset(root_, bank_, preset_).parameters.back();
    switch (field) {
    case 0: return &parameter.name;
    case 1: return &parameter.value_float;
    default: return &parameter.value_text;
    }
}

// After a field value: an array-form record moves on to its next field.
void RecordReader::advance(Frame& record) {
    if (record.is_array)
        ++record.next_element;
}

// Takes every value that is not an object or array. At most one of number and text is set; both
// are null for null, booleans and integers, which leaves the description to name them in an error.
bool RecordReader::scalar(const std::string& description, const double* number, std::string* text) {
    if (ignored_depth_ > 0)
        return true;
    const Shape shape = expected();
    // A root has to be an object or array. This also comes before the uses of frames_.back()
    // below, which need an open frame.
    if (frames_.empty())
        return unexpected(description, shape);
    if (frames_.back().is_array && shape == Shape::Ignored)
        return unexpected(description, shape);
    switch (shape) {
    case Shape::Ignored: return true;
    case Shape::Instance: instance_problem("instance settings are " + description + ", not a map"); break;
    case Shape::MidiChannel: read_midi_channel(description, text); break;
    case Shape::Tuning: tuning_problem("the tuning is " + description + ", not a map"); break;
    case Shape::TuningText: read_tuning_text(frames_.back(), description, text); break;
    case Shape::KeyList: tuning_problem("the tuning's keys are " + description + ", not a sequence"); break;
    case Shape::KeyFrequency: read_key_frequency(description, number); break;
    case Shape::Text:
        if (text == nullptr)
            return unexpected(description, shape);
        *text_field(frames_.back()) = std::move(*text);
        break;
    case Shape::FloatOrText:
        // A float is turned into text, so that both accepted forms end up as a string in the
        // record.
        if (number != nullptr) {
            *text_field(frames_.back()) = number_text(*number);
        } else if (text != nullptr) {
            // The string is checked but kept as it was spelled, with no rewriting through a
            // double.
            if (!parse_number_text(*text))
                return fail("invalid value_float \"" + *text + "\", expected a decimal number");
            *text_field(frames_.back()) = std::move(*text);
        } else {
            return unexpected(description, shape);
        }
        break;
    default: return unexpected(description, shape);
    }
    // Also reached after a noted problem, so a bank in array form counts an unusable scalar
    // setting as its element.
    advance(frames_.back());
    return true;
}

// The parser reads the character after a number before reporting it; errors about
// the number point at its last digit instead.
bool RecordReader::number(const std::string& description, const double* value) {
    // In "12 " the blank has been read when 12 is reported, so one character is taken off and an
    // error points at column 2. In "12" the text ends at the digit, nothing is taken off, and the
    // column is again 2.
    after_number_ = consumed_ > 0 && consumed_ <= text_.size() &&
                    std::string_view("0123456789+-.eE").find(text_[consumed_ - 1]) == std::string_view::npos;
    const bool accepted = scalar(description, value, nullptr);
    after_number_ = false;
    // A value left here would be taken for the next channel, as read_midi_channel() looks at the
    // integer before the string.
    integer_.reset();
    return accepted;
}

// A setting that does not read is no reason to refuse the presets beside it: it
// keeps its default, and the problem is noted for the log.
void RecordReader::read_midi_channel(const std::string& description, const std::string* text) {
    // A channel number must be a JSON integer. A string is taken only if it parses to the default
    // setting, and a float such as 3.0 is noted as a problem.
    std::optional<MidiChannelSetting> setting;
    if (integer_)
        setting = MidiChannelSetting::channel(*integer_);
    else if (text != nullptr && parse_midi_channel(*text) == MidiChannelSetting())
        setting = MidiChannelSetting();
    // The channel is the one setting so far: its last value decides the problem too.
    bank_.instance.midi_channel = setting.value_or(MidiChannelSetting());
    bank_.instance_problem = setting ? "" : "midi_channel " + description + " is not a channel from 1 to 16";
}

void RecordReader::instance_problem(const std::string& problem) { bank_.instance_problem = problem; }

// Inside an open tuning map the first problem is kept until finish_tuning() reports it. When the
// tuning itself is not a map, no such frame exists, so the outcome is written at once and replaces
// what an earlier "tuning" member gave.
void RecordReader::tuning_problem(const std::string& problem) {
    if (tuning_.problem.empty())
        tuning_.problem = problem;
    // A tuning member given where no tuning map is open is its own last word.
    const bool in_tuning = std::any_of(frames_.begin(), frames_.end(),
                                       [](const Frame& frame) { return frame.shape == Shape::Tuning; });
    if (!in_tuning) {
        bank_.instance.tuning = Tuning();
        bank_.tuning_problem = tuning_.problem;
        tuning_ = {};
    }
}

void RecordReader::read_tuning_text(const Frame& record, const std::string& description, std::string* text) {
    // Fields 0, 1 and 3 go to slots 0, 1 and 2, as field 2 is the key list. The field index can be
    // used directly because a tuning is opened only as a map.
    const std::size_t slot = record.field == 3 ? 2 : record.field;
    if (text == nullptr) {
        tuning_problem("the tuning's " + std::string(tuning_schema.field_names[record.field]) + " is " + description +
                       ", not a string");
        return;
    }
    tuning_.texts[slot] = std::move(*text);
}

// Needs the list that open() created. The range is checked later, so -5 is stored here and refused
// in finish_tuning(). An entry that is no number is not stored, which does no harm to the count,
// as the noted problem ends the tuning first.
void RecordReader::read_key_frequency(const std::string& description, const double* value) {
    if (value != nullptr)
        tuning_.keys->push_back(*value);
    else if (integer_)
        tuning_.keys->push_back(static_cast<double>(*integer_));
    else if (tuning_.problem.empty())
        tuning_.problem = "a key frequency is " + description + ", not a number";
}

// A tuning that does not read is no reason to refuse the presets either: the
// instance plays equal temperament, and the problem is noted for the log.
void RecordReader::finish_tuning() {
    TuningPieces pieces = std::move(tuning_);
    // Needed after the move, since an optional that was moved from still counts as holding a
    // value.
    tuning_ = {};
    // The default is set first, so that each early return below leaves equal temperament in place.
    bank_.instance.tuning = Tuning();
    bank_.tuning_problem = pieces.problem;
    if (!pieces.problem.empty())
        return;
    // Key frequencies take precedence: if a scale is given as well, its texts are not looked at.
    if (pieces.keys) {
        if (pieces.keys->size() != key_count) {
            bank_.tuning_problem = "the tuning lists " + std::to_string(pieces.keys->size()) +
                                   " key frequencies, not " + std::to_string(key_count);
            return;
        }
        KeyTable table;
        for (std::size_t key = 0; key < key_count; ++key) {
            const double hz = (*pieces.keys)[key];
            // Written as a negation so that a NaN, for which every comparison is false, is refused
            // along with negative values.
            if (!(hz >= 0.0) || !std::isfinite(hz)) {
                bank_.tuning_problem = "key " + std::to_string(key) + "'s frequency is not 0 (silent) or above";
                return;
            }
            table.set_frequency(key, hz);
        }
        bank_.instance.tuning = Tuning::from_keys(table, pieces.texts[2].value_or(""));
        return;
    }
    if (!pieces.texts[0]) {
        bank_.tuning_problem = "the tuning holds neither a scale (scl) nor key frequencies (keys)";
        return;
    }
    // A missing keyboard mapping is passed as an empty text, matching the writer, which leaves
    // "kbm" out when its text is empty.
    TuningRead read = Tuning::from_scala(std::move(*pieces.texts[0]), pieces.texts[1].value_or(""));
    if (read.tuning)
        bank_.instance.tuning = std::move(*read.tuning);
    else
        bank_.tuning_problem = std::move(read.error);
}

// Either pushes a frame, starts skipping, or fails. A setting of the wrong kind has its problem
// noted here and its content skipped, so that the presets after it are still read.
bool RecordReader::open(bool is_array) {
    if (ignored_depth_ > 0) {
        // For an unknown key with the value {"a": [1]} the depth goes 1, 2, 1, 0, and normal
        // reading resumes at the 0.
        ++ignored_depth_;
        return true;
    }
    const Shape shape = expected();
    if (!frames_.empty() && frames_.back().is_array && shape == Shape::Ignored)
        return unexpected(is_array ? "sequence" : "map", shape);
    switch (shape) {
    case Shape::Ignored: ignored_depth_ = 1; return true;
    case Shape::MidiChannel:
        read_midi_channel(is_array ? "sequence" : "map", nullptr);
        ignored_depth_ = 1;
        return true;
    case Shape::Instance:
        if (is_array) { // settings are named, so that one a reader does not know can be skipped
            instance_problem("instance settings are a sequence, not a map");
            ignored_depth_ = 1;
            return true;
        }
        frames_.push_back({shape});
        return true;
    case Shape::Tuning:
        if (is_array) {
            tuning_problem("the tuning is a sequence, not a map");
            ignored_depth_ = 1;
            return true;
        }
        // A second tuning map starts from nothing instead of adding to the members of the first.
        tuning_ = {};
        frames_.push_back({shape});
        return true;
    case Shape::KeyList:
        if (!is_array) {
            tuning_problem("the tuning's keys are a map, not a sequence");
            ignored_depth_ = 1;
            return true;
        }
        tuning_.keys.emplace();
        tuning_.keys->reserve(key_count);
        frames_.push_back({shape});
        return true;
    case Shape::TuningText:
    case Shape::KeyFrequency:
        tuning_problem(std::string(shape == Shape::TuningText ? "a text of the tuning" : "a key frequency") + " is a " +
                       (is_array ? "sequence" : "map"));
        ignored_depth_ = 1;
        return true;
    case Shape::PresetList:
    case Shape::ParameterList:
        if (!is_array)
            return unexpected("map", shape);
        frames_.push_back({shape});
        return true;
    case Shape::Bank:
    case Shape::Preset:
    case Shape::Parameter:
        // The record must exist before its first field arrives, because text_field() and
        // current_preset() take the last element.
        begin_record(shape);
        frames_.push_back({shape, is_array});
        return true;
    default: return unexpected(is_array ? "sequence" : "map", shape);
    }
}

// A bank and a root preset need nothing appended, as bank_ and preset_ are there from the start.
void RecordReader::begin_record(Shape shape) {
    if (shape == Shape::Preset && root_ == Shape::Bank)
        bank_.presets.emplace_back();
    else if (shape == Shape::Parameter)
        current_preset(root_, bank_, preset_).parameters.emplace_back();
}

bool RecordReader::key(string_t& name) {
    if (ignored_depth_ > 0)
        return true;
    // Keys arrive only inside an object, and outside skipped content the open objects are records
    // with a schema.
    Frame& record = frames_.back();
    const RecordSchema& schema = *schema_of(record.shape);
    const auto* const names_end = schema.field_names.begin() + schema.field_count;
    const auto* const found = std::find(schema.field_names.begin(), names_end, name);
    // Set anew for each key. After an unknown one, field still holds the previous index, and this
    // flag keeps the value from being stored there.
    record.field_known = found != names_end;
    if (!record.field_known)
        return true;
    record.field = static_cast<std::size_t>(found - schema.field_names.begin());
    // "value_text" is field 2 and so bit 4. Two "presets" or two "instance" keys in a bank are
    // refused, while a repeated "midi_channel" is let through.
    const auto bit = static_cast<std::uint8_t>(1u << record.field);
    // A setting given twice takes the later value, as it would in most readers.
    if ((record.seen & bit) != 0 && record.shape != Shape::Instance && record.shape != Shape::Tuning)
        return fail("duplicate field `" + name + "`");
    record.seen |= bit;
    return true;
}

bool RecordReader::close() {
    if (ignored_depth_ > 0) {
        --ignored_depth_;
        return true;
    }
    // Copied, as the frame is popped before the checks; afterwards the top of the stack is the
    // parent, which advance() needs.
    const Frame record = frames_.back();
    frames_.pop_back();
    if (const RecordSchema* schema = schema_of(record.shape)) {
        // An array has no names, so its length is checked instead: the preset ["A"] fails with
        // "invalid length 1, expected struct PresetRecord with 2 elements".
        if (record.is_array && record.next_element < schema->required_count)
            return fail("invalid length " + std::to_string(record.next_element) + ", expected struct " +
                        std::string(schema->type_name) + " with " + std::to_string(schema->required_count) +
                        " elements");
        for (std::size_t field = 0; !record.is_array && field < schema->required_count; ++field) {
            if ((record.seen & (1u << field)) == 0)
                return fail("missing field `" + std::string(schema->field_names[field]) + "`");
        }
    }
    // Judged only when the map closes, since its members can come in any order.
    if (record.shape == Shape::Tuning)
        finish_tuning();
    if (frames_.empty())
        root_done_ = true;
    else
        advance(frames_.back());
    return true;
}

// Names the value found and the kind wanted: a null as preset name gives "invalid type: null,
// expected a string". An extra array element has a wording of its own, as its type is not what is
// wrong.
bool RecordReader::unexpected(const std::string& description, Shape expected_shape) {
    std::string expectation;
    switch (expected_shape) {
    case Shape::Bank:
    case Shape::Preset:
    case Shape::Parameter:
    case Shape::Instance: expectation = "struct " + std::string(schema_of(expected_shape)->type_name); break;
    case Shape::MidiChannel: expectation = "a channel"; break;
    case Shape::Tuning:
    case Shape::TuningText:
    case Shape::KeyList:
    case Shape::KeyFrequency: expectation = "a tuning"; break;
    case Shape::PresetList:
    case Shape::ParameterList: expectation = "a sequence"; break;
    case Shape::Text: expectation = "a string"; break;
    case Shape::FloatOrText: expectation = "f64 or string"; break;
    case Shape::Ignored: return fail("trailing elements in a record given as an array");
    }
    return fail("invalid type: " + description + ", expected " + expectation);
}

// Called for faults the parser finds itself; those found by the callbacks have already gone
// through fail().
bool RecordReader::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) {
    if (root_done_)
        return fail("trailing characters");
    std::string message = exception.what();
    // nlohmann's texts start with "[json.exception.…] " and, for syntax errors,
    // "parse error at line L, column C: "; the position is added below instead.
    if (const std::size_t id_end = message.find("] "); id_end != std::string::npos)
        message.erase(0, id_end + 2);
    if (message.starts_with("parse error")) {
        if (const std::size_t colon = message.find(": "); colon != std::string::npos)
            message.erase(0, colon + 2);
    }
    // Cut-off text is recognised by the library's wording. Should that wording differ, the message
    // is passed on as it is and the read still fails.
    if (message.find("unexpected end of input") != std::string::npos ||
        message.find("missing closing quote") != std::string::npos) {
        // Tested before the object and array cases, because the message for an unclosed key also
        // says that an object was being parsed.
        if (message.find("closing quote") != std::string::npos)
            return fail("EOF while parsing a string");
        if (message.find("parsing object") != std::string::npos)
            return fail("EOF while parsing an object");
        if (message.find("parsing array") != std::string::npos)
            return fail("EOF while parsing a list");
        return fail("EOF while parsing a value");
    }
    return fail(message);
}

// Keeps the first error and returns false, so that a callback can stop the parser with "return
// fail(...)".
bool RecordReader::fail(const std::string& message) {
    if (!error_.empty())
        return false;
    // The subtraction cannot go below 0, as number() sets the flag only when something has been
    // read.
    const std::size_t position = std::min(consumed_, text_.size()) - (after_number_ ? 1 : 0);
    const std::string_view read = text_.substr(0, position);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
    const std::size_t line_start = read.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? read.size() : read.size() - line_start - 1;
    error_ = message + " at line " + std::to_string(line) + " column " + std::to_string(column);
    return false;
}

// The root shape and Record must agree, as the shape decides which member is filled and Record
// which one is returned. A failure returns no record at all, even if some presets had been read.
template <typename Record>
RecordReadResult<Record> read(Shape root, std::string_view json) {
    RecordReader reader(root, json);
    if (!reader.parse())
        return {std::nullopt, reader.error()};
    if constexpr (std::is_same_v<Record, BankRecord>)
        return {std::move(reader.bank()), {}};
    else
        return {std::move(reader.preset()), {}};
}

} // namespace

RecordReadResult<PresetRecord> read_preset_record(std::string_view json) {
    return read<PresetRecord>(Shape::Preset, json);
}

// A returned bank can still carry an instance_problem or a tuning_problem, as settings that could
// not be used do not make the read fail. Broken JSON syntax does, even inside the settings.
RecordReadResult<BankRecord> read_bank_record(std::string_view json) { return read<BankRecord>(Shape::Bank, json); }

} // namespace quenmira
