#pragma once
// What the Scala scale and keyboard mapping readers share: the size limit, the
// walk over the lines that are not comments, and reading one value from a line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quenmira::tuning_text {

// Scala files are a few kilobytes; a larger one is a mistake, not a tuning.
inline constexpr std::size_t max_file_bytes = std::size_t{1} << 20;

// The lines of a text that are not comments (a line starting with '!'), with
// their line numbers counted from 1. A line feed ends a line; a carriage return
// before it is dropped.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}
    // The next line that is not a comment, or nullopt at the end of the text.
    std::optional<std::string_view> next();
    std::size_t line_number() const { return line_number_; } // of the last line read
private:
    std::string_view rest_;
    std::size_t line_number_ = 0;
    bool ended_ = false;
};

// The first whitespace-separated token of a line (empty when it has none).
std::string_view first_token(std::string_view line);
// A whole signed decimal integer (an optional sign and digits, nothing else).
std::optional<std::int64_t> whole_number(std::string_view token);
// A finite decimal number: an optional sign, digits with an optional fraction,
// an optional exponent ("700." reads as 700).
std::optional<double> decimal_number(std::string_view token);
// The token as it appears in a message: quoted, and cut short when long.
std::string quoted(std::string_view token);
// "line N: ", the start of a message about line N.
std::string at_line(std::size_t line);
// The floor division of a by b > 0, with its remainder 0 ≤ r < b.
std::pair<std::int64_t, std::int64_t> floor_divide(std::int64_t a, std::int64_t b);
// Valid UTF-8 as it is; otherwise each byte read as Latin-1, so that a
// description written in either is shown as its author wrote it.
std::string display_text(std::string_view bytes);

} // namespace quenmira::tuning_text
