#include "startup/setup_shell.hpp"

#include "layout/layout_store.hpp"
#include "layout/window_geometry.hpp"
#include "startup/tray.hpp"
#include "window_events/window_events.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {

Status setup_shell(Shell& shell, const StartupActions& actions) {
    (void)shell.hide_from_taskbar();

    // Without the clock the page still wakes on `main`'s focus and on its own timers.
    (void)actions.start_thread(kSyncClockThreadName, [&shell, sleep = actions.sleep] { run_sync_clock(shell, sleep); });

    // A plain read: nothing else writes the file yet.
    WindowLayoutStore store = load_window_layouts(shell);

    if (std::shared_ptr<Window> main = shell.window(kMainWindowLabel)) {
        if (auto entry = store.windows.find(kMainWindowLabel); entry != store.windows.end()) {
            apply_window_layout(*main, entry->second);
        }
    }

    const std::string prefix = kStickyLabelPrefix;
    for (const auto& [label, layout] : store.windows) {
        if (!label.starts_with(prefix) || !layout.open) continue;
        std::string note_id = label.substr(prefix.size());
        if (!is_valid_note_id(note_id)) continue;
        // A note whose thread cannot start stays closed this time and is tried at the next start.
        (void)actions.start_thread(kStickyRestoreThreadName, [&shell, actions, note_id, on_top = layout.always_on_top] {
            restore_sticky_note(shell, actions, note_id, on_top);
        });
    }

    return shell.build_tray(make_tray_spec(shell, actions));
}

void run_sync_clock(Shell& shell, const std::function<void(std::chrono::milliseconds)>& sleep) {
    for (;;) {
        sleep(kSyncClockPeriod);
        (void)shell.emit(kDesktopSyncRequestEvent, nullptr);
    }
}

void restore_sticky_note(Shell& shell, const StartupActions& actions, const std::string& note_id, bool always_on_top) {
    // A failure leaves the entry open, so the next start tries again.
    (void)actions.open_sticky_note_blocking(shell, note_id, std::nullopt, std::nullopt, always_on_top);
}

}  // namespace plumoki
