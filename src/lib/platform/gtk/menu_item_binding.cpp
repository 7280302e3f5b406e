#include "platform/gtk/menu_item_binding.hpp"

namespace plumoki {

namespace {

struct Binding {
    const MenuItemHandler* on_item;
    std::string id;
};

// Connected swapped, so the binding comes first whatever else the signal passes.
void on_activated(gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    if (*binding->on_item) (*binding->on_item)(binding->id);
}

}  // namespace

void bind_menu_item(gpointer item, const char* signal, const MenuItemHandler* on_item, std::string id) {
    g_signal_connect_data(
        item, signal, G_CALLBACK(on_activated), new Binding{on_item, std::move(id)},
        [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); }, G_CONNECT_SWAPPED);
}

}  // namespace plumoki
