// One window's remembered geometry and the layout file's root record, as held in memory.
// Positions are outer (frame) positions and sizes inner sizes, both in physical pixels.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace plumoki {

struct WindowLayout {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool open = false;
    bool always_on_top = false;

    bool operator==(const WindowLayout&) const = default;
};

// The version the writer always writes; files below it are legacy.
inline constexpr std::uint8_t kWindowLayoutStoreVersion = 2;

struct WindowLayoutStore {
    std::uint8_t version = 0;
    std::map<std::string, WindowLayout> windows;  // by window label

    bool operator==(const WindowLayoutStore&) const = default;
};

}  // namespace plumoki
