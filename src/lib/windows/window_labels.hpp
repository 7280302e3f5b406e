// The labels that name the shell's windows: the widget, the remote page windows and the prefix
// of sticky-note windows. Permissions, the layout file and window events all key on them.
#pragma once

namespace plumoki {

inline constexpr char kMainWindowLabel[] = "main";
inline constexpr char kGameWindowLabel[] = "plumoki-game";
inline constexpr char kLinkWindowLabel[] = "plumoki-link";
inline constexpr char kReplyWindowLabel[] = "plumoki-reply";
inline constexpr char kStickyLabelPrefix[] = "sticky-";

}  // namespace plumoki
