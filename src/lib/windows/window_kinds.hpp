// The kinds of web-view window the shell opens, in one table: label, page, title, size and
// frame of each. Opening code starts from a kind's `WindowSpec` and adds only what differs per window.
#pragma once

#include <string_view>

#include "app_config.hpp"
#include "platform/shell.hpp"
#include "windows/window_labels.hpp"

namespace plumoki {

struct WindowKind {
    std::string_view label;  // a sticky note's label is this followed by its note id
    WindowUrl::Kind page;
    // App: the page path (a note's id follows); Remote: a path on the service origin, or empty
    // where the page is the link being opened.
    std::string_view path;
    std::string_view title;
    LogicalSize inner_size;
    LogicalSize min_inner_size;
    bool visible;  // false: built hidden and shown once its page has loaded
    bool transparent;
    bool decorations;
    bool shadow;
    bool always_on_top;
    bool skip_taskbar;
};

// One window kind a row.
// clang-format off
// The widget: frameless, transparent, above other windows and off the task bar.
inline constexpr WindowKind kMainWindowKind{
    kMainWindowLabel, WindowUrl::Kind::App, "index.html", config::kProductName, {430, 690}, {330, 520},
    true, true, false, false, true, true};
inline constexpr WindowKind kGameWindowKind{
    kGameWindowLabel, WindowUrl::Kind::Remote, "/plumoki", "플루모키", {1180, 820}, {820, 620},
    true, false, true, true, false, false};
inline constexpr WindowKind kLinkWindowKind{
    kLinkWindowLabel, WindowUrl::Kind::Remote, "", "플루모키 알림", {1040, 760}, {720, 520},
    true, false, true, true, false, false};
inline constexpr WindowKind kReplyWindowKind{
    kReplyWindowLabel, WindowUrl::Kind::Remote, "/plumoki?desktopReply=1", "켈로의 답장", {1180, 820}, {820, 620},
    false, false, true, true, false, false};
// Always-on-top is the caller's choice for each note.
inline constexpr WindowKind kStickyNoteWindowKind{
    kStickyLabelPrefix, WindowUrl::Kind::App, "index.html#sticky/", "켈로 메모", {300, 280}, {220, 190},
    false, true, false, true, false, false};
// clang-format on

// A window of `kind` showing `url`; `label_suffix` follows the kind's label (a note's id).
WindowSpec window_spec(const WindowKind& kind, std::string url, std::string_view label_suffix = {});

}  // namespace plumoki
