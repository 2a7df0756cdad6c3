#include "file_io.hpp"

#include "render_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quenmira::render {
namespace {

std::string system_error_text() { return std::strerror(errno); }

mode_t current_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

std::vector<std::uint8_t> read_file(const std::filesystem::path& path, const std::string& what) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw RenderError("cannot read " + what + " '" + path.string() + "': it is a folder");
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw RenderError("cannot open " + what + " '" + path.string() + "': " + system_error_text());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) throw RenderError("cannot read " + what + " '" + path.string() + "'");
    return bytes;
}

PendingOutputFile::PendingOutputFile(std::filesystem::path target) : target_(std::move(target)) {
    std::error_code error;
    if (std::filesystem::is_directory(target_, error))
        throw RenderError("cannot write '" + target_.string() + "': it is a folder");
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    descriptor_ = mkstemp(pattern.data());
    if (descriptor_ < 0)
        throw RenderError("cannot write '" + target_.string() + "': " + system_error_text());
    temporary_ = pattern;
    // mkstemp creates the file private to the user; a finished output gets the usual mode.
    fchmod(descriptor_, 0666 & ~current_umask());
}

PendingOutputFile::~PendingOutputFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!committed_) unlink(temporary_.c_str());
}

void PendingOutputFile::write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw RenderError("cannot write '" + target_.string() + "': " + system_error_text());
        done += static_cast<std::size_t>(written);
    }
}

void PendingOutputFile::commit() {
    if (descriptor_ >= 0) {
        const bool ok = fsync(descriptor_) == 0;
        const int closed = close(descriptor_);
        descriptor_ = -1;
        if (!ok || closed != 0) throw RenderError("cannot write '" + target_.string() + "': " + system_error_text());
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw RenderError("cannot write '" + target_.string() + "': " + system_error_text());
    committed_ = true;
}

void write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    PendingOutputFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace quenmira::render
