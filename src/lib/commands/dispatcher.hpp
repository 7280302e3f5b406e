// The page's twelve commands: matched by exact name, their arguments read in order, run in
// place on the main thread or as a task, and answered exactly once.
#pragma once

#include <array>
#include <string_view>

#include "platform/shell.hpp"

namespace plumoki {

inline constexpr std::array<std::string_view, 12> kCommandNames = {
    "http_request",        "open_game_window",          "open_link_window",
    "open_external_url",   "open_sticky_note",          "open_reply_window",
    "set_window_opacity",  "close_current_window",      "show_current_window_when_ready",
    "set_current_window_always_on_top", "send_desktop_notification", "native_notification_available",
};

// Gives false for a name outside the table (the shell then rejects the call); otherwise the
// call has been answered or handed to a task that will answer it.
bool dispatch_command(Shell& shell, CommandCall& call);

}  // namespace plumoki
