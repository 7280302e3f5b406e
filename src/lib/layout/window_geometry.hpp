// Saving a live window's geometry into the layout file and putting a window back where a
// stored entry says. The window is asked before the file lock is taken, never under it.
#pragma once

#include <optional>

#include "layout/window_layout.hpp"
#include "platform/shell.hpp"
#include "util/result.hpp"

namespace plumoki {

// The outer position to store for the window: where the desktop says it stands, else (a desktop
// that keeps places to itself) where the program last asked it to stand.
Result<PhysicalPosition> outer_position_to_store(Window& window);

// For the window a window event names: saves its outer position and inner size with `open`,
// keeping the stored always-on-top flag.
Status persist_native_window_layout(Shell& shell, Window& window, bool open);

// The same for a web-view window, with an always-on-top flag to store (absent: keep).
Status persist_webview_window_layout(Shell& shell, Window& window, bool open, std::optional<bool> always_on_top);

// Size, position and always-on-top flag from `layout`; a stored rectangle that lies on no
// monitor is replaced by the middle of one. Each step's failure is ignored. `open` is the
// caller's business.
void apply_window_layout(Window& window, const WindowLayout& layout);

}  // namespace plumoki
