// libFuzzer target for the layout file reader: whatever it accepts must survive the load
// filter and a write-and-read-back unchanged; nothing may crash, hang or overflow the stack.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "layout/layout_json.hpp"
#include "layout/layout_store.hpp"
#include "util/utf8.hpp"

using plumoki::WindowLayoutStore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = plumoki::parse_window_layout_store(text);
    if (!parsed) return 0;
    if (!plumoki::is_utf8_text(text)) std::abort();  // accepted text must be UTF-8

    // Labels read from UTF-8 text are UTF-8, so the writer cannot refuse them.
    auto written = plumoki::serialize_window_layout_store(*parsed);
    if (!written) std::abort();
    auto back = plumoki::parse_window_layout_store(*written);
    if (!back || !(*back == *parsed)) std::abort();

    // The load filter gives a current store that a second pass leaves alone.
    WindowLayoutStore cleaned = *parsed;
    plumoki::migrate_window_layout_store(cleaned);
    WindowLayoutStore again = cleaned;
    plumoki::migrate_window_layout_store(again);
    if (cleaned.version != 2 || !(again == cleaned)) std::abort();
    for (const auto& [label, layout] : cleaned.windows) {
        if (label.empty() || label.size() > 80) std::abort();
        if (layout.width < 220 || layout.width > 4000 || layout.height < 180 || layout.height > 4000) {
            std::abort();
        }
    }
    return 0;
}
