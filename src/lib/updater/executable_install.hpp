// Replacing the running program's file: the new bytes go to a file beside it, reach the disk,
// and then take its name in one rename, so the name always holds a whole program.
#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace plumoki {

// The file the running program was started from, under its present name; fails when that
// file has been removed or replaced since.
Result<std::filesystem::path> running_executable_path();

// Writes `contents` beside `target` (mode 0755), flushes it, renames it over `target` and
// flushes the folder. On failure `target` is as it was and no new file is left behind.
Status replace_executable(const std::filesystem::path& target, std::string_view contents);

}  // namespace plumoki
