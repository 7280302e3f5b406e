// The commands that act on the calling window or open links, sent through the dispatcher to the
// fake shell: what they change, in which order, and the text of each failure.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "layout/layout_store.hpp"
#include "support/command_harness.hpp"
#include "window_events/window_events.hpp"

namespace plumoki {
namespace {

using json = nlohmann::json;
using testing::CommandHarness;
using testing::FakeOp;

constexpr char kUnsafe[] = "안전하지 않은 링크는 열 수 없어요.";
constexpr char kBadLink[] = "열 주소가 올바르지 않아요.";

class WindowCommands : public ::testing::Test {
protected:
    // The one answer of an in-place command: its error text, or "" for null.
    std::string answer_of(const std::string& name, json args, const std::string& caller = "main") {
        CommandHarness::Sent sent = harness.send(name, std::move(args), caller);
        EXPECT_TRUE(sent.handled);
        auto answers = sent.reply->answers();
        if (answers.size() != 1) {
            ADD_FAILURE() << name << " gave " << answers.size() << " answers before returning";
            return "<no single answer>";
        }
        if (!answers[0].resolved) return answers[0].error;
        EXPECT_EQ(answers[0].value, nullptr);
        return "";
    }

    std::optional<WindowLayout> stored(const std::string& label) {
        WindowLayoutStore store = load_window_layouts(shell);
        auto found = store.windows.find(label);
        if (found == store.windows.end()) return std::nullopt;
        return found->second;
    }

    // Position of the first recorded call of `op` on `label`, or -1.
    long index_of(FakeOp op, const std::string& label) {
        auto calls = shell.calls();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].op == op && calls[i].label == label) return static_cast<long>(i);
        }
        return -1;
    }

    CommandHarness harness;
    testing::FakeShell& shell = harness.shell;
};

// --- close_current_window -----------------------------------------------------------------------

TEST_F(WindowCommands, CloseSavesTheNoteAsClosedBeforeRequestingTheClose) {
    harness.add_window("sticky-a", true, {120, 80}, {320, 300});
    ASSERT_TRUE(write_window_layout(shell, "sticky-a", 1, 2, 300, 280, true, true));
    std::optional<WindowLayout> at_close_request;
    shell.set_call_observer([&](const testing::FakeCall& call) {
        if (call.op == FakeOp::RequestClose) at_close_request = stored("sticky-a");
    });

    EXPECT_EQ(answer_of("close_current_window", json::object(), "sticky-a"), "");
    shell.set_call_observer(nullptr);

    // What the file held when the close was asked for: the note's geometry, not open, the
    // stored always-on-top flag kept.
    ASSERT_TRUE(at_close_request);
    EXPECT_EQ(*at_close_request, (WindowLayout{120, 80, 320, 300, false, true}));
    EXPECT_EQ(shell.count(FakeOp::RequestClose, "sticky-a"), 1u);
    EXPECT_EQ(shell.count(FakeOp::Destroy, "sticky-a"), 0u);
    EXPECT_FALSE(shell.window_state("sticky-a"));  // nothing prevented the close
}

TEST_F(WindowCommands, CloseThatCannotBeRequestedGivesItsTextWithTheLayoutAlreadySaved) {
    harness.add_window("sticky-a");
    shell.fail(FakeOp::RequestClose, "the event loop is gone");
    EXPECT_EQ(answer_of("close_current_window", json::object(), "sticky-a"), "포스트잇을 닫지 못했어요.");
    EXPECT_EQ(stored("sticky-a"), (WindowLayout{100, 200, 300, 280, false, false}));
    EXPECT_TRUE(shell.window_state("sticky-a"));
}

TEST_F(WindowCommands, CloseStillHappensWhenTheLayoutCannotBeSaved) {
    harness.add_window("sticky-a");
    shell.fail(FakeOp::OuterPosition, "no answer");
    EXPECT_EQ(answer_of("close_current_window", json::object(), "sticky-a"), "");
    EXPECT_EQ(shell.count(FakeOp::RequestClose, "sticky-a"), 1u);
    EXPECT_FALSE(stored("sticky-a"));
}

TEST_F(WindowCommands, CloseFromMainEndsWithMainHiddenAndSavedOpen) {
    shell.set_window_event_handler(
        [this](Window& window, WindowEvent& event) { handle_window_event(shell, window, event); });
    EXPECT_EQ(answer_of("close_current_window", json::object()), "");
    auto main = shell.window_state("main");
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->visible);
    ASSERT_TRUE(stored("main"));
    EXPECT_TRUE(stored("main")->open);
}

// --- set_current_window_always_on_top -----------------------------------------------------------

TEST_F(WindowCommands, AlwaysOnTopSetsTheFlagThenSavesIt) {
    harness.add_window("sticky-a", true, {10, 20}, {300, 280});
    EXPECT_EQ(answer_of("set_current_window_always_on_top", {{"enabled", true}}, "sticky-a"), "");
    EXPECT_TRUE(shell.window_state("sticky-a")->always_on_top);
    // A window never saved before gets its entry, marked open.
    EXPECT_EQ(stored("sticky-a"), (WindowLayout{10, 20, 300, 280, true, true}));
    EXPECT_LT(index_of(FakeOp::SetAlwaysOnTop, "sticky-a"), index_of(FakeOp::OuterPosition, "sticky-a"));

    EXPECT_EQ(answer_of("set_current_window_always_on_top", {{"enabled", false}}, "sticky-a"), "");
    EXPECT_FALSE(shell.window_state("sticky-a")->always_on_top);
    EXPECT_EQ(stored("sticky-a"), (WindowLayout{10, 20, 300, 280, true, false}));
}

TEST_F(WindowCommands, AlwaysOnTopFailuresGiveTheirTexts) {
    struct Case {
        std::string what;
        std::optional<FakeOp> failing;
        bool config_dir_known;
        std::string text;
        bool flag_after;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"flag", FakeOp::SetAlwaysOnTop, true, "창의 항상 위 설정을 바꾸지 못했어요.", false, false},
        {"position", FakeOp::OuterPosition, true, "창 위치를 읽지 못했어요.", true, false},
        {"size", FakeOp::InnerSize, true, "창 크기를 읽지 못했어요.", true, false},
        {"folder", std::nullopt, false, "창 배치 저장 위치를 찾지 못했어요.", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandHarness fresh;
        fresh.add_window("sticky-a");
        if (c.failing) fresh.shell.fail(*c.failing, "injected", "sticky-a");
        if (!c.config_dir_known) fresh.shell.set_config_dir(std::nullopt);
        CommandHarness::Sent sent = fresh.send("set_current_window_always_on_top", {{"enabled", true}}, "sticky-a");
        ASSERT_EQ(sent.reply->answers().size(), 1u);
        EXPECT_EQ(sent.reply->answers()[0].error, c.text);
        EXPECT_EQ(fresh.shell.window_state("sticky-a")->always_on_top, c.flag_after);
        fresh.shell.set_config_dir(fresh.temp.path());
        EXPECT_EQ(load_window_layouts(fresh.shell).windows.count("sticky-a"), c.saved ? 1u : 0u);
    }
}

// --- show_current_window_when_ready --------------------------------------------------------------

TEST_F(WindowCommands, ShowWhenReadyShowsThenFocuses) {
    harness.add_window("sticky-a", false);
    EXPECT_EQ(answer_of("show_current_window_when_ready", json::object(), "sticky-a"), "");
    auto state = shell.window_state("sticky-a");
    EXPECT_TRUE(state->visible);
    EXPECT_TRUE(state->focused);
    EXPECT_LT(index_of(FakeOp::Show, "sticky-a"), index_of(FakeOp::SetFocus, "sticky-a"));
}

TEST_F(WindowCommands, ShowWhenReadyFailsOnlyWhenTheShowFails) {
    harness.add_window("sticky-a", false);
    shell.fail(FakeOp::SetFocus, "no focus", "sticky-a");
    EXPECT_EQ(answer_of("show_current_window_when_ready", json::object(), "sticky-a"), "");
    EXPECT_TRUE(shell.window_state("sticky-a")->visible);

    harness.add_window("sticky-b", false);
    shell.fail(FakeOp::Show, "no show", "sticky-b");
    EXPECT_EQ(answer_of("show_current_window_when_ready", json::object(), "sticky-b"), "창을 표시하지 못했어요.");
    EXPECT_EQ(shell.count(FakeOp::SetFocus, "sticky-b"), 0u);
}

// --- open_link_window ---------------------------------------------------------------------------

// Its title, size and frame, with the checked link as its page, are checked in window_kinds_test.
TEST_F(WindowCommands, LinkWindowIsBuiltOnceWithoutALayout) {
    EXPECT_EQ(answer_of("open_link_window", {{"url", "https://YouTu.be/abc?t=10"}}), "");
    auto specs = shell.built_specs();
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].label, "plumoki-link");
    EXPECT_EQ(shell.count(FakeOp::AppConfigDir), 0u);  // no layout applied or saved
}

TEST_F(WindowCommands, SecondLinkGoesIntoTheSameWindowAndRaisesIt) {
    ASSERT_EQ(answer_of("open_link_window", {{"url", "https://youtu.be/first"}}), "");
    shell.minimize("plumoki-link");
    ASSERT_TRUE(shell.fake_window("plumoki-link")->hide());
    auto first = shell.fake_window("plumoki-link");

    EXPECT_EQ(answer_of("open_link_window", {{"url", "https://www.youtube.com/watch?v=2"}}), "");
    EXPECT_EQ(shell.count(FakeOp::BuildWindow), 1u);
    EXPECT_EQ(shell.fake_window("plumoki-link"), first);
    auto state = shell.window_state("plumoki-link");
    EXPECT_EQ(state->url, "https://www.youtube.com/watch?v=2");
    EXPECT_FALSE(state->minimized);
    EXPECT_TRUE(state->visible);
    EXPECT_TRUE(state->focused);
}

TEST_F(WindowCommands, RefusedLinksTouchNoWindow) {
    ASSERT_EQ(answer_of("open_link_window", {{"url", "https://youtu.be/first"}}), "");
    shell.clear_calls();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://youtu.be/abc", kUnsafe},   {"https://m.youtube.com/watch?v=1", kUnsafe},
        {"https://evil.example/", kUnsafe}, {"javascript:alert(1)", kUnsafe},
        {"youtu.be/abc", kBadLink},         {"", kBadLink},
    };
    for (const auto& [url, text] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(answer_of("open_link_window", {{"url", url}}), text);
        EXPECT_EQ(answer_of("open_external_url", {{"url", url}}), text);
    }
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_EQ(shell.window_state("plumoki-link")->url, "https://youtu.be/first");
}

TEST_F(WindowCommands, LinkWindowFailuresGiveTheirTexts) {
    shell.fail(FakeOp::BuildWindow, "no display");
    EXPECT_EQ(answer_of("open_link_window", {{"url", "https://youtu.be/a"}}), "링크 팝업을 열지 못했어요.");
    EXPECT_FALSE(shell.window_state("plumoki-link"));

    shell.clear_failures();
    ASSERT_EQ(answer_of("open_link_window", {{"url", "https://youtu.be/a"}}), "");
    shell.minimize("plumoki-link");
    shell.fail(FakeOp::Navigate, "web view gone");
    EXPECT_EQ(answer_of("open_link_window", {{"url", "https://youtu.be/b"}}), "링크 주소로 이동하지 못했어요.");
    EXPECT_TRUE(shell.window_state("plumoki-link")->minimized);
    EXPECT_EQ(shell.count(FakeOp::BuildWindow), 2u);
}

// --- open_external_url --------------------------------------------------------------------------

TEST_F(WindowCommands, ExternalUrlGoesToTheOpenerAsTheParserWritesIt) {
    EXPECT_EQ(answer_of("open_external_url", {{"url", "https://WWW.YouTube.COM/watch?v=1"}}), "");
    EXPECT_EQ(shell.opened_urls(), std::vector<std::string>{"https://www.youtube.com/watch?v=1"});
    EXPECT_TRUE(shell.built_specs().empty());
}

TEST_F(WindowCommands, ExternalUrlThatTheOpenerCannotOpenGivesItsText) {
    shell.fail(FakeOp::OpenWithDefaultHandler, "no handler");
    EXPECT_EQ(answer_of("open_external_url", {{"url", "https://youtu.be/a"}}),
              "기본 브라우저에서 링크를 열지 못했어요.");
}

}  // namespace
}  // namespace plumoki
