/*
 * Builds the tray from a TraySpec: a GTK menu for the XEmbed popup, the same items exported over
 * D-Bus at one object path, and a StatusNotifierItem carrying the id, tooltip, menu path and
 * optional icon. When the item reports that no watcher shows it, its callback shows a
 * GtkStatusIcon fallback, on X11 only, and hides it again once a watcher does. On both paths a
 * primary click goes to on_primary_click_released and menu choices to on_menu_item. Impl owns
 * every GTK and D-Bus object and releases them in its destructor.
 */
#include "platform/gtk/tray_icon.hpp"

#include <gtk/gtk.h>

#include <filesystem>

#include "platform/gtk/dbus_menu.hpp"
#include "platform/gtk/display_backend.hpp"
#include "platform/gtk/menu_item_binding.hpp"
#include "platform/gtk/status_notifier_item.hpp"

namespace plumoki {

namespace {

// Both the exported menu and the item's menu_path use this value, so the item advertises the path
// the menu is really exported at.
constexpr const char* kMenuPath = "/MenuBar";

// Hosts that load icons by name look in a folder; write the compiled-in icon where only we look.
Result<std::filesystem::path> write_icon(GdkPixbuf* pixbuf, const std::string& identifier, const std::string& name) {
    // With identifier X and name N the image goes to <runtime dir>/X/tray/N.png; the folder, not
    // the file, is returned as the theme path.
    std::filesystem::path dir = std::filesystem::path(g_get_user_runtime_dir()) / identifier / "tray";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return fail(error.message());
    GError* gerror = nullptr;
    std::filesystem::path file = dir / (name + ".png");
    if (!gdk_pixbuf_save(pixbuf, file.c_str(), "png", &gerror, nullptr)) {
        std::string message = gerror ? gerror->message : "the tray image could not be written";
        g_clear_error(&gerror);
        return fail(message);
    }
    return dir;
}

// The menu's floating reference is sunk so Impl owns it; on a failed item it is released and null
// is returned. Items with an empty id become separators with no handler.
GtkWidget* build_menu(const std::vector<TrayMenuItem>& items, const MenuItemHandler* on_item) {
    GtkWidget* menu = gtk_menu_new();
    if (!menu) return nullptr;
    g_object_ref_sink(menu);
    for (const auto& item : items) {
        GtkWidget* widget =
            item.id.empty() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.text.c_str());
        if (!widget) {
            g_object_unref(menu);
            return nullptr;
        }
        if (!item.id.empty()) bind_menu_item(widget, "activate", on_item, item.id);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    // Shown now so every item is visible when the menu later pops up.
    gtk_widget_show_all(menu);
    return menu;
}

}  // namespace

struct TrayIcon::Impl {
    TraySpec spec;
    GtkWidget* menu = nullptr;
    GdkPixbuf* pixbuf = nullptr;
    std::unique_ptr<DbusMenu> dbus_menu;
    std::unique_ptr<StatusNotifierItem> item;
    GtkStatusIcon* fallback = nullptr;

    void show_fallback(bool visible);

    // The fallback and the item, whose callbacks reach into this Impl's menu, go before the menus
    // and the pixbuf are released.
    ~Impl() {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (fallback) g_object_unref(fallback);
        G_GNUC_END_IGNORE_DEPRECATIONS
        item.reset();
        dbus_menu.reset();
        if (menu) g_object_unref(menu);
        if (pixbuf) g_object_unref(pixbuf);
    }
};

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

// GtkStatusIcon is the one GTK 3 client of the XEmbed tray; it is deprecated, not gone.
void TrayIcon::Impl::show_fallback(bool visible) {
    // Hiding never builds the icon; if none was built, nothing happens.
    if (!visible) {
        if (fallback) gtk_status_icon_set_visible(fallback, FALSE);
        return;
    }
    // XEmbed is X11's own: on Wayland there is no tray to embed in, only the item above.
    if (!display_is_x11()) return;
    // Built on first need and reused afterwards, so the signals are connected only once.
    if (!fallback) {
        // Without a pixbuf (no icon given, or with_icon false) the status icon starts with no
        // image.
        fallback = pixbuf ? gtk_status_icon_new_from_pixbuf(pixbuf) : gtk_status_icon_new();
        gtk_status_icon_set_name(fallback, spec.id.c_str());
        gtk_status_icon_set_title(fallback, spec.tooltip.c_str());
        gtk_status_icon_set_tooltip_text(fallback, spec.tooltip.c_str());
        // The primary button's release shows the widget; a press, other buttons and the
        // "activate" signal (sent on press) are left alone.
        g_signal_connect(fallback, "button-release-event",
                         G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* event, gpointer data) -> gboolean {
                             auto* impl = static_cast<Impl*>(data);
                             // Returning FALSE for other buttons leaves the event to GTK's own
                             // handling.
                             if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
                             if (impl->spec.on_primary_click_released) impl->spec.on_primary_click_released();
                             return TRUE;
                         }),
                         this);
        g_signal_connect(fallback, "popup-menu",
                         G_CALLBACK(+[](GtkStatusIcon* icon, guint button, guint time, gpointer data) {
                             auto* impl = static_cast<Impl*>(data);
                             // Placed at the icon, with the button and time the signal carried.
                             gtk_menu_popup(GTK_MENU(impl->menu), nullptr, nullptr, gtk_status_icon_position_menu, icon,
                                            button, time);
                         }),
                         this);
    }
    gtk_status_icon_set_visible(fallback, TRUE);
}

G_GNUC_END_IGNORE_DEPRECATIONS

Result<std::unique_ptr<TrayIcon>> TrayIcon::build(TraySpec spec, const config::IconPixels* icon,
                                                  const std::string& identifier) {
    // The constructor is private, so new is used instead of make_unique.
    std::unique_ptr<TrayIcon> tray(new TrayIcon());
    tray->impl_ = std::make_unique<Impl>();
    Impl& impl = *tray->impl_;
    impl.spec = std::move(spec);

    // The handler pointer points into impl.spec, which lives as long as the menu.
    impl.menu = build_menu(impl.spec.menu, &impl.spec.on_menu_item);
    if (!impl.menu) return fail("the tray menu could not be built");
    impl.dbus_menu = std::make_unique<DbusMenu>(kMenuPath, impl.spec.menu, impl.spec.on_menu_item);
    // Any failure here drops the partly built tray with its Impl on return.
    if (!impl.dbus_menu->ok()) return fail("the tray menu could not be exported");

    StatusNotifierItemSpec item;
    item.id = impl.spec.id;
    item.tooltip = impl.spec.tooltip;
    item.menu_path = kMenuPath;
    if (icon && impl.spec.with_icon) {
        // The pixbuf borrows the icon's pixels without copying them; rows are kIconSize * 4 bytes
        // of RGBA, e.g. 128 bytes for a size of 32.
        impl.pixbuf = gdk_pixbuf_new_from_data(icon->data(), GDK_COLORSPACE_RGB, TRUE, 8, config::kIconSize,
                                               config::kIconSize, config::kIconSize * 4, nullptr, nullptr);
        item.icon_pixels = icon;
        // If writing fails, icon_name stays empty and the item has only the pixels; the failure is
        // not reported.
        if (auto dir = write_icon(impl.pixbuf, identifier, impl.spec.id)) {
            item.icon_name = impl.spec.id;
            item.icon_theme_path = dir->string();
        }
    }
    // The callbacks hold a raw pointer; the item that stores them is owned by this same Impl.
    Impl* self = &impl;
    item.on_activate = [self] {
        if (self->spec.on_primary_click_released) self->spec.on_primary_click_released();
    };
    item.on_context_menu = [self](int, int) { gtk_menu_popup_at_pointer(GTK_MENU(self->menu), nullptr); };
    // Inverted on purpose: shown by a watcher hides the fallback, not shown brings it up.
    item.on_shown_changed = [self](bool shown) { self->show_fallback(!shown); };
    impl.item = std::make_unique<StatusNotifierItem>(std::move(item));
    return tray;
}

// Defaulted here, where Impl is a complete type for unique_ptr's deleter.
TrayIcon::~TrayIcon() = default;

}  // namespace plumoki
