#pragma once
// The manual's table of every parameter, made from the catalogue: name, group,
// meaning, range, unit or steps, default. The meaning of each row comes from
// parameter_meaning(), one text per kind of row.
#include "parameters/parameter_catalogue.hpp"

#include <string>
#include <string_view>

namespace quenmira::manual {

// What a parameter of this address does, for a player; empty for a row that has
// no text yet (the table is then refused).
std::string_view parameter_meaning(const ParameterAddress& address);

// The Markdown table, one line per parameter in catalogue order, ending in a
// newline. Throws std::runtime_error naming the first parameter without a meaning.
std::string parameter_table_markdown();

} // namespace quenmira::manual
