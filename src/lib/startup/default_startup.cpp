/*
 * Wires the start-up hook to the real operations: named threads, real sleeps on the calling
 * thread, and the window manager's show and sticky-note functions. The one-argument setup_shell
 * runs with these, while tests call the two-argument form with their own.
 */
#include <thread>

#include "startup/setup_shell.hpp"
#include "startup/startup_actions.hpp"
#include "util/named_thread.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {

StartupActions default_startup_actions() {
    return StartupActions{
        .start_thread = spawn_named_thread,
        .sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); },
        .show_main_window = show_main_window,
        .show_game_window = show_game_window,
        .open_sticky_note_blocking =
            [](Shell& shell, const std::string& note_id, std::optional<double> x, std::optional<double> y,
               bool always_on_top) { return open_sticky_note_blocking(shell, note_id, x, y, always_on_top); },
    };
}

Status setup_shell(Shell& shell) { return setup_shell(shell, default_startup_actions()); }

}  // namespace plumoki
