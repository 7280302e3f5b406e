/*
 * Command bodies that act on the calling window or open links. Each one turns a failed window or
 * shell call into a Korean sentence wrapped around the underlying error.
 */
#include "commands/window_commands.hpp"

#include <algorithm>
#include <cmath>

#include "commands/link_rule.hpp"
#include "layout/window_geometry.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {

double clamp_window_opacity(double opacity) {
    // NaN would pass through clamp unchanged, so it becomes fully opaque. Otherwise 0.1 gives 0.35
    // and 2.0 gives 1.0.
    if (std::isnan(opacity)) return 1.0;
    return std::clamp(opacity, 0.35, 1.0);
}

Status open_link_window(Shell& shell, const std::string& url) {
    auto link = validate_link_url(url);
    if (!link) return fail(link.error());
    return show_link_window(shell, link->serialize());
}

Status open_external_url(Shell& shell, const std::string& url) {
    auto link = validate_link_url(url);
    if (!link) return fail(link.error());
    if (Status opened = shell.open_with_default_handler(link->serialize()); !opened) {
        return fail("기본 브라우저에서 링크를 열지 못했어요.", opened.error());
    }
    return {};
}

Status set_window_opacity(Window& window, double opacity) {
    if (Status set = window.set_opacity(clamp_window_opacity(opacity)); !set) {
        return fail("창 투명도를 변경하지 못했어요.", set.error());
    }
    return {};
}

Status close_current_window(Shell& shell, Window& window) {
    (void)persist_webview_window_layout(shell, window, false, std::nullopt);
    if (Status requested = window.request_close(); !requested)
        return fail("포스트잇을 닫지 못했어요.", requested.error());
    return {};
}

Status show_current_window_when_ready(Window& window) {
    if (Status shown = window.show(); !shown) return fail("창을 표시하지 못했어요.", shown.error());
    (void)window.set_focus();
    return {};
}

Status set_current_window_always_on_top(Shell& shell, Window& window, bool enabled) {
    if (Status set = window.set_always_on_top(enabled); !set) {
        return fail("창의 항상 위 설정을 바꾸지 못했어요.", set.error());
    }
    // The layout is saved only after the flag has changed, and the save's status becomes the
    // command's answer.
    return persist_webview_window_layout(shell, window, true, enabled);
}

}  // namespace plumoki
