// Desktop notifications against a real notification service: python3-dbusmock's notification
// daemon on a private session bus, which records what it gets and sends the user's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

#include "notifications/dbus_notifications.hpp"
#include "private_session.hpp"

namespace plumoki {
namespace {

using integration::PrivateSession;

// The interface that the mock daemon adds beside the notification one; GetCalls and EmitSignal
// below are called on it.
constexpr char kMockInterface[] = "org.freedesktop.DBus.Mock";

// One recorded Notify call, unpacked from its eight arguments in the order the notification
// specification gives them; of the hints, only those holding strings are kept.
struct NotifyCall {
    std::string app_name;
    guint32 replaces_id = 0;
    std::string icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::map<std::string, std::string> string_hints;
    // The specification reads -1 as "use the server's default timeout", which the first test
    // expects.
    gint32 expire_timeout = 0;
};

// Each test gets a fresh PrivateSession and service. Members are built in declaration order, so
// `service` is constructed after the session has set the environment, and it is destroyed before
// the session ends the daemon.
class NotificationDaemon : public ::testing::Test {
protected:
    // With no capabilities, the daemon's template keeps its defaults. Otherwise they go in as a
    // JSON parameter. Waiting for the bus name's owner keeps tests from posting before the daemon
    // listens.
    void start_daemon(const std::string& capabilities = "") {
        std::vector<std::string> argv = {"/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"};
        if (!capabilities.empty()) {
            argv.push_back("--parameters");
            // For example, "body actions" becomes {"capabilities": "body actions"}.
            argv.push_back("{\"capabilities\": \"" + capabilities + "\"}");
        }
        // The process id is kept so that a test can stop the daemon itself.
        daemon = session.start(argv);
        ASSERT_TRUE(session.wait_for_owner(kNotificationsBusName));
    }

    // The Notify calls the daemon has recorded, in order.
    std::vector<NotifyCall> notify_calls() {
        std::vector<NotifyCall> calls;
        // GetCalls lists every recorded call as (timestamp, method, arguments as variants). With
        // the reply type given, a reply of another shape comes back as null, which yields an empty
        // list.
        GVariant* reply = g_dbus_connection_call_sync(session.bus(), kNotificationsBusName, kNotificationsObjectPath,
                                                      kMockInterface, "GetCalls", nullptr, G_VARIANT_TYPE("(a(tsav))"),
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return calls;
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(a(tsav))", &iter);
        guint64 time = 0;
        const gchar* method = nullptr;
        GVariantIter* args = nullptr;
        // "&s" borrows the method name from `reply`, which stays alive until the unref below.
        // `args` is a newly allocated iterator, freed at the end of each pass.
        while (g_variant_iter_next(iter, "(t&sav)", &time, &method, &args)) {
            if (std::string_view(method) == "Notify") {
                std::vector<GVariant*> values;
                GVariant* value = nullptr;
                while (g_variant_iter_next(args, "v", &value)) values.push_back(value);
                // Calls with any other argument count are skipped, but their variants are still
                // released below.
                if (values.size() == 8) {
                    NotifyCall call;
                    call.app_name = g_variant_get_string(values[0], nullptr);
                    call.replaces_id = g_variant_get_uint32(values[1]);
                    call.icon = g_variant_get_string(values[2], nullptr);
                    call.summary = g_variant_get_string(values[3], nullptr);
                    call.body = g_variant_get_string(values[4], nullptr);
                    gsize count = 0;
                    // g_variant_get_strv allocates only the array and lends the strings, so the
                    // strings are copied first and then just the array is freed.
                    const gchar** actions = g_variant_get_strv(values[5], &count);
                    for (gsize i = 0; i < count; ++i) call.actions.emplace_back(actions[i]);
                    g_free(actions);
                    GVariantIter hints;
                    g_variant_iter_init(&hints, values[6]);
                    const gchar* key = nullptr;
                    GVariant* hint = nullptr;
                    // The key is borrowed and the hint value is owned, so each value is unreffed.
                    // Non-string hints are dropped, since the tests check only string ones.
                    while (g_variant_iter_next(&hints, "{&sv}", &key, &hint)) {
                        if (g_variant_is_of_type(hint, G_VARIANT_TYPE_STRING)) {
                            call.string_hints[key] = g_variant_get_string(hint, nullptr);
                        }
                        g_variant_unref(hint);
                    }
                    call.expire_timeout = g_variant_get_int32(values[7]);
                    calls.push_back(std::move(call));
                }
                for (GVariant* v : values) g_variant_unref(v);
            }
            g_variant_iter_free(args);
        }
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return calls;
    }

    // The daemon numbers its notifications 1, 2, ... in the order they arrive.
    guint32 wait_for_notifications(std::size_t count) {
        // Polls GetCalls until at least `count` Notify calls have arrived, then takes `count` as
        // the newest id. For example, the third post in a test waits for 3 calls and answers as id
        // 3. EXPECT rather than ASSERT, so a timeout still returns the id.
        EXPECT_TRUE(integration::wait_until([&] { return notify_calls().size() >= count; }));
        return static_cast<guint32>(count);
    }

    // The daemon sends a signal as the notification service.
    void daemon_signal(const char* name, GVariant* args) {
        // EmitSignal takes the signal's arguments as an array of variants, so each child of `args`
        // is wrapped in "v".
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
        GVariantIter iter;
        g_variant_iter_init(&iter, args);
        GVariant* child = nullptr;
        while ((child = g_variant_iter_next_value(&iter))) {
            g_variant_builder_add(&builder, "v", child);
            g_variant_unref(child);
        }
        // EmitSignal also needs the argument signature without its parentheses, so the first and
        // last characters are cut off.
        const char* signature = g_variant_get_type_string(args);
        std::string inner(signature + 1, std::strlen(signature) - 2);  // "(us)" -> "us"
        // `args` arrives floating from g_variant_new. Sinking it gives this function the one
        // reference it drops at the end. The signal leaves from the daemon's own connection, so it
        // comes from the owner of the notification name.
        g_variant_ref_sink(args);
        GVariant* reply = g_dbus_connection_call_sync(
            session.bus(), kNotificationsBusName, kNotificationsObjectPath, kMockInterface, "EmitSignal",
            g_variant_new("(sssav)", "org.freedesktop.Notifications", name, inner.c_str(), &builder), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(reply, nullptr);
        g_variant_unref(reply);
        g_variant_unref(args);
    }

    // post_and_wait blocks until the service answers, so it runs on its own thread. Meanwhile the
    // test thread reads the recorded calls and sends the answering signals. The notification is
    // moved into the task.
    std::future<Result<NotificationResponse>> post(PreparedNotification notification) {
        return std::async(std::launch::async, [this, notification = std::move(notification)] {
            return service.post_and_wait(notification);
        });
    }

    PrivateSession session;
    pid_t daemon = -1;
    DbusNotificationService service;
};

TEST_F(NotificationDaemon, PostsAsTheApplicationAndHearsTheClick) {
    start_daemon();  // its default capabilities include body markup
    ASSERT_TRUE(service.set_sender("app.plumoki.desktop"));
    // The three fields are summary, body and sound. The default capabilities include markup, so
    // the body is expected escaped, and the sound appears as a sound-name hint.
    auto answer = post({"새 답장이 왔어요", "<b>켈로</b> & 친구", kFreedesktopNotificationSound});
    const guint32 id = wait_for_notifications(1);

    auto calls = notify_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].app_name, "app.plumoki.desktop");
    EXPECT_EQ(calls[0].replaces_id, 0u);
    EXPECT_EQ(calls[0].summary, "새 답장이 왔어요");
    EXPECT_EQ(calls[0].body, "&lt;b&gt;켈로&lt;/b&gt; &amp; 친구");
    // The actions list alternates keys and labels, so one action yields two entries. The key
    // "default" is the one a click on the notification itself reports.
    ASSERT_EQ(calls[0].actions.size(), 2u);
    EXPECT_EQ(calls[0].actions[0], "default");
    EXPECT_EQ(calls[0].string_hints["desktop-entry"], "app.plumoki.desktop");
    EXPECT_EQ(calls[0].string_hints["sound-name"], "message-new-instant");
    EXPECT_EQ(calls[0].expire_timeout, -1);

    // The "default" key is expected to come back as Clicked.
    daemon_signal("ActionInvoked", g_variant_new("(us)", id, "default"));
    auto response = answer.get();
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(*response, NotificationResponse::Clicked);
}

// These capabilities lack "body-markup", so the body goes out unescaped. With an empty sound, no
// sound-name hint is sent.
TEST_F(NotificationDaemon, PlainTextServersGetTheBodyAsItIs) {
    start_daemon("body actions");
    auto answer = post({"t", "a < b & c", ""});
    const guint32 id = wait_for_notifications(1);
    EXPECT_EQ(notify_calls()[0].body, "a < b & c");
    EXPECT_EQ(notify_calls()[0].string_hints.count("sound-name"), 0u);
    // Close reason 1 (expired) ends the wait with None.
    daemon_signal("NotificationClosed", g_variant_new("(uu)", id, 1u));
    auto response = answer.get();
    ASSERT_TRUE(response);
    EXPECT_EQ(*response, NotificationResponse::None);
}

// Close reasons follow the specification: 1 is expired, 2 is closed by the user and 3 is closed by
// a CloseNotification call. Only 2 counts as Dismissed. A non-default action key gives
// ActionButton, and a typed reply arrives as NotificationReplied with its text.
TEST_F(NotificationDaemon, EachAnswerKindEndsTheWait) {
    start_daemon();
    struct Case {
        const char* what;
        const char* signal;
        std::function<GVariant*(guint32)> args;
        NotificationResponse expected;
    };
    const Case cases[] = {
        {"action button", "ActionInvoked", [](guint32 id) { return g_variant_new("(us)", id, "reply"); },
         NotificationResponse::ActionButton},
        {"typed reply", "NotificationReplied", [](guint32 id) { return g_variant_new("(us)", id, "좋아요"); },
         NotificationResponse::Replied},
        {"close button", "NotificationClosed", [](guint32 id) { return g_variant_new("(uu)", id, 2u); },
         NotificationResponse::Dismissed},
        {"expired", "NotificationClosed", [](guint32 id) { return g_variant_new("(uu)", id, 1u); },
         NotificationResponse::None},
        {"withdrawn", "NotificationClosed", [](guint32 id) { return g_variant_new("(uu)", id, 3u); },
         NotificationResponse::None},
    };
    // The daemon keeps numbering across cases, so case n waits for n recorded calls and answers id
    // n.
    std::size_t posted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = post({"t", "b", ""});
        const guint32 id = wait_for_notifications(++posted);
        daemon_signal(c.signal, c.args(id));
        auto response = answer.get();
        ASSERT_TRUE(response) << response.error();
        EXPECT_EQ(*response, c.expected);
    }
}

// Two waits are open at once, so an answer must reach only the notification whose id it names.
TEST_F(NotificationDaemon, OnlyItsOwnNotificationFromTheServiceCounts) {
    start_daemon();
    auto first = post({"first", "", ""});
    const guint32 first_id = wait_for_notifications(1);
    auto second = post({"second", "", ""});
    const guint32 second_id = wait_for_notifications(2);

    // Someone else on the bus imitates the service: ignored.
    ASSERT_TRUE(g_dbus_connection_emit_signal(session.bus(), nullptr, kNotificationsObjectPath,
                                              "org.freedesktop.Notifications", "ActionInvoked",
                                              g_variant_new("(us)", first_id, "default"), nullptr));
    // The service answers for the second one only; the first keeps waiting.
    daemon_signal("ActionInvoked", g_variant_new("(us)", second_id, "default"));
    auto second_response = second.get();
    ASSERT_TRUE(second_response);
    EXPECT_EQ(*second_response, NotificationResponse::Clicked);
    // A zero wait just checks that the first answer is still pending after the spoofed and the
    // unrelated signal.
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    daemon_signal("NotificationClosed", g_variant_new("(uu)", first_id, 2u));
    auto first_response = first.get();
    ASSERT_TRUE(first_response);
    EXPECT_EQ(*first_response, NotificationResponse::Dismissed);
}

// Stopping the daemon leaves the name without an owner; the pending wait must end with an error
// instead of hanging.
TEST_F(NotificationDaemon, AServiceThatGoesAwayEndsTheWaitWithAFailure) {
    start_daemon();
    auto answer = post({"t", "b", ""});
    wait_for_notifications(1);
    session.stop(daemon);
    auto response = answer.get();
    EXPECT_FALSE(response);
}

// No daemon was started, so the name has no owner and posting fails at once.
TEST_F(NotificationDaemon, WithoutAServicePostingFails) {
    auto response = service.post_and_wait({"t", "b", ""});
    EXPECT_FALSE(response);
}

// Presence counts either a current owner or a service file that could activate one. The service
// file is written and removed through set_activatable, which also reloads the bus configuration.
TEST_F(NotificationDaemon, PresentWhenOwnedOrActivatable) {
    EXPECT_FALSE(notification_service_present());
    session.set_activatable(kNotificationsBusName, true);
    EXPECT_TRUE(notification_service_present());
    EXPECT_FALSE(session.has_owner(kNotificationsBusName));  // asking did not start it
    session.set_activatable(kNotificationsBusName, false);
    EXPECT_FALSE(notification_service_present());
    start_daemon();
    EXPECT_TRUE(notification_service_present());
}

}  // namespace
}  // namespace plumoki
