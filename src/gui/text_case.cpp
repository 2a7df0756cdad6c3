/*
 * Shifts only the bytes a to z, by a fixed offset, whatever the locale.
 */
#include "gui/text_case.hpp"

namespace quenmira {

std::string to_upper_ascii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

} // namespace quenmira
