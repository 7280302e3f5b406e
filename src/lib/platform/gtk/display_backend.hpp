// Which of GDK's backends the windows live on. Only X11 lets a window stand where it was left,
// stay above others and keep out of the task bar, so it is preferred wherever an X server answers.
#pragma once

namespace plumoki {

// Before GTK opens its display: X11 first (a Wayland session's XWayland too), else Wayland.
// A GDK_BACKEND that the user set decides instead.
void prefer_x11_backend();

// Whether the display is an X server, the only home of the XEmbed tray.
bool display_is_x11();

// Whether a window can tell where it stands. A Wayland compositor keeps places to itself, and
// GTK then answers 0,0.
bool display_tells_window_places();

}  // namespace plumoki
