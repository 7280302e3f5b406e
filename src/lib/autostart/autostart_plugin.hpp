// The launch-at-login plug-in: the page's enable, disable and is-enabled operations over the
// user's autostart entry, which runs the program with no arguments.
#pragma once

#include <filesystem>
#include <string>

#include "platform/shell.hpp"
#include "util/result.hpp"

namespace plumoki {

inline constexpr char kAutostartEnableFailed[] = "자동 실행을 켜지 못했어요.";
inline constexpr char kAutostartDisableFailed[] = "자동 실행을 끄지 못했어요.";
inline constexpr char kAutostartUnknown[] = "자동 실행 상태를 확인하지 못했어요.";

struct AutostartTarget {
    Result<std::filesystem::path> entry;    // the autostart entry file
    Result<std::filesystem::path> program;  // what it starts
    std::string name;                       // the entry's application name
};

// The entry named for the application's identifier and the running program, both found now:
// later the executable may have been replaced by an update and its link point nowhere.
void register_autostart_plugin(Shell& shell);

void register_autostart_plugin(Shell& shell, AutostartTarget target);

}  // namespace plumoki
