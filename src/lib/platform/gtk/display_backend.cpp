/*
 * Queries the GDK display and sets the backend preference, which must run before GTK opens its
 * display.
 */
#include "platform/gtk/display_backend.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <cstdlib>

namespace plumoki {

void prefer_x11_backend() {
    // Acts only when GDK_BACKEND is unset; the order of the list tries X11 before Wayland.
    if (std::getenv("GDK_BACKEND") == nullptr) gdk_set_allowed_backends("x11,wayland");
}

bool display_is_x11() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

bool display_tells_window_places() {
    GdkDisplay* display = gdk_display_get_default();
    // Any display that is not Wayland counts as telling places, not only X11.
    return display != nullptr && !GDK_IS_WAYLAND_DISPLAY(display);
}

}  // namespace plumoki
