// The window-event handler: debounced layout saves after moves and resizes, `main` kept alive
// on close, sticky notes recorded as closed, and a page wake-up when `main` gains focus.
#pragma once

#include <cstdint>
#include <string>

#include "platform/shell.hpp"

namespace plumoki {

inline constexpr char kDesktopSyncRequestEvent[] = "desktop-sync-request";
inline constexpr char kLayoutThreadName[] = "plumoki-window-layout";

// Runs on the main thread for every event of every window; never fails.
void handle_window_event(Shell& shell, Window& window, WindowEvent& event);

// The body of one layout thread: waits until the label's counter has stood still for a whole
// period, then saves the window's geometry with `open` true. `seen` is the counter at start.
void schedule_window_layout_persist(Shell& shell, const std::string& label, std::uint64_t seen);

}  // namespace plumoki
