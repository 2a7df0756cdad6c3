/*
 * Reads the scale file and the optional mapping file into memory, has them parsed as a tuning, and
 * puts the name of the file at fault in front of any error. Reading stops at the first failure, so
 * the mapping is not opened when the scale cannot be read.
 */
#include "tuning/tuning_files.hpp"

#include "tuning/tuning_text.hpp"

#include <fstream>
#include <optional>
#include <system_error>

namespace quenmira {

namespace {

// Holds either the text or an error; the error is worded to follow "the file" in the caller's
// message.
struct FileText {
    std::optional<std::string> text;
    std::string error;
};

// At most one byte more than the limit is read, so a huge file costs nothing.
FileText read_text(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return {std::nullopt, "cannot be opened (it does not exist)"};
    // Tested before opening, because opening a named pipe can block until something writes to it.
    if (!std::filesystem::is_regular_file(status))
        return {std::nullopt, "is not a regular file"};
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {std::nullopt, "cannot be opened"};
    std::string text(tuning_text::max_file_bytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Reaching the end of a shorter file sets the fail and eof bits but not the bad bit, so only
    // bad means a read error here.
    if (file.bad())
        return {std::nullopt, "cannot be read"};
    text.resize(static_cast<std::size_t>(file.gcount()));
    // A file of exactly the limit passes; the extra byte asked for shows that there is more.
    if (text.size() > tuning_text::max_file_bytes)
        return {std::nullopt, "is over 1 MB"};
    return {std::move(text), {}};
}

std::string named(const std::filesystem::path& path) { return path.filename().string(); }

} // namespace

TuningRead read_tuning_files(const std::filesystem::path& scale, const std::filesystem::path& keymap) {
    FileText scale_text = read_text(scale);
    if (!scale_text.text)
        return {std::nullopt, named(scale) + ": the file " + scale_text.error};
    FileText keymap_text;
    if (!keymap.empty()) {
        keymap_text = read_text(keymap);
        if (!keymap_text.text)
            return {std::nullopt, named(keymap) + ": the file " + keymap_text.error};
    }
    TuningRead read = Tuning::from_scala(std::move(*scale_text.text), keymap_text.text.value_or(""));
    if (!read.tuning) {
        // The reader names the kind of file; the user knows it by its name.
        const bool keymap_fault = read.error.starts_with("keyboard mapping");
        read.error = named(keymap_fault ? keymap : scale) + ": " + read.error;
    }
    return read;
}

} // namespace quenmira
