#include "instance/host_boundary.hpp"

#include "log/log.hpp"

#include <string>

namespace quenmira {

void log_boundary_failure(const char* what, const char* reason) noexcept {
    try {
        log::error(reason != nullptr ? std::string(what) + ": " + reason : std::string(what));
    } catch (...) {
        // Out of memory while saying so: the host still gets its answer.
    }
}

void log_without_instance(std::string_view message) noexcept {
    try {
        if (log::open()) {
            log::error(message);
            log::close();
        }
    } catch (...) {
        // The host is told through its answer all the same.
    }
}

} // namespace quenmira
