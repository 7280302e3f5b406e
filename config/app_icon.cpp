#include <string_view>

#include "app_config.hpp"

namespace plumoki::config {
namespace {

// Drawn at 16 x 16 and doubled: '.' lavender field, 'o' dark outline, 'p' pink, 'w' highlight.
// One row of the picture a line.
// clang-format off
constexpr std::string_view kHeart[16] = {
    "................",
    "..oooo....oooo..",
    ".oppppo..oppppo.",
    "oppwwppooppppppo",
    "oppwpppppppppppo",
    "oppppppppppppppo",
    "oppppppppppppppo",
    ".oppppppppppppo.",
    "..oppppppppppo..",
    "...oppppppppo...",
    "....oppppppo....",
    ".....oppppo.....",
    "......oppo......",
    ".......oo.......",
    "................",
    "................",
};
// clang-format on

struct Rgb {
    std::uint8_t r, g, b;
};

Rgb colour_of(char cell) {
    switch (cell) {
        case 'o': return {0x3a, 0x24, 0x4f};
        case 'p': return {0xff, 0x7e, 0xb9};
        case 'w': return {0xff, 0xe4, 0xf1};
        default: return {0xd9, 0xcc, 0xf2};
    }
}

IconPixels draw_icon() {
    IconPixels pixels{};
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            Rgb colour = colour_of(kHeart[y / 2][x / 2]);
            std::size_t at = static_cast<std::size_t>(y * kIconSize + x) * 4;
            pixels[at] = colour.r;
            pixels[at + 1] = colour.g;
            pixels[at + 2] = colour.b;
            pixels[at + 3] = 0xff;
        }
    }
    return pixels;
}

}  // namespace

const IconPixels& default_icon_rgba() {
    static const IconPixels pixels = draw_icon();
    return pixels;
}

}  // namespace plumoki::config
