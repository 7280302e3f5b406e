// The tray icon as a StatusNotifierItem on the session bus: its properties, the clicks a tray
// host reports, and registration with the host's watcher whenever one is there.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "app_config.hpp"

namespace plumoki {

struct StatusNotifierItemSpec {
    std::string id;
    std::string tooltip;
    std::string icon_name;        // empty: no icon
    std::string icon_theme_path;  // folder holding "<icon_name>.png"
    const config::IconPixels* icon_pixels = nullptr;
    std::string menu_path;                              // the exported menu's object path
    std::function<void()> on_activate;                  // primary click, reported by the host
    std::function<void(int x, int y)> on_context_menu;  // hosts without a menu of their own
    // Whether a watcher holds the item now: false means the icon is not shown by any host.
    std::function<void(bool shown)> on_shown_changed;
};

class StatusNotifierItem {
public:
    explicit StatusNotifierItem(StatusNotifierItemSpec spec);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Handlers for the bus; public only for the C callbacks.
    GVariant* property(const std::string& name) const;
    void call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
    void bus_acquired(GDBusConnection* connection);
    void name_acquired();
    void name_lost();
    void watcher_appeared();
    void watcher_vanished();
    void registered(bool ok);

private:
    void set_shown(bool shown);

    StatusNotifierItemSpec spec_;
    std::string bus_name_;
    GDBusConnection* connection_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    guint own_id_ = 0;
    guint watch_id_ = 0;
    guint object_id_ = 0;
    bool shown_ = false;
    bool reported_ = false;
    bool has_name_ = false;
};

}  // namespace plumoki
