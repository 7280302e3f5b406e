// The compiled-in permission tables: which window labels each built-in operation is granted to,
// that remote pages get nothing, and the URL opener's installer-download scope as the registered
// opener applies it with the grants the tables give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "permissions.hpp"
#include "plugins/opener_plugin.hpp"
#include "support/awaited_reply.hpp"
#include "support/fake_shell.hpp"

namespace plumoki {
namespace {

using json = nlohmann::json;

// Service host the compiled-in tables are built for; the opener cases expect its download scope to
// use exactly this host.
constexpr char kHost[] = "plumoki.example";

// Every grant test probes this pool: the labels the tables grant plus near misses in letter case,
// suffix and prefix, a bare sticky prefix and the empty label, so an over-loose glob shows up as
// an extra entry.
const std::vector<std::string> kLabels = {
    "main",         "sticky-a",       "sticky-", "plumoki-reply", "plumoki-game",
    "plumoki-link", "Sticky-x",       "main2",   "xmain",         "Main",
    "sticky",       "plumoki-reply2", "",
};

class Permissions : public ::testing::Test {
protected:
    // resolve takes the operation, the window label and whether the caller is an
    // application-origin page; any non-empty result counts as granted.
    bool granted(const std::string& operation, const std::string& label, bool from_app_origin = true) const {
        return !tables.resolve(operation, label, from_app_origin).empty();
    }

    // The labels among kLabels that `operation` is granted to, for app pages.
    std::vector<std::string> granted_labels(const std::string& operation) const {
        // Labels come out in kLabels order, so the expectations list them in that order.
        std::vector<std::string> labels;
        for (const auto& label : kLabels) {
            if (granted(operation, label)) labels.push_back(label);
        }
        return labels;
    }

    const PermissionAuthority tables = PermissionAuthority::compiled_in(kHost);
};

TEST_F(Permissions, GroupAOperationsFollowTheLabelGlobs) {
    // sticky-a and sticky- match the sticky glob while sticky and Sticky-x do not; main and
    // plumoki-reply match only exactly, and the game and link windows get none of these
    // operations.
    const std::vector<std::string> group_a = {"main", "sticky-a", "sticky-", "plumoki-reply"};
    for (const char* operation :
         {"window.show", "window.hide", "window.set_focus", "window.unminimize", "window.set_always_on_top",
          "window.start_dragging", "window.start_resize_dragging", "event.listen", "event.unlisten", "app.version",
          "autostart.enable", "autostart.disable", "autostart.is_enabled", "notification.is_permission_granted",
          "notification.request_permission", "updater.check", "updater.download_and_install", "opener.open_url"}) {
        EXPECT_EQ(granted_labels(operation), group_a) << operation;
    }
}

TEST_F(Permissions, RemotePagesGetNothingWhateverTheirLabel) {
    // With from_app_origin false nothing resolves for any operation listed, under every label,
    // including labels granted those operations on app pages.
    for (const char* operation : {"window.show", "window.hide", "window.close", "event.listen", "app.version",
                                  "opener.open_url", "process.restart", "updater.check", "autostart.enable",
                                  "notification.request_permission", "secret.get_reply_code"}) {
        for (const auto& label : kLabels) {
            EXPECT_FALSE(granted(operation, label, false)) << operation << " for remote page in " << label;
        }
    }
}

TEST_F(Permissions, SingleWindowGrants) {
    struct Case {
        std::string operation;
        std::vector<std::string> labels;
    };
    // window.close reaches only sticky windows, process.exit reaches no label, and the reply-code
    // secret operations reach only main. Operations absent from the tables resolve to nothing
    // rather than failing.
    const std::vector<Case> cases = {
        {"window.close", {"sticky-a", "sticky-"}},
        {"process.exit", {}},
        {"process.restart", {"main", "sticky-a", "sticky-", "plumoki-reply"}},
        {"secret.get_reply_code", {"main"}},
        {"secret.set_reply_code", {"main"}},
        {"secret.delete_reply_code", {"main"}},
        // Not in the tables at all.
        {"window.destroy", {}},
        {"opener.open_path", {}},
        {"open_game_window", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(granted_labels(c.operation), c.labels) << c.operation;
}

TEST_F(Permissions, OperationsReachedByBothGroupsCarryBothGrantsForStickyNotes) {
    // resolve returns one entry per grant that matches, not a flag: sticky-a is reached by two
    // grants for set_always_on_top and main by one, while close reaches sticky-a through one.
    EXPECT_EQ(tables.resolve("window.set_always_on_top", "sticky-a", true).size(), 2u);
    EXPECT_EQ(tables.resolve("window.set_always_on_top", "main", true).size(), 1u);
    EXPECT_EQ(tables.resolve("window.close", "sticky-a", true).size(), 1u);
}

// --- the URL opener --------------------------------------------------------------------------------

class Opener : public ::testing::Test {
protected:
    // Registration puts the opener's handler into the fake shell, where open looks it up by
    // operation name.
    Opener() { register_opener_plugin(shell, tables); }

    // Calls the registered opener as the shell does once the tables have admitted the call.
    testing::AwaitedReply::Answer open(json args, const std::string& label = "main") {
        OperationHandler handler = shell.operation("opener.open_url");
        if (!handler) throw std::logic_error("opener.open_url is not registered");
        auto reply = std::make_shared<testing::AwaitedReply>();
        CommandCall call = testing::awaited_call("opener.open_url", std::move(args), nullptr, reply);
        // The handler is called directly with the scope the tables resolve for the label, so the
        // opener's own URL check is what gets tested.
        handler(call, tables.resolve("opener.open_url", label, true));
        auto answers = reply->answers();
        // The reply is shared with the call so its answers can be read afterwards; anything other
        // than exactly one answer throws, failing the test.
        if (answers.size() != 1) throw std::logic_error("the opener did not answer exactly once");
        return answers[0];
    }

    const PermissionAuthority tables = PermissionAuthority::compiled_in(kHost);
    testing::FakeShell shell;
};

TEST_F(Opener, OpensOnlyInstallerDownloadsOnTheServiceHost) {
    struct Case {
        std::string url;
        bool opened;
    };
    // A URL opens only when its host is the exact lowercase service host or its www form, on https
    // with the default port. Its path must lie under /downloads/ at any depth and end exactly in
    // lowercase .dmg, with no query. Case changes in host, directory or suffix, other hosts,
    // subdomains and userinfo are refused.
    const std::vector<Case> cases = {
        {"https://plumoki.example/downloads/x.dmg", true},
        {"https://www.plumoki.example/downloads/Plumoki-0.7.31.dmg", true},
        {"https://plumoki.example/downloads/mac/arm64/x.dmg", true},
        {"https://plumoki.example/downloads/x.DMG", false},
        {"https://plumoki.example/downloads/x.dmg.zip", false},
        {"https://plumoki.example/downloads/x.dmg?v=1", false},
        {"https://plumoki.example/x.dmg", false},
        {"https://plumoki.example/download/x.dmg", false},
        {"https://plumoki.example/Downloads/x.dmg", false},
        {"http://plumoki.example/downloads/x.dmg", false},
        {"https://evil.example/downloads/x.dmg", false},
        {"https://shop.plumoki.example/downloads/x.dmg", false},
        {"https://plumoki.example.evil.example/downloads/x.dmg", false},
        {"https://plumoki.example@evil.example/downloads/x.dmg", false},
        {"https://PLUMOKI.EXAMPLE/downloads/x.dmg", false},
        {"https://plumoki.example:8443/downloads/x.dmg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Each URL is tried from main and from a sticky window, both of which hold the opener
        // grant.
        for (const char* label : {"main", "sticky-a"}) {
            auto answer = open({{"url", c.url}}, label);
            EXPECT_EQ(answer.resolved, c.opened) << label << ": " << answer.error;
        }
    }
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // Each opened URL is expected twice in case order, once per label, and refused ones never
        // reach the shell.
        if (c.opened) expected.insert(expected.end(), 2, c.url);
    }
    EXPECT_EQ(shell.opened_urls(), expected);
}

TEST_F(Opener, RefusesACallThatNamesAnApplication) {
    const std::string url = "https://plumoki.example/downloads/x.dmg";
    // Any with value, even an empty string, refuses the call; only a null value counts as naming
    // no application.
    EXPECT_FALSE(open({{"url", url}, {"with", "firefox"}}).resolved);
    EXPECT_FALSE(open({{"url", url}, {"with", ""}}).resolved);
    EXPECT_TRUE(shell.opened_urls().empty());
    EXPECT_TRUE(open({{"url", url}, {"with", nullptr}}).resolved);
    EXPECT_EQ(shell.opened_urls(), std::vector<std::string>{url});
}

TEST_F(Opener, WithoutTheScopedGrantNothingOpens) {
    // A window the tables grant nothing hands the opener no scope.
    EXPECT_FALSE(open({{"url", "https://plumoki.example/downloads/x.dmg"}}, "plumoki-game").resolved);
    // An empty scope stops the call before anything reaches the shell.
    EXPECT_TRUE(shell.opened_urls().empty());
}

TEST_F(Opener, ReportsTheHandlersFailure) {
    // The fake shell is set to fail opening with the default handler; the opener is expected to
    // reject with the shell's message unchanged.
    shell.fail(testing::FakeOp::OpenWithDefaultHandler, "no default handler");
    auto answer = open({{"url", "https://plumoki.example/downloads/x.dmg"}});
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.error, "no default handler");
}

// --- glob matching ---------------------------------------------------------------------------------

TEST(GlobMatch, EdgeCases) {
    struct Case {
        std::string pattern;
        std::string text;
        bool matches;
    };
    // glob_match knows only the star, which matches any run including an empty one. Every other
    // character matches itself, with case counted, and the whole text must be consumed. Cases such
    // as *ab against aab need the star to give back characters after a first failed match.
    const std::vector<Case> cases = {
        {"*", "", true},
        {"*", "anything/at all", true},
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        {"sticky-*", "sticky-", true},
        {"sticky-*", "sticky", false},
        {"sticky-*", "xsticky-a", false},
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main2", false},
        {"abc", "ab", false},  // pattern longer than the text
        {"ab*c", "ab", false},
        {"ab**", "ab", true},
        {"a*b*c", "abc", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "acb", false},
        {"a*b*c", "abcbc", true},
        {"**", "x", true},
        {"*ab", "aab", true},  // the star has to give back a character
        {"*a*a", "aaa", true},
        {"a*a", "a", false},
        {"*.dmg", "x.dmg.dmg", true},
        {"*.dmg", "x.dmgx", false},
        {"https://h/downloads/*.dmg", "https://h/downloads/.dmg", true},
    };
    for (const Case& c : cases) {
        // Both strings are quoted in the message so empty patterns and texts stay visible.
        EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << "\"" << c.pattern << "\" vs \"" << c.text << "\"";
    }
}

}  // namespace
}  // namespace plumoki
