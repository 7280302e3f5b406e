// Windows built hidden (sticky notes, the reply page) are shown when their page has loaded;
// a watchdog destroys one that is still hidden after a grace period and records it as closed.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/shell.hpp"
#include "util/named_thread.hpp"
#include "util/result.hpp"

namespace plumoki {

inline constexpr char kWindowLoadWatchdogThreadName[] = "plumoki-window-load-watchdog";
inline constexpr std::chrono::seconds kWindowLoadGrace{8};

// How the window manager starts its helper threads and waits in them; tests replace both.
struct WindowThreads {
    std::function<Status(const std::string& name, std::function<void()> body)> start_thread = spawn_named_thread;
    std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds duration) {
        std::this_thread::sleep_for(duration);
    };
};

// The page-load callback of hidden-built windows: a finished load shows and focuses the window.
void on_window_page_load(Window& window, PageLoadEvent event);

// Starts the watchdog for whatever window carries `label` when it wakes; returns at once.
void destroy_window_if_still_hidden(Shell& shell, const std::string& label, const WindowThreads& threads = {});

// The watchdog's body: after the grace period, a window still hidden is saved as not open
// and destroyed.
void run_window_load_watchdog(Shell& shell, const std::string& label,
                              const std::function<void(std::chrono::milliseconds)>& sleep);

}  // namespace plumoki
