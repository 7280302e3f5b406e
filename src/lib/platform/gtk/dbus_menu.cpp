#include "platform/gtk/dbus_menu.hpp"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

namespace plumoki {

namespace {

struct Activation {
    const std::function<void(const std::string&)>* on_item;
    std::string id;
};

}  // namespace

DbusMenu::DbusMenu(const std::string& object_path, const std::vector<TrayMenuItem>& items,
                   std::function<void(const std::string& item_id)> on_item)
    : on_item_(std::move(on_item)) {
    DbusmenuMenuitem* root = dbusmenu_menuitem_new();
    if (!root) return;
    for (const auto& item : items) {
        DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
        if (item.id.empty()) {
            dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
        } else {
            dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, item.text.c_str());
            g_signal_connect_data(
                entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                G_CALLBACK(+[](DbusmenuMenuitem*, guint, gpointer data) {
                    auto* activation = static_cast<Activation*>(data);
                    if (*activation->on_item) (*activation->on_item)(activation->id);
                }),
                new Activation{&on_item_, item.id}, [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
                GConnectFlags(0));
        }
        dbusmenu_menuitem_child_append(root, entry);
        g_object_unref(entry);
    }
    server_ = dbusmenu_server_new(object_path.c_str());
    if (server_) dbusmenu_server_set_root(server_, root);
    g_object_unref(root);
}

DbusMenu::~DbusMenu() {
    if (server_) g_object_unref(server_);
}

}  // namespace plumoki
