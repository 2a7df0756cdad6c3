#pragma once
// The one error type of the render tool: its text is the whole message the user sees.
#include <stdexcept>
#include <string>

namespace quenmira::render {

class RenderError : public std::runtime_error {
public:
    explicit RenderError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace quenmira::render
