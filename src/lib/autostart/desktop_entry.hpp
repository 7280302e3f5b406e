// The XDG autostart entry that starts the program at login: its text, with the program's path
// written so that any desktop reads it back as that one path and no argument.
#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace plumoki {

// The path as one argument of an Exec key: quoted when it holds a reserved character, with the
// quoting escapes, "%%" for "%", and the string escape of backslashes. Paths with control
// characters or that are not UTF-8 cannot be written and fail.
Result<std::string> desktop_entry_exec(std::string_view program);

// The whole entry: an application named `name` that runs `program` with no arguments.
Result<std::string> autostart_desktop_entry(std::string_view name, std::string_view program);

}  // namespace plumoki
