#include "platform/gtk/window_icon.hpp"

#include <gtk/gtk.h>

#include "app_config.hpp"

namespace plumoki {

void use_app_icon_for_all_windows() {
    // The pixels are static, so the pixbuf can borrow them.
    const config::IconPixels& icon = config::default_icon_rgba();
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, config::kIconSize,
                                                 config::kIconSize, config::kIconSize * 4, nullptr, nullptr);
    gtk_window_set_default_icon(pixbuf);
    g_object_unref(pixbuf);
}

}  // namespace plumoki
