// The reply window against the fake shell: the access-code check, the window it builds with the
// code-handing script, the replacement of an open one, and its load watchdog (thread start and
// sleep recorded instead of run).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_settings.hpp"
#include "support/command_harness.hpp"
#include "windows/reply_window.hpp"

namespace plumoki {
namespace {

using json = nlohmann::json;
using testing::FakeOp;

// The exact refusal text open_reply_window_blocking returns for any access code that is not six
// ASCII digits. Every refusal test compares against it verbatim.
constexpr char kBadCode[] = "답장 확인 암호는 숫자 6자리여야 해요.";

// Builds the initialization script a reply window should carry for `code`. The global is set only
// when the page's origin equals build::kServiceOrigin, so a page from any other origin never gets
// the code. For "012345" the script ends with `= '012345'; }`.
std::string expected_script(const std::string& code) {
    return std::string("if (window.location.origin === '") + build::kServiceOrigin +
           "') { window.__PLUMOKI_DESKTOP_REPLY_CODE__ = '" + code + "'; }";
}

// `threads` is rewired so that nothing real happens. start_thread only records the watchdog, and
// sleep only records its duration. Tests therefore decide when a watchdog body runs, and its wait
// never blocks.
class ReplyWindow : public ::testing::Test {
protected:
    ReplyWindow() {
        // Reports success without running `body`. The body stays in `started` until run_watchdogs
        // or a test calls it.
        threads.start_thread = [this](const std::string& name, std::function<void()> body) -> Status {
            started.emplace_back(name, std::move(body));
            return {};
        };
        threads.sleep = [this](std::chrono::milliseconds duration) { slept.push_back(duration); };
    }

    // Runs the blocking open on the test's own thread, with the recording `threads`.
    Status open(const std::string& code) { return open_reply_window_blocking(shell, code, threads); }

    // Runs every recorded body once. The bodies are moved out first, so any thread a body starts
    // lands in a fresh `started` rather than in the vector being looped over.
    void run_watchdogs() {
        auto bodies = std::move(started);
        // A moved-from vector is valid but unspecified, so clear() is what guarantees `started` is
        // empty.
        started.clear();
        for (auto& [name, body] : bodies) body();
    }

    testing::CommandHarness harness;
    // This refers into `harness`, which is declared first and is therefore constructed before this
    // reference binds.
    testing::FakeShell& shell = harness.shell;
    WindowThreads threads;
    std::vector<std::pair<std::string, std::function<void()>>> started;
    std::vector<std::chrono::milliseconds> slept;
};

// Each of the eight codes is refused before any shell call. This holds even when a reply window is
// already open.
TEST_F(ReplyWindow, AccessCodesOtherThanSixAsciiDigitsTouchNoWindow) {
    // U+FF13 is a full-width 3, U+0661 an Arabic-Indic 1: digits, but not ASCII ones.
    const std::vector<std::string> codes = {"12345", "1234567", "12\uFF13456", "12a456",
                                            "",      " 12345",  "123-45",      "\u066123456"};
    // Even an open reply window stays as it is.
    harness.add_window("plumoki-reply", true);
    // Drops the calls add_window made, so the empty check below sees only calls made by the opens.
    shell.clear_calls();
    for (const std::string& code : codes) {
        SCOPED_TRACE("code \"" + code + "\"");
        EXPECT_EQ(open(code).error(), kBadCode);
    }
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_TRUE(started.empty());
    // The existing window is neither destroyed nor hidden by a refused code.
    EXPECT_TRUE(shell.window_state("plumoki-reply")->visible);
}

TEST_F(ReplyWindow, RefusedCodeThroughTheCommandTouchesNoWindow) {
    harness.add_window("plumoki-reply", true);
    shell.clear_calls();
    // wait() blocks until the command's reply is answered.
    auto answer = harness.send("open_reply_window", {{"accessCode", "1234567"}}).reply->wait();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, kBadCode);
    // The command's answer came from a thread other than the test's.
    EXPECT_NE(answer->thread, std::this_thread::get_id());
    EXPECT_TRUE(shell.calls().empty());
}

TEST_F(ReplyWindow, IsBuiltHiddenWithTheScriptThatHandsOverTheCode) {
    ASSERT_TRUE(open("012345"));
    auto specs = shell.built_specs();
    ASSERT_EQ(specs.size(), 1u);
    const WindowSpec& spec = specs[0];
    // Its title, size and frame are checked in window_kinds_test.
    EXPECT_EQ(spec.label, "plumoki-reply");
    // The leading zero survives into the script, because the code is kept as text throughout.
    EXPECT_EQ(spec.initialization_script, expected_script("012345"));

    ASSERT_EQ(started.size(), 1u);
    // Each built window gets one load watchdog.
    EXPECT_EQ(started[0].first, "plumoki-window-load-watchdog");
    // The config directory is never asked for, so no layout is read or written for this window.
    EXPECT_EQ(shell.count(FakeOp::AppConfigDir), 0u);  // no layout applied or saved
}

// The origin and the code are embedded verbatim, each inside single quotes.
TEST_F(ReplyWindow, ScriptTextIsExact) {
    EXPECT_EQ(reply_code_script("https://plumoki.example", "987654"),
              "if (window.location.origin === 'https://plumoki.example') { "
              "window.__PLUMOKI_DESKTOP_REPLY_CODE__ = '987654'; }");
}

TEST_F(ReplyWindow, OpenReplyWindowIsDestroyedBeforeTheNewOneIsBuilt) {
    ASSERT_TRUE(open("111111"));
    // The first window has loaded and is shown, so what gets replaced is a visible window.
    shell.page_load("plumoki-reply", PageLoadEvent::Finished);
    auto first = shell.fake_window("plumoki-reply");
    shell.clear_calls();

    ASSERT_TRUE(open("222222"));
    auto calls = shell.calls();
    ASSERT_GE(calls.size(), 2u);
    // The old window is destroyed outright, never asked to close. The build comes last and
    // succeeds.
    EXPECT_EQ(calls[0].op, FakeOp::Destroy);
    EXPECT_EQ(calls[0].label, "plumoki-reply");
    EXPECT_EQ(calls.back().op, FakeOp::BuildWindow);
    EXPECT_FALSE(calls.back().failed);
    EXPECT_EQ(shell.count(FakeOp::RequestClose), 0u);
    EXPECT_EQ(shell.count(FakeOp::AppConfigDir), 0u);  // the old one is not saved either

    EXPECT_TRUE(first->state().destroyed);
    auto second = shell.fake_window("plumoki-reply");
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->state().visible);
    EXPECT_EQ(second->state().spec.initialization_script, expected_script("222222"));
    // There is one watchdog per build, and the first one is still pending.
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(ReplyWindow, PreviousWindowThatCannotBeDestroyedGivesItsText) {
    ASSERT_TRUE(open("111111"));
    shell.fail(FakeOp::Destroy, "the event loop is gone");
    // When the destroy fails, open returns its own text and stops. No second build is made and no
    // watchdog is started.
    EXPECT_EQ(open("222222").error(), "이전 답장 창을 닫지 못했어요.");
    EXPECT_EQ(shell.count(FakeOp::BuildWindow), 1u);
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(ReplyWindow, WindowThatCannotBeBuiltGivesItsTextAndNoWatchdog) {
    shell.fail(FakeOp::BuildWindow, "no display");
    // A failed build gives its text and starts no watchdog. No reply window is left behind.
    EXPECT_EQ(open("123456").error(), "답장 팝업을 열지 못했어요.");
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(shell.window_state("plumoki-reply"));
}

// Another request may build its reply window between this one's destroy and its wait. The wait
// is for the window it destroyed; it must not wait for the other one to be closed by the user.
TEST_F(ReplyWindow, WaitsOnlyForTheWindowItDestroyed) {
    ASSERT_TRUE(open("111111"));
    std::shared_ptr<testing::FakeWindow> other;
    int questions_while_other_open = 0;
    // On the first destroy of the reply window, another hidden window is added under the same
    // label, as if a second request had built one mid-way.
    shell.set_call_observer([&](const testing::FakeCall& call) {
        if (call.op == FakeOp::Destroy && call.label == "plumoki-reply" && !other) {
            WindowSpec spec;
            spec.label = "plumoki-reply";
            spec.url = WindowUrl::remote(std::string(build::kServiceOrigin) + "/plumoki?desktopReply=1");
            spec.visible = false;
            other = shell.add_window(std::move(spec));
        }
        // Without a bound this would spin until the other window is gone; end it here instead.
        if (call.op == FakeOp::IsVisible && other && ++questions_while_other_open == 50) {
            (void)other->destroy();
        }
    });

    Status second = open("222222");
    shell.set_call_observer(nullptr);

    // Fewer than 50 visibility checks means the open stopped waiting without needing `other` to go
    // away.
    EXPECT_LT(questions_while_other_open, 50);
    // The open reports the same text as a failed build and leaves `other` in place, undestroyed.
    EXPECT_EQ(second.error(), "답장 팝업을 열지 못했어요.");
    EXPECT_EQ(shell.fake_window("plumoki-reply"), other);
    EXPECT_FALSE(other->state().destroyed);
}

// A Started load event leaves the window hidden. Only Finished shows it and gives it focus.
TEST_F(ReplyWindow, AppearsWhenItsPageHasLoaded) {
    ASSERT_TRUE(open("123456"));
    shell.page_load("plumoki-reply", PageLoadEvent::Started);
    EXPECT_FALSE(shell.window_state("plumoki-reply")->visible);
    shell.page_load("plumoki-reply", PageLoadEvent::Finished);
    EXPECT_TRUE(shell.window_state("plumoki-reply")->visible);
    EXPECT_TRUE(shell.window_state("plumoki-reply")->focused);
}

// Only the first watchdog is run. It belonged to the first window, yet it acts on whatever reply
// window holds the label when it wakes.
TEST_F(ReplyWindow, FirstWatchdogChecksTheReplacementWhenItWakes) {
    ASSERT_TRUE(open("111111"));
    ASSERT_TRUE(open("222222"));
    ASSERT_EQ(started.size(), 2u);
    auto first_watchdog = std::move(started[0].second);
    started.clear();

    first_watchdog();
    // The watchdog slept exactly once, for eight seconds, before checking.
    EXPECT_EQ(slept, std::vector<std::chrono::milliseconds>{std::chrono::seconds(8)});
    // The replacement had not finished loading, so the watchdog removed it.
    EXPECT_FALSE(shell.window_state("plumoki-reply"));
}

// Once the page has loaded, the watchdog leaves the window in place.
TEST_F(ReplyWindow, WatchdogLeavesALoadedReplyWindowAlone) {
    ASSERT_TRUE(open("123456"));
    shell.page_load("plumoki-reply", PageLoadEvent::Finished);
    run_watchdogs();
    EXPECT_TRUE(shell.window_state("plumoki-reply"));
}

}  // namespace
}  // namespace plumoki
