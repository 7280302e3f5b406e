// Ties a menu item's activation signal to the tray's item handler, by item id.
#pragma once

#include <glib-object.h>

#include <functional>
#include <string>

namespace plumoki {

using MenuItemHandler = std::function<void(const std::string& item_id)>;

// Calls `*on_item` with `id` whenever `item` emits `signal`; `on_item` must outlive the item.
void bind_menu_item(gpointer item, const char* signal, const MenuItemHandler* on_item, std::string id);

}  // namespace plumoki
