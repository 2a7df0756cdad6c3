#pragma once
// The catalogue as CLAP parameters: id = catalogue index (stable, never reused).
// Plain values are the sync value 0-1 for continuous parameters and the step
// index 0...n-1 for stepped ones (CLAP needs integer ranges for those).
#include "clap/clap_abi.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quenmira::clap {

// Fills `info` for catalogue index `index`; false beyond the catalogue.
bool parameter_info(std::size_t index, clap_param_info& info);

// Plain value <-> sync value of parameter `index` (a valid index). A plain value
// out of range or not a number is clamped (NaN: the minimum).
double sync_from_plain(std::size_t index, double plain);
double plain_from_sync(std::size_t index, double sync);

// A modulation amount in plain units as an offset of the sync value.
double sync_offset_from_plain(std::size_t index, double amount);

// The display text of a plain value, and the plain value of a typed text.
std::string plain_to_text(std::size_t index, double plain);
std::optional<double> text_to_plain(std::size_t index, std::string_view text);

} // namespace quenmira::clap
