/*
 * Defines the single stop flag that the whole program shares, initially false.
 */
#include "stop_request.hpp"

namespace quenmira::render {

std::atomic<bool> stop_requested{false};

} // namespace quenmira::render
