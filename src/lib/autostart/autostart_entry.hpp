// Launch at login on Linux: the user's XDG autostart entry for this program, written, removed
// and read back.
#pragma once

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace plumoki {

// `$XDG_CONFIG_HOME/autostart/<identifier>.desktop`, with `$HOME/.config` when XDG_CONFIG_HOME
// is unset or not absolute.
Result<std::filesystem::path> autostart_entry_path(const std::string& identifier);

// The absolute path of the running executable (/proc/self/exe).
Result<std::filesystem::path> running_program_path();

// Writes the entry through a temporary file beside it, creating its folder when needed.
Status enable_autostart(const std::filesystem::path& entry, const std::string& name,
                        const std::filesystem::path& program);

// Removes the entry; an entry that is not there is already disabled.
Status disable_autostart(const std::filesystem::path& entry);

// Whether the desktop would start something from the entry: it exists, reads as a desktop
// entry, and is neither hidden nor switched off.
Result<bool> autostart_enabled(const std::filesystem::path& entry);

}  // namespace plumoki
