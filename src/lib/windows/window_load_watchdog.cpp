/*
 * Hidden-built windows are shown and focused once their page finishes loading. A helper thread
 * later destroys any that never appeared and saves its layout as not open.
 */
#include "windows/window_load_watchdog.hpp"

#include "layout/window_geometry.hpp"

namespace plumoki {

void on_window_page_load(Window& window, PageLoadEvent event) {
    if (event != PageLoadEvent::Finished) return;
    (void)window.show();
    (void)window.set_focus();
}

// The label is copied into the thread but the shell is captured by reference, so the shell must
// outlive the grace period.
void destroy_window_if_still_hidden(Shell& shell, const std::string& label, const WindowThreads& threads) {
    (void)threads.start_thread(kWindowLoadWatchdogThreadName, [&shell, label, sleep = threads.sleep] {
        run_window_load_watchdog(shell, label, sleep);
    });
}

void run_window_load_watchdog(Shell& shell, const std::string& label,
                              const std::function<void(std::chrono::milliseconds)>& sleep) {
    sleep(kWindowLoadGrace);
    // The window is looked up when the thread wakes, so a window rebuilt under the same label is
    // the one checked.
    std::shared_ptr<Window> window = shell.window(label);
    if (!window) return;
    Result<bool> visible = window->is_visible();
    // A failed visibility query counts as hidden, so that window is destroyed too.
    if (visible && *visible) return;
    // Not reopened at the next start: its page never came up.
    (void)persist_webview_window_layout(shell, *window, false, std::nullopt);
    (void)window->destroy();
}

}  // namespace plumoki
