// The notification command: its checks, its thread and bounded wait, and what a response does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>

#include "layout/window_layout_io.hpp"
#include "notifications/dbus_notifications.hpp"
#include "notifications/desktop_notifications.hpp"
#include "notifications/notification_plugin.hpp"
#include "support/controlled_threads.hpp"
#include "support/fake_shell.hpp"
#include "support/recording_reply.hpp"
#include "support/scoped_temp_dir.hpp"

namespace plumoki {
namespace {

using testing::FakeOp;
using testing::FakeShell;
using testing::JoinedThreads;
using testing::RecordingReply;

// The sender identifier and sound name handed to the plug-in; the tests check that both reach the
// service unchanged.
constexpr char kSender[] = "app.plumoki.test";
constexpr char kSound[] = "message-new-instant";

// Builds multi-byte text of a known length: repeat of a three-byte syllable 53 times is 159 bytes.
std::string repeat(const std::string& unit, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
}

// Records what is posted; answers each post with the next scripted response.
class FakeNotificationService final : public NotificationService {
public:
    // Records each identifier but always answers with an error, so the tests show that a refused
    // set_sender does not stop the post.
    Status set_sender(const std::string& identifier) override {
        std::lock_guard lock(mutex_);
        senders_.push_back(identifier);
        return fail("the service may refuse this; it must not matter");
    }

    // Hands out responses in the order they were scripted; with nothing scripted the post fails,
    // which the tests use as a service failure.
    Result<NotificationResponse> post_and_wait(const PreparedNotification& notification) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(notification);
        if (responses_.empty()) return fail("the service failed");
        auto response = responses_.front();
        responses_.pop_front();
        return response;
    }

    void script(Result<NotificationResponse> response) {
        std::lock_guard lock(mutex_);
        responses_.push_back(std::move(response));
    }
    std::vector<PreparedNotification> posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    std::vector<std::string> senders() const {
        std::lock_guard lock(mutex_);
        return senders_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<PreparedNotification> posted_;
    std::vector<std::string> senders_;
    std::deque<Result<NotificationResponse>> responses_;
};

// Each test gets a shell with a config folder, a hidden main window, and the plug-in wired to the
// fake service, a presence flag and a thread starter that counts.
class Notifications : public ::testing::Test {
protected:
    Notifications() {
        shell.set_config_dir(temp.path());
        shell.manage(std::make_shared<WindowLayoutIo>());
        WindowSpec spec;
        spec.label = "main";
        spec.url = WindowUrl::app("index.html");
        spec.inner_size = {360, 420};
        // Main starts hidden, so a response that brings it back makes a visible change to check.
        spec.visible = false;
        shell.add_window(spec);
        // The starter lambda reads start_thread at each call, so a test may replace start_thread
        // after construction but before it sends.
        register_notification_plugin(
            shell, NotificationPluginParts{service, [this] { return present.load(); },
                                           [this](const std::string& name, std::function<void()> body) {
                                               // Counts every start attempt, including ones that
                                               // fail, before handing off to the current starter.
                                               ++threads_started;
                                               return start_thread(name, std::move(body));
                                           },
                                           kSender, kSound});
    }

    NotificationCenter& center() { return *shell.state<NotificationCenter>(); }

    // Joins every thread the plug-in started before returning, so the post and any response have
    // already run when the test checks them.
    Status send(const std::string& title, const std::string& body, const std::string& alert_id) {
        Status answer = send_desktop_notification(shell, NotificationRequest{title, body, alert_id});
        threads.join_all();
        return answer;
    }

    // Keeps only the three requests that bring a window back, in call order, and drops questions
    // and other calls.
    std::vector<FakeOp> main_requests() const {
        std::vector<FakeOp> ops;
        for (const auto& call : shell.calls("main")) {
            if (call.op == FakeOp::Unminimize || call.op == FakeOp::Show || call.op == FakeOp::SetFocus) {
                ops.push_back(call.op);
            }
        }
        return ops;
    }

    testing::ScopedTempDir temp;
    FakeShell shell;
    std::shared_ptr<FakeNotificationService> service = std::make_shared<FakeNotificationService>();
    std::atomic<bool> present{true};
    std::atomic<int> threads_started{0};
    JoinedThreads threads;
    // How the plug-in's threads start; a test may swap it before it sends.
    NotificationThreadStarter start_thread = threads.starter();
};

TEST_F(Notifications, ChecksRefuseBeforeAnyThreadOrPost) {
    struct Case {
        const char* what;
        std::string title;
        std::string body;
        std::string alert_id;
        const char* error;  // null: accepted
    };
    const std::string hangul = "\xed\x95\x9c";  // one syllable, three bytes
    // Limits shown by the cases: a title of at most 160 bytes (53 syllables are 159 bytes, 54 are
    // 162), counted with its trailing spaces (150 plus 20 is 170, refused); a title that is not
    // all white space; a body of at most 1000 bytes; and an alert id of 1 to 240 characters from
    // letters, digits and "-.:_".
    const Case cases[] = {
        {"title of 160 bytes", std::string(160, 'a'), "", "a", nullptr},
        {"title of 161 bytes", std::string(161, 'a'), "", "a", kNotificationContentInvalid},
        {"53 syllables, 159 bytes", repeat(hangul, 53), "", "a", nullptr},
        {"54 syllables, 162 bytes", repeat(hangul, 54), "", "a", kNotificationContentInvalid},
        {"150 visible bytes and 20 spaces", std::string(150, 'a') + std::string(20, ' '), "", "a",
         kNotificationContentInvalid},
        {"only spaces and tabs", " \t  \t ", "", "a", kNotificationContentInvalid},
        {"empty title", "", "", "a", kNotificationContentInvalid},
        {"only ideographic and no-break spaces", "\xe3\x80\x80\xc2\xa0\xe3\x80\x80", "", "a",
         kNotificationContentInvalid},
        {"white space around text", "\xe3\x80\x80 \n x \t", "", "a", nullptr},
        {"title not UTF-8", "ab\xff", "", "a", kNotificationContentInvalid},
        // D-Bus strings cannot carry NUL.
        {"title with NUL", std::string("a\0b", 3), "", "a", kNotificationContentInvalid},
        {"body with NUL", "t", std::string("a\0b", 3), "a", kNotificationContentInvalid},
        {"body of 1000 bytes", "t", std::string(1000, 'b'), "a", nullptr},
        {"body of 1001 bytes", "t", std::string(1001, 'b'), "a", kNotificationContentInvalid},
        {"body of 333 syllables, 999 bytes", "t", repeat(hangul, 333), "a", nullptr},
        {"body of 334 syllables, 1002 bytes", "t", repeat(hangul, 334), "a", kNotificationContentInvalid},
        {"alert id of 240", "t", "", std::string(240, 'x'), nullptr},
        {"alert id of 241", "t", "", std::string(241, 'x'), kNotificationAlertIdInvalid},
        {"every allowed kind", "t", "", "Az09-.:_", nullptr},
        {"empty alert id", "t", "", "", kNotificationAlertIdInvalid},
        {"alert id with /", "t", "", "reply/1", kNotificationAlertIdInvalid},
        {"alert id with a space", "t", "", "reply 1", kNotificationAlertIdInvalid},
        {"alert id not ASCII", "t", "", "reply-" + hangul, kNotificationAlertIdInvalid},
        {"content is checked before the id", "", "", "reply/1", kNotificationContentInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A response is scripted for every case; a refused case leaves its response queued, and
        // since all of them are None, order does not matter.
        service->script(NotificationResponse::None);
        // Counts are taken afresh for each case, because accepted cases before it have already
        // raised them.
        const int threads_before = threads_started;
        const auto posts_before = service->posted().size();
        const auto senders_before = service->senders().size();

        Status answer = send(c.title, c.body, c.alert_id);

        // A refusal must happen before any thread starts, any post is made or set_sender is
        // called.
        if (c.error) {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), c.error);
            EXPECT_EQ(threads_started, threads_before);
            EXPECT_EQ(service->posted().size(), posts_before);
            EXPECT_EQ(service->senders().size(), senders_before);
        } else {
            EXPECT_TRUE(answer) << answer.error();
            EXPECT_EQ(threads_started, threads_before + 1);
            EXPECT_EQ(service->posted().size(), posts_before + 1);
        }
    }
    // No case emits an event, because every accepted post received the None response.
    EXPECT_TRUE(shell.emitted().empty());
}

TEST_F(Notifications, ArgumentsAreReadByNameBeforeAnyCheck) {
    // The shell's own argument error names the command and the first key that cannot be read.
    const std::pair<nlohmann::json, const char*> cases[] = {
        {{{"body", "b"}, {"alertId", "a"}}, "`title`"},
        {{{"title", 1}, {"body", 3}, {"alertId", "a"}}, "`title`"},
        {{{"title", "t"}, {"body", 3}, {"alertId", "a"}}, "`body`"},
        {{{"title", "t"}, {"body", "b"}, {"alertId", nullptr}}, "`alertId`"},
        {nlohmann::json::array(), "`title`"},
    };
    // The last case passes an array instead of an object, and the error still names title, the
    // first key read.
    for (const auto& [args, key] : cases) {
        SCOPED_TRACE(args.dump());
        RecordingReply reply;
        // This overload takes raw arguments and answers through a reply, as a call from the page
        // does.
        send_desktop_notification(shell, args, reply);
        auto answer = reply.answer();
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->resolved);
        EXPECT_THAT(answer->error, ::testing::HasSubstr(key));
        EXPECT_THAT(answer->error, ::testing::HasSubstr("send_desktop_notification"));
    }
    // No argument error gets as far as starting a thread.
    EXPECT_EQ(threads_started, 0);

    // Unknown keys are ignored; success answers null.
    service->script(NotificationResponse::None);
    RecordingReply reply;
    // The extra key is ignored and an empty body is accepted.
    send_desktop_notification(shell, {{"title", "t"}, {"body", ""}, {"alertId", "a"}, {"extra", 1}}, reply);
    threads.join_all();
    auto answer = reply.answer();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->resolved);
    EXPECT_TRUE(answer->value.is_null());
}

TEST_F(Notifications, PostsOnItsOwnThreadAsTheApplication) {
    service->script(NotificationResponse::None);
    // Text that looks like markup reaches the service unchanged; escaping depends on the server
    // and is checked through notification_body_for.
    ASSERT_TRUE(send("새 답장", "본문 <b>", "reply-42"));
    // Exactly one thread starts, under the plug-in's own name, and set_sender receives the
    // configured sender once.
    EXPECT_EQ(threads.names(), std::vector<std::string>{"plumoki-notification"});
    ASSERT_EQ(service->posted().size(), 1u);
    EXPECT_EQ(service->posted()[0].title, "새 답장");
    EXPECT_EQ(service->posted()[0].body, "본문 <b>");
    EXPECT_EQ(service->posted()[0].sound, kSound);
    EXPECT_EQ(service->senders(), std::vector<std::string>{kSender});
}

// Click, action button and reply all behave alike, so one loop checks all three.
TEST_F(Notifications, ClickActionAndReplyBringMainBackThenNameTheAlert) {
    for (auto response :
         {NotificationResponse::Clicked, NotificationResponse::ActionButton, NotificationResponse::Replied}) {
        SCOPED_TRACE(static_cast<int>(response));
        // Clearing the calls and minimizing main on each round keeps the checks independent of the
        // round before.
        shell.clear_calls();
        shell.minimize("main");
        const auto emitted_before = shell.emitted().size();
        service->script(response);

        ASSERT_TRUE(send("t", "b", "todo-7"));

        auto state = shell.window_state("main");
        EXPECT_TRUE(state->visible);
        EXPECT_FALSE(state->minimized);
        EXPECT_TRUE(state->focused);
        // The window requests come first, the event last.
        auto calls = shell.calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().op, FakeOp::Emit);
        // Main is unminimized before it is shown and shown before it is focused; other calls to
        // main are filtered out.
        EXPECT_EQ(main_requests(), (std::vector<FakeOp>{FakeOp::Unminimize, FakeOp::Show, FakeOp::SetFocus}));
        auto emitted = shell.emitted();
        ASSERT_EQ(emitted.size(), emitted_before + 1);
        EXPECT_EQ(emitted.back().name, "desktop-notification-clicked");
        EXPECT_EQ(emitted.back().payload, nlohmann::json("todo-7"));
    }
}

TEST_F(Notifications, DismissalNoResponseAndFailureDoNothing) {
    service->script(NotificationResponse::Dismissed);
    ASSERT_TRUE(send("t", "b", "a-1"));
    service->script(NotificationResponse::None);
    ASSERT_TRUE(send("t", "b", "a-2"));
    // Nothing scripted: posting fails after the command has already answered success.
    ASSERT_TRUE(send("t", "b", "a-3"));
    // None of the three outcomes restores main or emits an event.
    EXPECT_TRUE(main_requests().empty());
    EXPECT_TRUE(shell.emitted().empty());
}

// Two clicks are queued, one for each send; each emit carries its own alert id, in the order sent.
TEST_F(Notifications, EachNotificationAnswersWithItsOwnId) {
    service->script(NotificationResponse::Clicked);
    service->script(NotificationResponse::Clicked);
    ASSERT_TRUE(send("first", "", "live-1"));
    ASSERT_TRUE(send("second", "", "reply-2"));
    auto emitted = shell.emitted();
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[0].payload, nlohmann::json("live-1"));
    EXPECT_EQ(emitted[1].payload, nlohmann::json("reply-2"));
}

// When the starter refuses, the command fails with the thread error and nothing is posted.
TEST_F(Notifications, AThreadThatCannotStartFailsTheCommand) {
    start_thread = [](const std::string&, const std::function<void()>&) -> Status { return fail("no threads left"); };
    Status answer = send("t", "b", "a");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), kNotificationThreadFailed);
    EXPECT_TRUE(service->posted().empty());
}

TEST_F(Notifications, AThreadThatEndsWithoutReportingEndsTheWaitAtOnce) {
    // The body is dropped unrun. The wait is long enough that only the dropped sender can end it.
    start_thread = [](const std::string&, std::function<void()> body) -> Status {
        body = nullptr;
        return {};
    };
    center().report_wait = std::chrono::hours(1);
    Status answer = send("t", "b", "a");
    ASSERT_FALSE(answer);
    // An unreported thread fails the command with the same error as a wait that times out.
    EXPECT_EQ(answer.error(), kNotificationNoReport);
}

// Holding back the body with a one-millisecond wait makes the command time out before the thread
// runs.
TEST_F(Notifications, NoReportInTimeAnswersButTheNotificationStillGoesOut) {
    std::function<void()> held;
    start_thread = [&held](const std::string&, std::function<void()> body) -> Status {
        held = std::move(body);
        return {};
    };
    center().report_wait = std::chrono::milliseconds(1);
    Status answer = send("t", "b", "late-1");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), kNotificationNoReport);

    // The thread runs late: its report finds nobody waiting, and it carries on regardless.
    service->script(NotificationResponse::Clicked);
    // Running the held body on the test thread posts, takes the scripted click and emits, although
    // the command has already failed.
    held();
    ASSERT_EQ(service->posted().size(), 1u);
    ASSERT_EQ(shell.emitted().size(), 1u);
    EXPECT_EQ(shell.emitted()[0].payload, nlohmann::json("late-1"));
}

// A shell without the plug-in registered fails with the thread error and posts nothing.
TEST_F(Notifications, WithoutThePlugInNothingIsPosted) {
    FakeShell bare;
    Status answer = send_desktop_notification(bare, NotificationRequest{"t", "b", "a"});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), kNotificationThreadFailed);
}

// Both permission operations answer from the presence flag as read at call time: true or false,
// and "granted" or "denied".
TEST_F(Notifications, PermissionFollowsTheServicePresence) {
    struct Case {
        const char* operation;
        bool present;
        nlohmann::json expected;
    };
    const Case cases[] = {
        {"notification.is_permission_granted", true, true},
        {"notification.is_permission_granted", false, false},
        {"notification.request_permission", true, "granted"},
        {"notification.request_permission", false, "denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + (c.present ? " present" : " absent"));
        present = c.present;
        auto reply = std::make_shared<RecordingReply>();
        auto call = testing::operation_call(c.operation, nlohmann::json::object(), reply);
        auto handler = shell.operation(c.operation);
        ASSERT_TRUE(handler);
        handler(call, {});
        // The answer comes from a thread the plug-in started, so the threads are joined before it
        // is read.
        threads.join_all();
        auto answer = reply->answer();
        ASSERT_TRUE(answer);
        ASSERT_TRUE(answer->resolved);
        EXPECT_EQ(answer->value, c.expected);
    }
}

// When no thread can start, the permission question rejects instead of resolving.
TEST_F(Notifications, PermissionQuestionWithoutAThreadIsRefused) {
    start_thread = [](const std::string&, const std::function<void()>&) -> Status { return fail("no threads left"); };
    auto reply = std::make_shared<RecordingReply>();
    auto call = testing::operation_call("notification.request_permission", nlohmann::json::object(), reply);
    shell.operation("notification.request_permission")(call, {});
    auto answer = reply->answer();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->resolved);
}

// A server whose capabilities include body-markup gets the body with &, <, > and the double quote
// escaped; any other server gets the text unchanged.
TEST(NotificationMarkup, BodyIsEscapedOnlyForServersThatReadMarkup) {
    const std::string body = "a < b & <a href=\"x\">c</a>";
    EXPECT_EQ(notification_body_for({"body", "actions"}, body), body);
    EXPECT_EQ(notification_body_for({"body", "body-markup"}, body),
              "a &lt; b &amp; &lt;a href=&quot;x&quot;&gt;c&lt;/a&gt;");
}

}  // namespace
}  // namespace plumoki
