#pragma once
// The manual's table of every parameter, made from the catalogue rows: name,
// group, meaning, range, unit or steps, default.
#include "parameters/parameter_catalogue.hpp"

#include <string>
#include <string_view>

namespace quenmira::manual {

// The Markdown table, one line per parameter in catalogue order, ending in a
// newline. Throws std::runtime_error naming the first row without a meaning.
std::string parameter_table_markdown();

} // namespace quenmira::manual
