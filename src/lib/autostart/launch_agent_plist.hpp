// Launch at login on macOS: the per-user launch agent property list that starts the program
// at login with no arguments. Plain text work, so it is built and tested on every platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace plumoki {

// `<home>/Library/LaunchAgents/<label>.plist`.
std::filesystem::path launch_agent_path(const std::filesystem::path& home, std::string_view label);

// The agent with `Label`, `ProgramArguments` holding only `program`, and `RunAtLoad`. Text that
// XML cannot carry (control characters, text that is not UTF-8) fails.
Result<std::string> launch_agent_plist(std::string_view label, std::string_view program);

}  // namespace plumoki
