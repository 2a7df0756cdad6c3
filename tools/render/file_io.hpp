#pragma once
// Whole-file reads, and outputs that appear complete or not at all. Data goes to a
// temporary file first, removed if the work fails. A regular file (or a name not yet
// taken) is then replaced atomically: the temporary file sits beside it, beside the
// final target when the name is a symlink, and is renamed over it. A FIFO, a device
// or standard output ("-") is never replaced: the temporary file sits in the
// temporary folder and its bytes are copied into the target at the end.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quenmira::render {

// Throws RenderError naming `what` (e.g. "preset file") when the file cannot be read.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path, const std::string& what);

// "98.6 GB", "512 bytes": decimal units, as disks are sold.
std::string byte_size_text(std::uint64_t bytes);

// "-" names standard output, and so does any name of the file it is
// (/dev/stdout, /proc/self/fd/1).
bool is_standard_output(const std::filesystem::path& path);

// A file as the system tells files apart: every name of it (hard links, symlinks
// to it) gives the same identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The regular file a name leads to, symlinks followed; none for a name that leads
// to no file, or to a folder, FIFO or device.
std::optional<FileIdentity> regular_file_identity(const std::filesystem::path& path);

class PendingOutputFile {
public:
    // Creates the temporary file; throws RenderError when the target cannot be
    // written (a folder, a socket, a device without write permission, a folder that
    // does not exist or is not writable).
    explicit PendingOutputFile(const std::filesystem::path& target);
    ~PendingOutputFile(); // removes the temporary file unless committed
    PendingOutputFile(const PendingOutputFile&) = delete;
    PendingOutputFile& operator=(const PendingOutputFile&) = delete;

    // The open descriptor of the temporary file, for writers of their own
    // (libsndfile); it stays open until commit.
    int descriptor() const { return descriptor_; }
    void write(std::span<const std::uint8_t> bytes);
    // The target for messages: "'out.wav'", or "standard output".
    const std::string& description() const { return description_; }

    // Throws RenderError when the temporary file's file system (the output's, or
    // the temporary folder's for a stream) has less than `bytes` free (for the file
    // itself; some room for headers is added).
    void check_free_space(std::uint64_t bytes) const;

    // Renames the finished file over the target, or copies it into the stream.
    void commit();

private:
    [[noreturn]] void fail(const std::string& reason) const;
    void copy_into_stream();

    std::filesystem::path target_; // symlinks resolved; empty for standard output
    std::filesystem::path temporary_;
    std::string description_;
    bool stream_ = false; // FIFO, device or standard output
    int descriptor_ = -1;
    bool committed_ = false;
};

void write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The name a temporary file beside `name` gets, as a mkstemp pattern: a dot, the
// name cut short enough (at a character boundary) that the whole pattern is a valid
// file name, and ".XXXXXX".
std::string temporary_name_pattern(const std::string& name);

} // namespace quenmira::render
