// The tray icon with its show, launch and quit menu, and what its clicks do.
#pragma once

#include <string>

#include "platform/shell.hpp"
#include "startup/startup_actions.hpp"

namespace plumoki {

inline constexpr char kTrayId[] = "plumoki-tray";
inline constexpr char kTrayShowItem[] = "show";
inline constexpr char kTrayLaunchItem[] = "launch";
inline constexpr char kTrayQuitItem[] = "quit";

// The tray as the shell builds it, its handlers bound to `shell` and `actions`.
TraySpec make_tray_spec(Shell& shell, const StartupActions& actions);

// A menu item was chosen: show `main`, open the game window, or quit with status 0.
void handle_tray_menu_event(Shell& shell, const StartupActions& actions, const std::string& item_id);

// The primary button was released on the icon (the shell reports no other icon event): show
// `main`.
void handle_tray_icon_event(Shell& shell, const StartupActions& actions);

}  // namespace plumoki
