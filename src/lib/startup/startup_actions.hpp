// What the start-up hook and the tray act through: the window manager's operations, thread
// start and the sync clock's sleep. The program uses the real ones; tests pass their own.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/shell.hpp"
#include "util/result.hpp"

namespace plumoki {

struct StartupActions {
    std::function<Status(const std::string& name, std::function<void()> body)> start_thread;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<void(Shell&)> show_main_window;
    std::function<Status(Shell&)> show_game_window;
    std::function<Status(Shell&, const std::string& note_id, std::optional<double> x, std::optional<double> y,
                         bool always_on_top)>
        open_sticky_note_blocking;
};

// Named detached threads, real sleeps and the window manager.
StartupActions default_startup_actions();

}  // namespace plumoki
