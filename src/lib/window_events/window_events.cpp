#include "window_events/window_events.hpp"

#include <limits>
#include <optional>

#include "layout/layout_store.hpp"
#include "layout/window_geometry.hpp"
#include "window_events/window_layout_debouncer.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {
namespace {

// Counts the change and starts the label's layout thread if none is pending.
void schedule_layout_save(Shell& shell, const std::string& label) {
    auto* debouncer = shell.state<WindowLayoutDebouncer>();
    if (debouncer == nullptr) return;
    std::uint64_t counter = 0;
    bool is_new = false;
    {
        BreakableMutex::Guard guard = debouncer->mutex.lock();
        if (guard.broken()) return;
        auto [entry, inserted] = debouncer->counters.try_emplace(label, 0);
        is_new = inserted;
        if (entry->second != std::numeric_limits<std::uint64_t>::max()) ++entry->second;
        counter = entry->second;
    }
    if (!is_new) return;  // the running thread sees the raised counter
    // If the thread cannot start, the entry stays without one: later changes only count.
    (void)debouncer->start_thread(kLayoutThreadName,
                                  [&shell, label, counter] { schedule_window_layout_persist(shell, label, counter); });
}

void forget_pending_save(Shell& shell, const std::string& label) {
    auto* debouncer = shell.state<WindowLayoutDebouncer>();
    if (debouncer == nullptr) return;
    BreakableMutex::Guard guard = debouncer->mutex.lock();
    if (!guard.broken()) debouncer->counters.erase(label);
}

}  // namespace

void handle_window_event(Shell& shell, Window& window, WindowEvent& event) {
    const std::string& label = window.label();
    switch (event.kind) {
        case WindowEvent::Kind::Moved:
        case WindowEvent::Kind::Resized: schedule_layout_save(shell, label); break;
        case WindowEvent::Kind::CloseRequested:
            if (label == kMainWindowLabel) {
                // The widget lives on in the tray; closing only hides it.
                event.prevent_close();
                (void)persist_native_window_layout(shell, window, true);
                (void)window.hide();
            } else if (label.starts_with(kStickyLabelPrefix)) {
                // A pending debounced save must not mark the note open again after this.
                forget_pending_save(shell, label);
                (void)persist_native_window_layout(shell, window, false);
            }
            break;
        case WindowEvent::Kind::Focused:
            if (label == kMainWindowLabel) (void)shell.emit(kDesktopSyncRequestEvent, nullptr);
            break;
        case WindowEvent::Kind::Unfocused:
        case WindowEvent::Kind::Destroyed: break;
    }
}

void schedule_window_layout_persist(Shell& shell, const std::string& label, std::uint64_t seen) {
    auto* debouncer = shell.state<WindowLayoutDebouncer>();
    if (debouncer == nullptr) return;
    for (;;) {
        debouncer->sleep(debouncer->period);
        {
            BreakableMutex::Guard guard = debouncer->mutex.lock();
            if (guard.broken()) return;
            auto entry = debouncer->counters.find(label);
            if (entry == debouncer->counters.end()) return;
            if (entry->second != seen) {
                seen = entry->second;
                continue;
            }
        }

        // The window has been still for a whole period. Its questions may wait for the main
        // thread, which may itself be waiting for the debouncer lock: ask with no lock held.
        std::optional<PhysicalPosition> position;
        std::optional<PhysicalSize> size;
        if (std::shared_ptr<Window> window = shell.window(label)) {
            if (Result<PhysicalPosition> known = outer_position_to_store(*window)) position = *known;
            if (Result<PhysicalSize> read = window->inner_size()) size = *read;
        }

        BreakableMutex::Guard guard = debouncer->mutex.lock();
        if (guard.broken()) return;
        auto entry = debouncer->counters.find(label);
        if (entry == debouncer->counters.end()) return;  // closed meanwhile
        if (entry->second != seen) {
            seen = entry->second;
            continue;
        }
        // Written under the debouncer lock so that a sticky note's close, which takes it
        // first, always lands after this save.
        if (position && size) {
            (void)write_window_layout(shell, label, position->x, position->y, size->width, size->height, true,
                                      std::nullopt);
        }
        debouncer->counters.erase(entry);
        return;
    }
}

}  // namespace plumoki
