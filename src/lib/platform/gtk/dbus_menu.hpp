// The tray menu exported over com.canonical.dbusmenu, for tray hosts that draw the menu
// themselves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/menu_item_binding.hpp"
#include "platform/shell.hpp"

typedef struct _DbusmenuServer DbusmenuServer;

namespace plumoki {

class DbusMenu {
public:
    // An item with an empty id is a separator.
    DbusMenu(const std::string& object_path, const std::vector<TrayMenuItem>& items, MenuItemHandler on_item);
    ~DbusMenu();
    DbusMenu(const DbusMenu&) = delete;
    DbusMenu& operator=(const DbusMenu&) = delete;

    bool ok() const { return server_ != nullptr; }

private:
    DbusmenuServer* server_ = nullptr;
    MenuItemHandler on_item_;
};

}  // namespace plumoki
