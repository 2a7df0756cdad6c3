#pragma once
// Who the CLAP plug-in is: the descriptor hosts list and store projects under.
#include "clap/clap_abi.hpp"

namespace quenmira::clap {

// Hosts keep projects under this id: it never changes.
inline constexpr char plugin_id[] = "com.trelvane.quenmira";

const clap_plugin_descriptor& plugin_descriptor();

} // namespace quenmira::clap
