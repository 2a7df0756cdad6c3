#pragma once
#include <string_view>

namespace quenmira::toolkit {

// Calls f with every '\n'-separated line of text (one empty line for "").
template <class F>
void for_each_line(std::string_view text, F&& f) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            f(text.substr(start));
            return;
        }
        f(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace quenmira::toolkit
