/*
 * Builds a `WindowSpec` from one row of the kind table and appends the suffix to the kind's label.
 */
#include "windows/window_kinds.hpp"

namespace plumoki {

WindowSpec window_spec(const WindowKind& kind, std::string url, std::string_view label_suffix) {
    WindowSpec spec;
    spec.label = std::string(kind.label) + std::string(label_suffix);
    // The kind's path is not used here: callers pass the full address themselves.
    spec.url = {kind.page, std::move(url)};
    spec.title = kind.title;
    spec.inner_size = kind.inner_size;
    spec.min_inner_size = kind.min_inner_size;
    // Every kind is built resizable and focused, whatever its row says.
    spec.resizable = true;
    spec.visible = kind.visible;
    spec.focused = true;
    spec.transparent = kind.transparent;
    spec.decorations = kind.decorations;
    spec.shadow = kind.shadow;
    spec.always_on_top = kind.always_on_top;
    spec.skip_taskbar = kind.skip_taskbar;
    return spec;
}

}  // namespace plumoki
