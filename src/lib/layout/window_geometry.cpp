#include "layout/window_geometry.hpp"

#include "layout/layout_store.hpp"

namespace plumoki {

Status persist_webview_window_layout(Shell& shell, Window& window, bool open,
                                     std::optional<bool> always_on_top) {
    Result<PhysicalPosition> position = window.outer_position();
    if (!position) return fail("창 위치를 읽지 못했어요.");
    Result<PhysicalSize> size = window.inner_size();
    if (!size) return fail("창 크기를 읽지 못했어요.");
    return write_window_layout(shell, window.label(), position->x, position->y, size->width,
                               size->height, open, always_on_top);
}

Status persist_native_window_layout(Shell& shell, Window& window, bool open) {
    return persist_webview_window_layout(shell, window, open, std::nullopt);
}

void apply_window_layout(Window& window, const WindowLayout& layout) {
    (void)window.set_inner_size({layout.width, layout.height});
    (void)window.set_outer_position({layout.x, layout.y});
    (void)window.set_always_on_top(layout.always_on_top);
    Result<std::optional<Monitor>> monitor = window.current_monitor();
    if (!monitor || !monitor->has_value()) (void)window.center();
}

}  // namespace plumoki
