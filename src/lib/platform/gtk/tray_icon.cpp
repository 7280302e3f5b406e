#include "platform/gtk/tray_icon.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>

namespace plumoki {

struct TrayIcon::Impl {
    TraySpec spec;
    AppIndicator* indicator = nullptr;
    GtkWidget* menu = nullptr;
};

namespace {

struct ItemData {
    TrayIcon::Impl* tray;
    std::string id;
};

void on_item_activated(GtkMenuItem*, gpointer raw) {
    auto* data = static_cast<ItemData*>(raw);
    if (data->tray->spec.on_menu_item) data->tray->spec.on_menu_item(data->id);
}

// The indicator takes its image from a file; write the compiled-in icon where only we look.
Result<std::filesystem::path> write_icon(const config::IconPixels& pixels, const std::string& identifier) {
    const char* runtime = g_get_user_runtime_dir();
    std::filesystem::path dir = std::filesystem::path(runtime) / identifier / "tray";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return fail(error.message());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, config::kIconSize,
                                                 config::kIconSize, config::kIconSize * 4, nullptr, nullptr);
    GError* gerror = nullptr;
    std::filesystem::path file = dir / "plumoki-tray.png";
    gboolean saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &gerror, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        std::string message = gerror ? gerror->message : "the tray image could not be written";
        g_clear_error(&gerror);
        return fail(message);
    }
    return dir;
}

}  // namespace

Result<std::unique_ptr<TrayIcon>> TrayIcon::build(TraySpec spec, const config::IconPixels* icon,
                                                  const std::string& identifier) {
    std::unique_ptr<TrayIcon> tray(new TrayIcon());
    tray->impl_ = std::make_unique<Impl>();
    Impl& impl = *tray->impl_;
    impl.spec = std::move(spec);

    impl.menu = gtk_menu_new();
    if (!impl.menu) return fail("the tray menu could not be built");
    for (const auto& item : impl.spec.menu) {
        GtkWidget* widget = item.id.empty() ? gtk_separator_menu_item_new()
                                            : gtk_menu_item_new_with_label(item.text.c_str());
        if (!widget) return fail("the tray menu item could not be built");
        if (!item.id.empty()) {
            g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activated), new ItemData{&impl, item.id},
                                  [](gpointer data, GClosure*) { delete static_cast<ItemData*>(data); },
                                  GConnectFlags(0));
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(impl.menu), widget);
    }
    gtk_widget_show_all(impl.menu);

    impl.indicator = app_indicator_new(impl.spec.id.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!impl.indicator) return fail("the tray icon could not be built");
    if (icon && impl.spec.with_icon) {
        if (auto dir = write_icon(*icon, identifier)) {
            app_indicator_set_icon_theme_path(impl.indicator, dir->c_str());
            app_indicator_set_icon_full(impl.indicator, "plumoki-tray", impl.spec.tooltip.c_str());
        }
    }
    // Hosts show the item's title as its tooltip.
    app_indicator_set_title(impl.indicator, impl.spec.tooltip.c_str());
    app_indicator_set_menu(impl.indicator, GTK_MENU(impl.menu));
    app_indicator_set_status(impl.indicator, APP_INDICATOR_STATUS_ACTIVE);
    return tray;
}

TrayIcon::~TrayIcon() {
    if (impl_ && impl_->indicator) g_object_unref(impl_->indicator);
}

}  // namespace plumoki
