// The shell's secondary windows and the widget's return: showing `main`, the game window and
// sticky notes, and the rule for the note ids that name sticky-note windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.hpp"
#include "util/result.hpp"
#include "windows/window_labels.hpp"
#include "windows/window_load_watchdog.hpp"

namespace plumoki {

// 1 to 64 characters, each an ASCII letter, an ASCII digit or "-".
bool is_valid_note_id(std::string_view note_id);

// Brings an existing window back to the user: unminimizes, shows and focuses it, failures
// ignored.
void raise_window(Window& window);

// Raises `main` and saves its layout as open; any thread.
void show_main_window(Shell& shell);

// Opens the game page window, or raises it if it exists; the main thread.
Status show_game_window(Shell& shell);

// Shows `url` (already checked by the link rule) in the link window: loads it into the open one
// and raises it, or builds the window; the main thread.
Status show_link_window(Shell& shell, const std::string& url);

// Opens the note's sticky-note window, or raises (and with x and y, moves) an existing one;
// off the main thread, as it waits for the main thread's answers.
Status open_sticky_note_blocking(Shell& shell, const std::string& note_id, std::optional<double> x,
                                 std::optional<double> y, bool always_on_top);
// The same with the load watchdog's thread start and sleep given.
Status open_sticky_note_blocking(Shell& shell, const std::string& note_id, std::optional<double> x,
                                 std::optional<double> y, bool always_on_top, const WindowThreads& threads);

}  // namespace plumoki
