#pragma once
// Whole-file reads, and output files that appear complete or not at all: data goes to a
// temporary file in the target folder, which is renamed over the target on commit and
// removed if the work fails.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quenmira::render {

// Throws RenderError naming `what` (e.g. "preset file") when the file cannot be read.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path, const std::string& what);

class PendingOutputFile {
public:
    // Creates the temporary file; throws RenderError when the folder is not writable.
    explicit PendingOutputFile(std::filesystem::path target);
    ~PendingOutputFile(); // removes the temporary file unless committed
    PendingOutputFile(const PendingOutputFile&) = delete;
    PendingOutputFile& operator=(const PendingOutputFile&) = delete;

    // The open descriptor of the temporary file; whoever writes through it may close
    // it (release_descriptor) or leave that to commit.
    int descriptor() const { return descriptor_; }
    void release_descriptor() { descriptor_ = -1; }
    void write(std::span<const std::uint8_t> bytes);
    const std::filesystem::path& target() const { return target_; }

    // Flushes, closes and renames the temporary file over the target.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int descriptor_ = -1;
    bool committed_ = false;
};

void write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

} // namespace quenmira::render
