#pragma once
// The user's request to stop (SIGINT, SIGTERM): set by the signal handler, read by
// whatever may run or wait long, which then ends with "interrupted" and leaves no
// unfinished output behind.
#include <atomic>

namespace quenmira::render {

extern std::atomic<bool> stop_requested;
static_assert(std::atomic<bool>::is_always_lock_free); // safe to set from a handler

} // namespace quenmira::render
