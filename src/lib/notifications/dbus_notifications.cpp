/*
 * Posts desktop notifications to the freedesktop notification service over GDBus and blocks until
 * the service says what became of them. Each post opens its own session-bus connection inside a
 * fresh thread-default main context. It subscribes to the service's signals, to NameOwnerChanged
 * and to the connection's closed signal. It then asks for capabilities and for the service's
 * unique owner, sends Notify to that owner and runs a main loop until a callback records an
 * outcome. All callbacks share one Waiting record on the posting thread's stack, and the first
 * outcome wins.
 */
#include "notifications/dbus_notifications.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace plumoki {
namespace {

constexpr char kNotificationsInterface[] = "org.freedesktop.Notifications";
constexpr char kBusDaemonName[] = "org.freedesktop.DBus";
constexpr char kBusDaemonPath[] = "/org/freedesktop/DBus";
constexpr char kBusDaemonInterface[] = "org.freedesktop.DBus";
constexpr char kDefaultAction[] = "default";
// Shown only by servers that draw the default action as a button.
constexpr char kDefaultActionLabel[] = "열기";
// NotificationClosed reason code for a dismissal by the user; any other reason maps to
// NotificationResponse::None.
constexpr guint32 kDismissedByUser = 2;

// These deleters let unique_ptr release GLib errors, objects and variants on every return path.
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, ObjectDeleter>;

struct VariantDeleter {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

// Falls back to "unknown error" when GLib set no error.
std::string describe(const char* what, GError* error) {
    return std::string(what) + ": " + (error ? error->message : "unknown error");
}

// A connection of our own to the session bus; closing it never ends the process.
Result<ConnectionPtr> connect_session_bus() {
    GError* raw = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    if (!address) {
        ErrorPtr error(raw);
        return fail(describe("no session bus", error.get()));
    }
    // The address is resolved separately and a connection opened for it; the two flags make it
    // authenticate and register with the bus daemon as a full message-bus client.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw);
    g_free(address);
    if (!connection) {
        ErrorPtr error(raw);
        return fail(describe("cannot connect to the session bus", error.get()));
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return ConnectionPtr(connection);
}

Result<VariantPtr> call(GDBusConnection* connection, const char* destination, const char* path, const char* interface,
                        const char* method, GVariant* parameters, const char* reply_type) {
    GError* raw = nullptr;
    // Timeout -1 selects the GDBus default; a reply that does not match reply_type comes back as
    // an error, not a variant.
    GVariant* reply =
        g_dbus_connection_call_sync(connection, destination, path, interface, method, parameters,
                                    G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw);
    if (!reply) {
        ErrorPtr error(raw);
        // The method name leads the message, e.g. "Notify: ...".
        return fail(describe(method, error.get()));
    }
    return VariantPtr(reply);
}

// What one notification thread waits for; touched only on that thread.
struct Waiting {
    GMainLoop* loop = nullptr;
    std::string owner;  // the unique bus name of the service that took the notification
    guint32 id = 0;
    // Empty until the first answer or failure; once set it is never replaced.
    std::optional<Result<NotificationResponse>> outcome;

    // Later calls are ignored, so a close after a click, or a bus failure after an answer, cannot
    // overwrite the first outcome.
    void finish(Result<NotificationResponse> result) {
        if (outcome) return;
        outcome.emplace(std::move(result));
        g_main_loop_quit(loop);
    }
};

void on_notification_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* name,
                            GVariant* parameters, gpointer data) {
    auto* waiting = static_cast<Waiting*>(data);
    // Only the service that holds our notification speaks for it; anyone else on the bus could
    // send a signal of the same shape.
    if (!sender || waiting->owner != sender) return;
    const std::string_view signal(name);
    guint32 id = 0;
    // Each signal's parameter type is checked before unpacking, so a signal of another shape is
    // ignored rather than misread.
    if (signal == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        // Signals about other notifications of the same service are skipped by id.
        if (id != waiting->id) return;
        // Only the "default" action key counts as a click; any other key is reported as an action
        // button.
        waiting->finish(std::string_view(action) == kDefaultAction ? NotificationResponse::Clicked
                                                                   : NotificationResponse::ActionButton);
    } else if (signal == "NotificationReplied" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        const gchar* text = nullptr;
        // The reply text is read but not passed on; only the fact of a reply is reported.
        g_variant_get(parameters, "(u&s)", &id, &text);
        if (id != waiting->id) return;
        waiting->finish(NotificationResponse::Replied);
    } else if (signal == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        if (id != waiting->id) return;
        waiting->finish(reason == kDismissedByUser ? NotificationResponse::Dismissed : NotificationResponse::None);
    }
}

void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      gpointer data) {
    auto* waiting = static_cast<Waiting*>(data);
    // The subscription filters on the notification bus name as arg0; old_owner is the unique name
    // that held it before the change.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
    const gchar* name = nullptr;
    const gchar* old_owner = nullptr;
    const gchar* new_owner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
    // The service that holds the notification is gone, and the notification with it.
    if (waiting->owner == old_owner) waiting->finish(fail("the notification service went away"));
}

void on_connection_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
    // Fires when the bus connection drops, ending the wait with an error.
    static_cast<Waiting*>(data)->finish(fail("the session bus connection closed"));
}

// Pushes a fresh main context for this thread, so the signals of this notification are
// dispatched here and nowhere else; pops and drains it at the end.
class ThreadContext {
public:
    // Pushed in the constructor so signal subscriptions made afterwards on this thread deliver
    // their callbacks to this context.
    ThreadContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
    ~ThreadContext() {
        while (g_main_context_pending(context_)) g_main_context_iteration(context_, FALSE);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    GMainContext* get() const { return context_; }

private:
    GMainContext* context_;
};

Result<NotificationResponse> post_on(GDBusConnection* connection, GMainContext* context, const std::string& sender,
                                     const PreparedNotification& notification) {
    Waiting waiting;
    // The loop runs on the thread's private context, the same one the subscriptions below deliver
    // to.
    waiting.loop = g_main_loop_new(context, FALSE);

    // Subscribed before anything is sent, so no answer can slip past.
    std::vector<guint> subscriptions;
    for (const char* member : {"ActionInvoked", "NotificationClosed", "NotificationReplied"}) {
        subscriptions.push_back(g_dbus_connection_signal_subscribe(
            connection, kNotificationsBusName, kNotificationsInterface, member, kNotificationsObjectPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, on_notification_signal, &waiting, nullptr));
    }
    // The arg0 filter limits NameOwnerChanged to changes of the notification service's name.
    subscriptions.push_back(g_dbus_connection_signal_subscribe(
        connection, kBusDaemonName, kBusDaemonInterface, "NameOwnerChanged", kBusDaemonPath, kNotificationsBusName,
        G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, &waiting, nullptr));
    // The closed signal ends the wait when the bus itself goes away.
    gulong closed_handler = g_signal_connect(connection, "closed", G_CALLBACK(on_connection_closed), &waiting);

    // Posting runs as an immediately invoked lambda, so every failure arrives as one Status at a
    // single place where cleanup follows.
    auto posted = [&]() -> Status {
        // Starts the service if it is activatable and not running yet.
        auto capabilities_reply = call(connection, kNotificationsBusName, kNotificationsObjectPath,
                                       kNotificationsInterface, "GetCapabilities", nullptr, "(as)");
        if (!capabilities_reply) return fail(capabilities_reply.error());
        std::vector<std::string> capabilities;
        {
            GVariantIter* iter = nullptr;
            const gchar* capability = nullptr;
            // "&s" borrows each string from the reply, which lives while capabilities_reply does;
            // emplace_back copies them out.
            g_variant_get(capabilities_reply->get(), "(as)", &iter);
            while (g_variant_iter_next(iter, "&s", &capability)) capabilities.emplace_back(capability);
            g_variant_iter_free(iter);
        }

        // Signals carry the unique owner name as their sender, so this is the name that
        // on_notification_signal and on_owner_changed compare against.
        auto owner_reply = call(connection, kBusDaemonName, kBusDaemonPath, kBusDaemonInterface, "GetNameOwner",
                                g_variant_new("(s)", kNotificationsBusName), "(s)");
        if (!owner_reply) return fail(owner_reply.error());
        const gchar* owner = nullptr;
        g_variant_get(owner_reply->get(), "(&s)", &owner);
        waiting.owner = owner;

        const std::string body = notification_body_for(capabilities, notification.body);
        GVariantBuilder actions;
        // Actions are key-label pairs; here one pair, the "default" key with a visible label.
        g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
        g_variant_builder_add(&actions, "s", kDefaultAction);
        g_variant_builder_add(&actions, "s", kDefaultActionLabel);
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        // An empty sender identifier adds no desktop-entry hint.
        if (!sender.empty()) {
            g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(sender.c_str()));
        }
        if (!notification.sound.empty()) {
            g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(notification.sound.c_str()));
        }
        // Sent to the owner itself, so the service we listen to is the one that has it.
        auto notify_reply =
            call(connection, waiting.owner.c_str(), kNotificationsObjectPath, kNotificationsInterface, "Notify",
                 g_variant_new("(susssasa{sv}i)", sender.c_str(), 0u, "", notification.title.c_str(), body.c_str(),
                               &actions, &hints, -1),
                 "(u)");
        if (!notify_reply) return fail(notify_reply.error());
        g_variant_get(notify_reply->get(), "(u)", &waiting.id);
        // A zero id is treated as a failure rather than waited on.
        if (waiting.id == 0) return fail("the notification service gave no notification id");
        return {};
    }();

    if (!posted) {
        // Storing the failure as the outcome keeps one return path below; the loop quits only
        // through finish, so outcome is set on both branches.
        waiting.finish(fail(posted.error()));
    } else if (!waiting.outcome) {
        g_main_loop_run(waiting.loop);
    }

    // Unsubscribed before Waiting leaves scope, since every handler holds its address.
    for (guint subscription : subscriptions) g_dbus_connection_signal_unsubscribe(connection, subscription);
    g_signal_handler_disconnect(connection, closed_handler);
    g_main_loop_unref(waiting.loop);
    return std::move(*waiting.outcome);
}

// Checks the whole byte range, so an embedded NUL also makes the text invalid.
bool is_utf8_text(const std::string& text) { return g_utf8_validate(text.c_str(), text.size(), nullptr); }

}  // namespace

std::string notification_body_for(const std::vector<std::string>& capabilities, std::string_view body) {
    // Needs an exact "body-markup" entry; a server without it gets the body unchanged.
    if (std::find(capabilities.begin(), capabilities.end(), "body-markup") == capabilities.end()) {
        return std::string(body);
    }
    // Markup characters become entities, e.g. "a<b" becomes "a&lt;b", so the server shows them
    // literally.
    gchar* escaped = g_markup_escape_text(body.data(), static_cast<gssize>(body.size()));
    std::string result(escaped);
    g_free(escaped);
    return result;
}

Status DbusNotificationService::set_sender(const std::string& identifier) {
    // The mutex keeps this assignment from racing with post_and_wait reading sender_ on another
    // thread.
    std::lock_guard lock(mutex_);
    sender_ = identifier;
    return {};
}

Result<NotificationResponse> DbusNotificationService::post_and_wait(const PreparedNotification& notification) {
    // Checked before connecting, since GVariant strings must be valid UTF-8 to build the Notify
    // call.
    if (!is_utf8_text(notification.title) || !is_utf8_text(notification.body) || !is_utf8_text(notification.sound)) {
        return fail("notification text is not UTF-8");
    }
    std::string sender;
    {
        std::lock_guard lock(mutex_);
        // A sender that is not UTF-8 is dropped silently, and the notification goes out with no
        // app name and no desktop-entry hint.
        if (is_utf8_text(sender_)) sender = sender_;
    }
    // Declared before the connection, so the connection is released before this context is drained
    // and popped.
    ThreadContext context;
    auto connection = connect_session_bus();
    if (!connection) return fail(connection.error());
    auto response = post_on(connection->get(), context.get(), sender, notification);
    // Closed explicitly; the unique_ptr then drops this function's reference.
    g_dbus_connection_close_sync(connection->get(), nullptr, nullptr);
    return response;
}

bool notification_service_present() {
    // Answered on this thread alone: any signal or callback stays in this private context.
    ThreadContext context;
    auto connection = connect_session_bus();
    if (!connection) return false;
    bool present = false;
    // A failed NameHasOwner call leaves present false and falls through to the activatable check.
    auto has_owner = call(connection->get(), kBusDaemonName, kBusDaemonPath, kBusDaemonInterface, "NameHasOwner",
                          g_variant_new("(s)", kNotificationsBusName), "(b)");
    if (has_owner) {
        gboolean owned = FALSE;
        g_variant_get(has_owner->get(), "(b)", &owned);
        present = owned;
    }
    if (!present) {
        auto activatable = call(connection->get(), kBusDaemonName, kBusDaemonPath, kBusDaemonInterface,
                                "ListActivatableNames", nullptr, "(as)");
        if (activatable) {
            GVariantIter* iter = nullptr;
            const gchar* name = nullptr;
            g_variant_get(activatable->get(), "(as)", &iter);
            // Stops at the first exact match of the service name.
            while (!present && g_variant_iter_next(iter, "&s", &name))
                present = std::string_view(name) == kNotificationsBusName;
            g_variant_iter_free(iter);
        }
    }
    g_dbus_connection_close_sync(connection->get(), nullptr, nullptr);
    return present;
}

}  // namespace plumoki
