#include "commands/window_commands.hpp"

#include <algorithm>
#include <cmath>

#include "commands/link_rule.hpp"
#include "layout/window_geometry.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {

double clamp_window_opacity(double opacity) {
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
    if (!shell.open_with_default_handler(link->serialize())) return fail("기본 브라우저에서 링크를 열지 못했어요.");
    return {};
}

Status set_window_opacity(Window& window, double opacity) {
    if (!window.set_opacity(clamp_window_opacity(opacity))) return fail("창 투명도를 변경하지 못했어요.");
    return {};
}

Status close_current_window(Shell& shell, Window& window) {
    (void)persist_webview_window_layout(shell, window, false, std::nullopt);
    if (!window.request_close()) return fail("포스트잇을 닫지 못했어요.");
    return {};
}

Status show_current_window_when_ready(Window& window) {
    if (!window.show()) return fail("창을 표시하지 못했어요.");
    (void)window.set_focus();
    return {};
}

Status set_current_window_always_on_top(Shell& shell, Window& window, bool enabled) {
    if (!window.set_always_on_top(enabled)) return fail("창의 항상 위 설정을 바꾸지 못했어요.");
    return persist_webview_window_layout(shell, window, true, enabled);
}

}  // namespace plumoki
