/*
 * Publishes the application's tray icon on the session bus as a StatusNotifierItem. The
 * constructor asks for a per-process bus name. When the bus is acquired, the item object is
 * exported. Once the name is owned, the watcher is watched, and each time it appears the item
 * registers with it. Registration results, watcher loss and name loss all go through `set_shown`
 * to the spec's callback. Hosts read properties through `property` and call methods through
 * `call`. The destructor cancels pending calls before releasing the watch, the object and the
 * name.
 */
#include "platform/gtk/status_notifier_item.hpp"

#include <unistd.h>

namespace plumoki {

namespace {

// The watcher is told only the bus name, so hosts look for the item at this fixed path.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed on the first call and kept for the rest of the process; `interfaces[0]` is the one
// interface declared.
GDBusInterfaceInfo* interface_info() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return node->interfaces[0];
}

// An empty array of (width, height, bytes) pixmaps, for image properties that have nothing to
// show.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Hosts expect ARGB32 in network byte order; the compiled-in icon is RGBA.
GVariant* pixmaps(const config::IconPixels* rgba) {
    if (!rgba) return no_pixmaps();
    std::vector<guchar> argb(rgba->size());
    // Each pixel is rotated so alpha comes first. For example, R=10, G=20, B=30, A=255 becomes
    // 255, 10, 20, 30. A trailing partial pixel is skipped and its bytes stay zero.
    for (std::size_t i = 0; i + 3 < rgba->size(); i += 4) {
        argb[i] = (*rgba)[i + 3];
        argb[i + 1] = (*rgba)[i];
        argb[i + 2] = (*rgba)[i + 1];
        argb[i + 3] = (*rgba)[i + 2];
    }
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    // There is a single pixmap of kIconSize by kIconSize, and the floating byte array is consumed
    // by `@ay`.
    GVariant* pixmap = g_variant_new("(ii@ay)", config::kIconSize, config::kIconSize, bytes);
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
}

StatusNotifierItem* self_of(gpointer data) { return static_cast<StatusNotifierItem*>(data); }

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    self_of(data)->call(method, parameters, invocation);
}

// A null value means the name is not handled, so the host gets UnknownProperty.
GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError** error,
                          gpointer data) {
    GVariant* value = self_of(data)->property(name);
    if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return value;
}

// There is no set-property handler because every declared property is read-only.
const GDBusInterfaceVTable kVTable = {on_method_call, on_get_property, nullptr, {}};

}  // namespace

// The bus name follows the protocol's per-process form; pid 1234 gives
// "org.kde.StatusNotifierItem-1234-1". `this` is the user data for every callback, so the item
// must stay at one address while it is registered.
StatusNotifierItem::StatusNotifierItem(StatusNotifierItemSpec spec)
    : spec_(std::move(spec)),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1"),
      cancellable_(g_cancellable_new()) {
    own_id_ = g_bus_own_name(
        G_BUS_TYPE_SESSION, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection* connection, const gchar*, gpointer data) { self_of(data)->bus_acquired(connection); },
        [](GDBusConnection*, const gchar*, gpointer data) { self_of(data)->name_acquired(); },
        [](GDBusConnection*, const gchar*, gpointer data) { self_of(data)->name_lost(); }, this, nullptr);
}

StatusNotifierItem::~StatusNotifierItem() {
    // Cancelling first makes a pending registration reply see G_IO_ERROR_CANCELLED, so its
    // callback leaves the item alone after destruction.
    g_cancellable_cancel(cancellable_);
    if (watch_id_) g_bus_unwatch_name(watch_id_);
    if (object_id_ && connection_) g_dbus_connection_unregister_object(connection_, object_id_);
    if (own_id_) g_bus_unown_name(own_id_);
    g_clear_object(&connection_);
    g_object_unref(cancellable_);
}

void StatusNotifierItem::bus_acquired(GDBusConnection* connection) {
    // The object is exported as soon as the connection exists, before the name is owned, so it is
    // already there when the watcher asks for it. The connection is kept with its own reference.
    connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
    object_id_ =
        g_dbus_connection_register_object(connection_, kItemPath, interface_info(), &kVTable, this, nullptr, nullptr);
}

void StatusNotifierItem::name_acquired() {
    has_name_ = true;
    // The name can be lost and acquired again; the watch is set up only once and keeps working
    // across that.
    if (watch_id_) return;
    watch_id_ = g_bus_watch_name_on_connection(
        connection_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer data) { self_of(data)->watcher_appeared(); },
        [](GDBusConnection*, const gchar*, gpointer data) { self_of(data)->watcher_vanished(); }, this, nullptr);
}

// No session bus, or the name is taken: no host can show this item.
void StatusNotifierItem::name_lost() {
    has_name_ = false;
    set_shown(false);
}

void StatusNotifierItem::watcher_appeared() {
    // Without the name or the exported object, registering could not succeed, so the item is
    // reported as not shown.
    if (!has_name_ || !object_id_) return set_shown(false);
    g_dbus_connection_call(
        connection_, kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // Cancellation only comes from the destructor, so `this` is not touched in that case.
            // Any other outcome reports whether the watcher replied without error.
            bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            if (reply) g_variant_unref(reply);
            g_clear_error(&error);
            if (!cancelled) self_of(data)->registered(reply != nullptr);
        },
        this);
}

void StatusNotifierItem::watcher_vanished() { set_shown(false); }

void StatusNotifierItem::registered(bool ok) { set_shown(ok); }

void StatusNotifierItem::set_shown(bool shown) {
    // The first report always goes out, even if it is false; later reports go out only on a
    // change. For example, false, false, true reports false and then true.
    bool first = !reported_;
    reported_ = true;
    if (!first && shown == shown_) return;
    shown_ = shown;
    if (spec_.on_shown_changed) spec_.on_shown_changed(shown);
}

GVariant* StatusNotifierItem::property(const std::string& name) const {
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(spec_.id.c_str());
    // Hosts without tooltips show the title in their place.
    if (name == "Title") return g_variant_new_string(spec_.tooltip.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconName") return g_variant_new_string(spec_.icon_name.c_str());
    if (name == "IconThemePath") return g_variant_new_string(spec_.icon_theme_path.c_str());
    if (name == "IconPixmap") return pixmaps(spec_.icon_pixels);
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
    if (name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName") {
        return g_variant_new_string("");
    }
    if (name == "ToolTip") {
        // The tooltip has no icon name and no pixmaps, the tooltip text as its title, and an empty
        // description.
        return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), spec_.tooltip.c_str(), "");
    }
    // The primary button is ours; the menu belongs to the secondary one.
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(spec_.menu_path.c_str());
    // Not a declared property; `on_get_property` turns this into a D-Bus error.
    return nullptr;
}

void StatusNotifierItem::call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    gint32 x = 0;
    gint32 y = 0;
    // Methods whose parameters are not two integers, such as Scroll, leave x and y at 0.
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ii)"))) g_variant_get(parameters, "(ii)", &x, &y);
    // Answer first (the parameters go with the invocation): a handler may show a window, and the
    // host should not wait for that.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Activate ignores the coordinates; ContextMenu passes them on so the menu can open where the
    // host asks.
    if (method == "Activate") {
        if (spec_.on_activate) spec_.on_activate();
    } else if (method == "ContextMenu") {
        if (spec_.on_context_menu) spec_.on_context_menu(x, y);
    }
    // SecondaryActivate (middle button) and Scroll do nothing.
}

}  // namespace plumoki
