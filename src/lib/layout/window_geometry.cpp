#include "layout/window_geometry.hpp"

#include "layout/layout_store.hpp"
#include "layout/monitor_placement.hpp"

namespace plumoki {

Result<PhysicalPosition> outer_position_to_store(Window& window) {
    constexpr char kUnreadable[] = "창 위치를 읽지 못했어요.";
    Result<std::optional<PhysicalPosition>> read = window.outer_position();
    if (!read) return fail(kUnreadable, read.error());
    if (read->has_value()) return **read;
    // Never 0,0 as if read: the place the program asked for is the one it knows.
    Result<PhysicalPosition> requested = window.requested_position();
    if (!requested) return fail(kUnreadable, requested.error());
    return *requested;
}

Status persist_webview_window_layout(Shell& shell, Window& window, bool open, std::optional<bool> always_on_top) {
    Result<PhysicalPosition> position = outer_position_to_store(window);
    if (!position) return fail(position.error(), position.cause());
    Result<PhysicalSize> size = window.inner_size();
    if (!size) return fail("창 크기를 읽지 못했어요.");
    return write_window_layout(shell, window.label(), position->x, position->y, size->width, size->height, open,
                               always_on_top);
}

Status persist_native_window_layout(Shell& shell, Window& window, bool open) {
    return persist_webview_window_layout(shell, window, open, std::nullopt);
}

namespace {

// Where a window of `size` goes when its stored place is on no monitor: the middle of the
// monitor it stands on now, else of the primary one.
std::optional<PhysicalPosition> centred_place(Window& window, const std::vector<Monitor>& monitors, PhysicalSize size) {
    Result<std::optional<Monitor>> current = window.current_monitor();
    if (current && current->has_value()) return centred_on(**current, size);
    if (!monitors.empty()) return centred_on(monitors.front(), size);
    return std::nullopt;
}

}  // namespace

void apply_window_layout(Window& window, const WindowLayout& layout) {
    const PhysicalSize size{layout.width, layout.height};
    const PhysicalPosition stored{layout.x, layout.y};
    (void)window.set_inner_size(size);
    // Decided on the stored rectangle itself: under a window manager a shown window reports
    // its new place only once the manager has carried the move out.
    Result<std::vector<Monitor>> monitors = window.available_monitors();
    const bool on_a_monitor = monitors && monitor_under(stored, size, *monitors).has_value();
    std::optional<PhysicalPosition> place = stored;
    if (!on_a_monitor) place = monitors ? centred_place(window, *monitors, size) : std::nullopt;
    if (place) {
        (void)window.set_outer_position(*place);
    } else {
        (void)window.center();
    }
    (void)window.set_always_on_top(layout.always_on_top);
}

}  // namespace plumoki
