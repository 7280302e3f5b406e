#include <cmath>
#include <limits>

#include "build_settings.hpp"
#include "layout/layout_store.hpp"
#include "layout/window_geometry.hpp"
#include "url/url.hpp"
#include "windows/window_kinds.hpp"
#include "windows/window_load_watchdog.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {
namespace {

// Rounded half away from zero and limited to the signed 32-bit range.
std::int32_t to_physical_coordinate(double value) {
    if (std::isnan(value)) return 0;
    double rounded = std::round(value);
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(rounded);
}

double at_least_zero(double value) { return value > 0 ? value : 0; }

}  // namespace

Status show_game_window(Shell& shell) {
    std::optional<Url> url = parse_url(std::string(build::kServiceOrigin) + std::string(kGameWindowKind.path));
    if (!url) return fail("플루모키 주소를 열지 못했어요.");

    // An open game window is only raised, never reloaded or moved.
    if (std::shared_ptr<Window> existing = shell.window(kGameWindowLabel)) {
        raise_window(*existing);
        return {};
    }

    auto built = shell.build_window(window_spec(kGameWindowKind, url->serialize()));
    if (!built) return fail("플루모키 팝업을 열지 못했어요.", built.error());
    return {};
}

Status open_sticky_note_blocking(Shell& shell, const std::string& note_id, std::optional<double> x,
                                 std::optional<double> y, bool always_on_top) {
    return open_sticky_note_blocking(shell, note_id, x, y, always_on_top, WindowThreads{});
}

Status open_sticky_note_blocking(Shell& shell, const std::string& note_id, std::optional<double> x,
                                 std::optional<double> y, bool always_on_top, const WindowThreads& threads) {
    if (!is_valid_note_id(note_id)) return fail("메모 번호가 올바르지 않아요.");
    const std::string label = kStickyLabelPrefix + note_id;

    if (std::shared_ptr<Window> existing = shell.window(label)) {
        (void)existing->set_always_on_top(always_on_top);
        // An open note is moved in physical pixels, as given (negative values included).
        if (x && y) (void)existing->set_outer_position({to_physical_coordinate(*x), to_physical_coordinate(*y)});
        raise_window(*existing);
        (void)persist_webview_window_layout(shell, *existing, true, always_on_top);
        return {};
    }

    // A plain read: the lock is only for read-modify-write cycles.
    WindowLayoutStore store = load_window_layouts(shell);
    std::optional<WindowLayout> stored;
    if (auto entry = store.windows.find(label); entry != store.windows.end()) stored = entry->second;

    WindowSpec spec = window_spec(kStickyNoteWindowKind, std::string(kStickyNoteWindowKind.path) + note_id, note_id);
    spec.always_on_top = always_on_top;
    // A new note takes logical units, kept on the positive side; without both it is centred.
    if (x && y) spec.position = LogicalPosition{at_least_zero(*x), at_least_zero(*y)};
    spec.on_page_load = on_window_page_load;
    Result<std::shared_ptr<Window>> built = shell.build_window(std::move(spec));
    if (!built) return fail("포스트잇을 꺼내지 못했어요.", built.error());
    Window& window = **built;

    if (stored) {
        apply_window_layout(window, *stored);
        (void)window.set_always_on_top(always_on_top);  // the caller's flag wins over the stored one
    } else {
        Result<std::optional<Monitor>> monitor = window.current_monitor();
        if (!monitor || !monitor->has_value()) (void)window.center();
    }
    (void)persist_webview_window_layout(shell, window, true, always_on_top);
    destroy_window_if_still_hidden(shell, label, threads);
    return {};
}

}  // namespace plumoki
