#pragma once

namespace quenmira {
// Release number and the short git revision the build was configured from
// ("unknown" outside a git checkout).
extern const char* const build_version;
extern const char* const build_revision;
} // namespace quenmira
