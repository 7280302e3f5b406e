/*
 * Builds a dbusmenu item tree from the tray items and exports it through a dbusmenu server at the
 * given object path. Activation of an item is routed by bind_menu_item to the handler kept in
 * on_item_, together with that item's id.
 */
#include "platform/gtk/dbus_menu.hpp"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include "platform/gtk/menu_item_binding.hpp"

namespace plumoki {

DbusMenu::DbusMenu(const std::string& object_path, const std::vector<TrayMenuItem>& items, MenuItemHandler on_item)
    : on_item_(std::move(on_item)) {
    DbusmenuMenuitem* root = dbusmenu_menuitem_new();
    // Without a root nothing is exported and server_ stays null, so ok() reports false.
    if (!root) return;
    for (const auto& item : items) {
        DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
        if (item.id.empty()) {
            dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
        } else {
            dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, item.text.c_str());
            // The address of on_item_ is bound here, so the handler must stay in place for the
            // menu's life; copying is deleted for that reason.
            bind_menu_item(entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, &on_item_, item.id);
        }
        dbusmenu_menuitem_child_append(root, entry);
        // Once appended, the child belongs to the root, so the local reference is released.
        g_object_unref(entry);
    }
    server_ = dbusmenu_server_new(object_path.c_str());
    if (server_) dbusmenu_server_set_root(server_, root);
    // The constructor's own reference to the root is released whether or not a server was made.
    g_object_unref(root);
}

DbusMenu::~DbusMenu() {
    if (server_) g_object_unref(server_);
}

}  // namespace plumoki
