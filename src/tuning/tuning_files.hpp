#pragma once
// Reading the files a user chooses: a Scala scale and, optionally, a keyboard
// mapping. The only files the instrument reads besides writing its log.
#include "tuning/tuning.hpp"

#include <filesystem>

namespace quenmira {

// The tuning of `scale` under `keymap` (an empty path: Scala's default mapping).
// A file that is missing, not a regular file, over 1 MB or not in its format is
// refused with one line naming the file and, for a format error, the line.
TuningRead read_tuning_files(const std::filesystem::path& scale, const std::filesystem::path& keymap = {});

} // namespace quenmira
