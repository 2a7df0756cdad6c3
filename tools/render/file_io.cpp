#include "file_io.hpp"

#include "render_error.hpp"
#include "stop_request.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quenmira::render {
namespace {

namespace fs = std::filesystem;

std::string system_error_text() { return std::strerror(errno); }

mode_t current_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Writes all bytes, going on after short writes; false on an error (errno tells
// which). Only a pipe, FIFO or device can block for long, and there a stop request
// (Ctrl-C) arrives as an interrupted or a short write: with `stoppable` it ends the
// writing (errno EINTR), else the write goes on.
bool write_all(int descriptor, const std::uint8_t* bytes, std::size_t size, bool stoppable = false) {
    while (size > 0) {
        if (stoppable && stop_requested.load(std::memory_order_relaxed)) {
            errno = EINTR;
            return false;
        }
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Follows a chain of symlinks to the name it ends at, which may not exist yet.
fs::path resolve_symlinks(fs::path path, const std::string& description) {
    constexpr int kMaxHops = 40; // as the kernel allows
    for (int hops = 0;; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        if (hops == kMaxHops)
            throw RenderError("cannot write " + description + ": too many levels of symbolic links");
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            throw RenderError("cannot write " + description + ": " + error.message());
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

fs::path temporary_folder(const std::string& description) {
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);
    if (error)
        throw RenderError("cannot write " + description + ": no temporary folder (" + error.message() + ")");
    return folder;
}

} // namespace

std::string byte_size_text(std::uint64_t bytes) {
    static constexpr std::array<const char*, 6> units = {"kB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1000)
        return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (value >= 999.95 && unit + 1 < units.size()) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path, const std::string& what) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw RenderError("cannot read " + what + " '" + path.string() + "': it is a folder");
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw RenderError("cannot open " + what + " '" + path.string() + "': " + system_error_text());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad())
        throw RenderError("cannot read " + what + " '" + path.string() + "'");
    return bytes;
}

bool is_standard_output(const std::filesystem::path& path) {
    if (path == "-")
        return true;
    struct stat named {
    }, output{};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

std::optional<FileIdentity> regular_file_identity(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::string temporary_name_pattern(const std::string& name) {
    constexpr std::string_view prefix = ".", suffix = ".XXXXXX";
    constexpr std::size_t room = NAME_MAX - prefix.size() - suffix.size();
    std::size_t kept = std::min(name.size(), room);
    // Never end inside a UTF-8 sequence: back up over its continuation bytes.
    while (kept > 0 && kept < name.size() && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
        --kept;
    return std::string(prefix) + name.substr(0, kept) + std::string(suffix);
}

PendingOutputFile::PendingOutputFile(const std::filesystem::path& target) {
    fs::path folder;
    std::string name;
    if (is_standard_output(target)) {
        description_ = "standard output";
        stream_ = true;
        folder = temporary_folder(description_);
        name = "quenmira-render-output";
    } else {
        description_ = "'" + target.string() + "'";
        // stat follows the links as open() will, /proc's links to pipes included,
        // whose text names no file.
        struct stat info {};
        if (::stat(target.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                fail("it is a folder");
            stream_ = S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode);
            if (!stream_ && !S_ISREG(info.st_mode))
                fail("it is neither a file, nor a FIFO, nor a device");
            // Found out now rather than after the whole render.
            if (stream_ && ::access(target.c_str(), W_OK) != 0)
                fail(system_error_text());
        }
        // A stream is opened by the name given; a file is replaced where its links end.
        target_ = stream_ ? target : resolve_symlinks(target, description_);
        folder = stream_ ? temporary_folder(description_) : target_.has_parent_path() ? target_.parent_path() : ".";
        name = target_.filename().string();
    }
    std::string pattern = (folder / temporary_name_pattern(name)).string();
    descriptor_ = mkstemp(pattern.data());
    if (descriptor_ < 0)
        fail(system_error_text());
    temporary_ = pattern;
    // mkstemp creates the file private to the user; a finished output gets the usual mode.
    if (!stream_)
        fchmod(descriptor_, 0666 & ~current_umask());
}

PendingOutputFile::~PendingOutputFile() {
    if (descriptor_ >= 0)
        close(descriptor_);
    if (!committed_ || stream_)
        unlink(temporary_.c_str());
}

void PendingOutputFile::fail(const std::string& reason) const {
    throw RenderError("cannot write " + description_ + ": " + reason);
}

void PendingOutputFile::write(std::span<const std::uint8_t> bytes) {
    if (!write_all(descriptor_, bytes.data(), bytes.size()))
        fail(system_error_text());
}

void PendingOutputFile::check_free_space(std::uint64_t bytes) const {
    constexpr std::uint64_t kHeaderRoom = 1 << 20;
    struct statvfs info {};
    if (fstatvfs(descriptor_, &info) != 0)
        return; // not known: the writes will tell
    const std::uint64_t available = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    const std::uint64_t needed = bytes + kHeaderRoom;
    if (available < needed)
        throw RenderError("not enough free space for " + description_ + ": it may take " + byte_size_text(needed) +
                          ", and " + temporary_.parent_path().string() + " has " + byte_size_text(available) +
                          " free");
}

void PendingOutputFile::commit() {
    if (stream_) {
        copy_into_stream();
    } else {
        const bool synced = fsync(descriptor_) == 0;
        const int closed = close(descriptor_);
        descriptor_ = -1;
        if (!synced || closed != 0)
            fail(system_error_text());
        if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
            fail(system_error_text());
    }
    committed_ = true;
}

void PendingOutputFile::copy_into_stream() {
    if (lseek(descriptor_, 0, SEEK_SET) != 0)
        fail(system_error_text());
    const bool to_stdout = target_.empty();
    if (stop_requested.load())
        throw RenderError("interrupted");
    // A FIFO blocks here until a reader opens it, as a shell redirection does.
    const int out = to_stdout ? STDOUT_FILENO : ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (out < 0 && errno == EINTR)
        throw RenderError("interrupted"); // Ctrl-C while no one reads
    if (out < 0)
        fail(system_error_text());
    std::vector<std::uint8_t> buffer(1 << 20);
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || !write_all(out, buffer.data(), static_cast<std::size_t>(got), true)) {
            error = errno;
            break;
        }
    }
    if (!to_stdout && ::close(out) != 0 && error == 0)
        error = errno;
    if (error == EINTR)
        throw RenderError("interrupted"); // Ctrl-C while the reader takes no more
    if (error != 0)
        fail(std::strerror(error));
}

void write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    PendingOutputFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace quenmira::render
