#pragma once
// The rule at every format's boundary: each host call answers with a value and no
// exception reaches the host. A call that throws is logged (what was called and
// why) and answers `fallback`; the state is left as the failed call left it.
#include <exception>
#include <string_view>
#include <type_traits>

namespace quenmira {

// Writes "<what>: <reason>" (or just <what>) to the log; never throws.
void log_boundary_failure(const char* what, const char* reason) noexcept;

// A refusal before any instance exists (the host lacks what the plug-in needs):
// the log is opened for this one record.
void log_without_instance(std::string_view message) noexcept;

template <class Call, class Result = std::invoke_result_t<Call&>>
requires(!std::is_void_v<Result>) Result guarded(const char* what, std::type_identity_t<Result> fallback, Call&& call)
noexcept {
    try {
        return call();
    } catch (const std::exception& error) {
        log_boundary_failure(what, error.what());
    } catch (...) {
        log_boundary_failure(what, nullptr);
    }
    return fallback;
}

// The same for calls that answer nothing.
template <class Call>
void guarded(const char* what, Call&& call) noexcept {
    try {
        call();
    } catch (const std::exception& error) {
        log_boundary_failure(what, error.what());
    } catch (...) {
        log_boundary_failure(what, nullptr);
    }
}

} // namespace quenmira
