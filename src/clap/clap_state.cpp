/*
 * Turns the current program and the bank chunk into one text and back, and moves such bytes
 * through the host's streams. state_text writes the first line that read_state_text takes apart,
 * so the two must change together. Failures come back as return values: false, nullopt or a filled
 * error text.
 */
#include "clap/clap_state.hpp"

#include "preset_bank/preset_bank.hpp"

#include <charconv>

namespace quenmira::clap {

// Program 5 gives the line "QuenmiraClapState 1 program=5", then the chunk unchanged.
std::string state_text(std::size_t program, std::string_view bank_chunk) {
    std::string text(state_magic);
    text += ' ' + std::to_string(state_version) + " program=" + std::to_string(program) + '\n';
    text += bank_chunk;
    return text;
}

namespace {

// Takes a number off the front of the text, which stays as it was on failure. from_chars skips no
// leading blanks and reports a value too large for int as an error.
bool read_number(std::string_view& text, int& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end == text.data()) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool skip(std::string_view& text, std::string_view expected) {
    if (!text.starts_with(expected)) {
        return false;
    }
    text.remove_prefix(expected.size());
    return true;
}

} // namespace

StateRead read_state_text(std::string_view text) {
    StateRead read;
    const std::size_t line_end = text.find('\n');
    std::string_view line = text.substr(0, line_end);
    int version = 0;
    int program = 0;
    if (line_end == std::string_view::npos || !skip(line, state_magic) || !skip(line, " ") ||
        !read_number(line, version)) {
        read.error = "it is not a Quenmira CLAP state";
        return read;
    }
    if (version < 1 || version > state_version) {
        read.error = "its format version " + std::to_string(version) + " is newer than this plug-in reads";
        return read;
    }
    // The line must end right after the number, so "program=5x" is refused. from_chars accepts a
    // minus sign, so the test below zero has to come before the cast to an unsigned size.
    if (!skip(line, " program=") || !read_number(line, program) || !line.empty() || program < 0 ||
        static_cast<std::size_t>(program) >= PresetBank::preset_count) {
        read.error = "its first line names no program between 0 and 127";
        return read;
    }
    read.program = static_cast<std::size_t>(program);
    read.bank_chunk = text.substr(line_end + 1);
    return read;
}

bool write_stream(const clap_ostream& stream, std::string_view bytes) {
    if (stream.write == nullptr) {
        return false;
    }
    while (!bytes.empty()) {
        const std::int64_t written = stream.write(&stream, bytes.data(), bytes.size());
        // A count above what was offered would make remove_prefix run past the view.
        if (written <= 0 || static_cast<std::uint64_t>(written) > bytes.size()) {
            return false; // an error, or a stream that takes nothing more
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::vector<char>> read_stream(const clap_istream& stream, std::string& error) {
    if (stream.read == nullptr) {
        error = "the host's stream cannot be read";
        return std::nullopt;
    }
    std::vector<char> bytes;
    constexpr std::size_t piece = 64 * 1024;
    for (;;) {
        const std::size_t start = bytes.size();
        bytes.resize(start + piece);
        const std::int64_t got = stream.read(&stream, bytes.data() + start, piece);
        if (got < 0 || static_cast<std::uint64_t>(got) > piece) {
            error = "the host's stream reported an error";
            return std::nullopt;
        }
        // Drops the unused part of the piece: after 10 bytes the vector shrinks from 65536 to 10,
        // and the next piece starts at 10.
        bytes.resize(start + static_cast<std::size_t>(got));
        if (got == 0) {
            return bytes;
        }
        if (bytes.size() > max_state_bytes) {
            error = "it is longer than any Quenmira state";
            return std::nullopt;
        }
    }
}

} // namespace quenmira::clap
