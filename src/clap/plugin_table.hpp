#pragma once
// The C side of the CLAP plug-in: the clap_plugin record and its extensions,
// each call guarded so that no exception reaches the host.
#include "clap/clap_abi.hpp"

namespace quenmira::clap {

// A new instance for `host` (nothing of the host is called); null when it
// cannot be built. Freed by the record's own destroy.
const clap_plugin* create_plugin_record(const clap_host* host);

} // namespace quenmira::clap
