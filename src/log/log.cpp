#include "log/log.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <pwd.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace quenmira::log {
namespace {

// The logger is private to the plug-in: never registered with spdlog's registry,
// so a host that uses spdlog itself neither sees nor replaces it.
std::mutex logger_mutex;
std::shared_ptr<spdlog::logger> logger;
std::terminate_handler previous_terminate = nullptr;
int open_count = 0; // plug-in instances with an open log; guarded by logger_mutex

std::shared_ptr<spdlog::logger> current() {
    std::lock_guard lock(logger_mutex);
    return logger;
}

std::string home_directory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

// The log file, written one record at a time straight to its descriptor.
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    ~LogFileSink() override {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }

    // Opens the file for writing, creating it when absent and emptying it, but
    // only when it is a regular file: the open never blocks (a FIFO without a
    // reader would block it for good), and a FIFO, a device or a folder in its
    // place means no log. False when there is none.
    bool open(const std::string& path) {
        descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        if (descriptor_ < 0)
            return false;
        struct stat info {};
        if (::fstat(descriptor_, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(descriptor_, 0) == 0)
            return true; // writes to a regular file never block, whatever the flag says
        ::close(descriptor_);
        descriptor_ = -1;
        return false;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        spdlog::memory_buf_t line;
        formatter_->format(message, line);
        const char* rest = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            const ssize_t written = ::write(descriptor_, rest, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return; // a full disk loses the record, never the plug-in
            rest += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    void flush_() override {}

private:
    int descriptor_ = -1;
};

std::string thread_name() {
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0')
        return "unnamed";
    return name;
}

std::string current_exception_text() {
    const std::exception_ptr exception = std::current_exception();
    if (!exception)
        return "terminate called without an active exception";
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

[[noreturn]] void log_fatal_and_terminate() {
    if (auto log = current()) {
        log->error("thread '{}' panicked: {}", thread_name(), current_exception_text());
        log->flush();
    }
    if (previous_terminate != nullptr)
        previous_terminate();
    std::abort();
}

} // namespace

bool open() {
    const std::string home = home_directory();
    if (home.empty())
        return false;
    const std::string directory = home + "/tmp";
    ::mkdir(directory.c_str(), 0755); // failure (for instance: it exists) is ignored
    std::shared_ptr<spdlog::logger> created;
    try {
        auto sink = std::make_shared<LogFileSink>();
        if (!sink->open(directory + "/Quenmira.log"))
            return false;
        created = std::make_shared<spdlog::logger>("quenmira", std::move(sink));
        created->set_pattern("%H:%M:%S [%l] %v");
        created->set_level(spdlog::level::info);
        created->flush_on(spdlog::level::info);
    } catch (const std::exception&) {
        return false; // out of memory: the plug-in runs without a log
    }
    {
        std::lock_guard lock(logger_mutex);
        logger = created;
        if (open_count++ == 0)
            previous_terminate = std::set_terminate(log_fatal_and_terminate);
    }
    created->info("init");
    return true;
}

void info(std::string_view message) {
    if (auto log = current())
        log->info("{}", message);
}

void error(std::string_view message) {
    if (auto log = current())
        log->error("{}", message);
}

void close() {
    std::lock_guard lock(logger_mutex);
    if (open_count == 0)
        return;
    if (--open_count > 0)
        return;
    // The last instance is going: the host may unload the library next, so the
    // process-wide handler must not point into it any more.
    std::set_terminate(previous_terminate);
    previous_terminate = nullptr;
    if (logger)
        logger->flush();
    logger.reset();
}

} // namespace quenmira::log
