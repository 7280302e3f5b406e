// The command dispatcher against the fake shell: exact names only, in-place commands answered
// before it returns, task commands answered later from another thread, and argument errors
// that stop a command before it touches any window.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/command_harness.hpp"

namespace plumoki {
namespace {

using json = nlohmann::json;
using testing::CommandHarness;
using testing::FakeOp;

// Exact refusal text for a bad note id; the note-id test compares it with the whole error, so it
// must match the dispatcher's text byte for byte.
constexpr char kBadNoteId[] = "메모 번호가 올바르지 않아요.";

// Each test gets a fresh harness, and shell refers to that harness's fake shell, so a test can
// script failures and read window state and recorded calls from the same shell the dispatcher
// uses.
class Dispatcher : public ::testing::Test {
protected:
    CommandHarness harness;
    // Members are initialised in declaration order, so harness must stay declared first or this
    // reference would bind to an unconstructed member.
    testing::FakeShell& shell = harness.shell;
};

// --- names ------------------------------------------------------------------------------------

TEST_F(Dispatcher, NamesOutsideTheTableAreNotHandledAndDoNothing) {
    // A hidden sticky window exists so the test can show that no near-miss name shows or removes
    // it; clear_calls drops the calls made while adding it, leaving only what the dispatcher does.
    harness.add_window("sticky-a", false);
    shell.clear_calls();
    // Near misses of real names: changed case, a missing or extra letter, a trailing space or
    // underscore, a plural and the empty string, so only an exact, case-sensitive match counts.
    const std::vector<std::string> names = {
        "Open_game_window",
        "OPEN_GAME_WINDOW",
        "open_game_windows",
        "open_game_windo",
        "pen_game_window",
        "open_game_window ",
        "close_current_Window",
        "close_current_windo",
        "set_window_opacityy",
        "show_current_window_when_ready_",
        "Native_notification_available",
        "native_notification_availabl",
        "open_sticky_notes",
        "Open_sticky_note",
        "open_reply_windo",
        "HTTP_REQUEST",
        "",
    };
    // One argument object that would satisfy most real commands, so a refusal can come only from
    // the name and not from missing arguments.
    const json args = {{"noteId", "a"},  {"alwaysOnTop", true},         {"accessCode", "123456"},
                       {"opacity", 0.5}, {"url", "https://youtu.be/x"}, {"enabled", true}};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CommandHarness::Sent sent = harness.send(name, args);
        EXPECT_FALSE(sent.handled);
        // Not handled also means no answer at all, not even an error.
        EXPECT_TRUE(sent.reply->answers().empty());
    }
    // Across all seventeen sends no shell call was recorded and nothing was built.
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_TRUE(shell.built_specs().empty());
    EXPECT_TRUE(shell.window_state("sticky-a").has_value());
}

TEST_F(Dispatcher, EveryNameOfTheTableIsHandledAndAnsweredOnce) {
    const std::vector<std::string> names = {
        "http_request",
        "open_game_window",
        "open_link_window",
        "open_external_url",
        "open_sticky_note",
        "open_reply_window",
        "set_window_opacity",
        "close_current_window",
        "show_current_window_when_ready",
        "set_current_window_always_on_top",
        "send_desktop_notification",
        "native_notification_available",
    };
    // ASSERT_TRUE on wait ends the test if no answer ever comes, so the size check never runs
    // against an empty reply.
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CommandHarness fresh;  // close_current_window takes the calling window away
        // No arguments: most answer with an argument error, which is an answer all the same.
        CommandHarness::Sent sent = fresh.send(name, json::object());
        EXPECT_TRUE(sent.handled);
        ASSERT_TRUE(sent.reply->wait());
        // Exactly one answer per handled command: argument errors count, and no command answers
        // twice.
        EXPECT_EQ(sent.reply->answers().size(), 1u);
    }
}

// --- in place and as a task -------------------------------------------------------------------

TEST_F(Dispatcher, InPlaceCommandsAreAnsweredOnTheCallingThreadBeforeReturning) {
    // The expected resolved value, where nullptr means a JSON null answer.
    struct Case {
        std::string name;
        json args;
        json answer;
    };
    // Every case here must already hold its single answer when send returns, without any wait.
    const std::vector<Case> cases = {
        {"native_notification_available", json::object(), true},
        // It reads no arguments, so whatever the page sends is ignored.
        {"native_notification_available", {{"title", 3}}, true},
        {"open_game_window", json::object(), nullptr},
        {"set_window_opacity", {{"opacity", 0.8}}, nullptr},
        {"show_current_window_when_ready", json::object(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.args.dump());
        CommandHarness::Sent sent = harness.send(c.name, c.args);
        EXPECT_TRUE(sent.handled);
        auto answers = sent.reply->answers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].resolved) << answers[0].error;
        EXPECT_EQ(answers[0].value, c.answer);
        // The answer was recorded on the test thread, so the work ran inside send and not on a
        // worker.
        EXPECT_EQ(answers[0].thread, std::this_thread::get_id());
    }
    // The open_game_window case left a plumoki-game window behind, so its in-place answer came
    // only after the window was built.
    EXPECT_TRUE(shell.window_state("plumoki-game").has_value());
}

TEST_F(Dispatcher, OpenGameWindowAnswersTheWindowManagersText) {
    // Window building fails with a shell message, yet the expected error below is the dispatcher's
    // fixed text and not "no display".
    shell.fail(FakeOp::BuildWindow, "no display");
    CommandHarness::Sent sent = harness.send("open_game_window", json::object());
    // ASSERT on the size before indexing, so a missing answer fails the test instead of reading
    // past the end.
    ASSERT_EQ(sent.reply->answers().size(), 1u);
    EXPECT_EQ(sent.reply->answers()[0].error, "플루모키 팝업을 열지 못했어요.");
}

TEST_F(Dispatcher, TaskCommandReturnsAtOnceAndIsAnsweredLaterFromAnotherThread) {
    harness.add_window("sticky-a", false);
    shell.clear_calls();
    // Hold the task inside its window work until the dispatcher has returned.
    std::promise<void> release;
    // Shared so the observer lambda can hold a copy; a std::future is move-only, which would make
    // the lambda move-only too.
    std::shared_future<void> released = release.get_future().share();
    // The observer runs on whichever thread makes the shell call. If the command ran in place,
    // send would stall here for up to 20 seconds and then return with an answer already recorded,
    // failing the empty check below instead of hanging forever.
    shell.set_call_observer([released](const testing::FakeCall& call) {
        if (call.op == FakeOp::SetAlwaysOnTop && call.label == "sticky-a") {
            released.wait_for(std::chrono::seconds(20));
        }
    });

    CommandHarness::Sent sent = harness.send("open_sticky_note", {{"noteId", "a"}, {"alwaysOnTop", true}});
    EXPECT_TRUE(sent.handled);
    // The task is parked in the observer, so any answer at this point would mean the command ran
    // in place.
    EXPECT_TRUE(sent.reply->answers().empty());
    // Releasing only after the check keeps the order fixed whatever the thread timing.
    release.set_value();

    auto answer = sent.reply->wait();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->resolved) << answer->error;
    EXPECT_EQ(answer->value, nullptr);
    EXPECT_NE(answer->thread, std::this_thread::get_id());
    // After wait there is still exactly one answer, not one per step of the task.
    EXPECT_EQ(sent.reply->answers().size(), 1u);
    // Detach the observer so no later shell call runs it.
    shell.set_call_observer(nullptr);

    auto window_calls = shell.calls("sticky-a");
    ASSERT_FALSE(window_calls.empty());
    // Every sticky-a call was made off the test thread, so all of the window work happened in the
    // task.
    for (const auto& call : window_calls) EXPECT_NE(call.thread, std::this_thread::get_id()) << to_string(call.op);
    auto state = shell.window_state("sticky-a");
    // alwaysOnTop true leaves the note shown and kept above other windows.
    EXPECT_TRUE(state->visible);
    EXPECT_TRUE(state->always_on_top);
}

// --- note ids through open_sticky_note --------------------------------------------------------

TEST_F(Dispatcher, NoteIdsAreCheckedBeforeAnyWindowIsTouched) {
    struct Case {
        std::string id;
        bool accepted;
    };
    // Boundary cases: 64 characters pass and 65 fail; letters of either case, digits and hyphens
    // pass. Empty ids fail, as do underscores, spaces, non-ASCII letters and slashes.
    const std::vector<Case> cases = {
        {std::string(64, 'a'), true},
        {"Note-9", true},
        {"-", true},
        {std::string(65, 'a'), false},
        {"", false},
        {"_", false},
        {"a_b", false},
        {" ", false},
        {"a b", false},
        {"\xc3\xa9", false},                  // é
        {"\xeb\xa9\x94\xeb\xaa\xa8", false},  // 메모
        {"a/b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id \"" + c.id + "\"");
        // For example "a/b" gives the label "sticky-a/b", a window the harness can still add, so a
        // refusal is judged by the dispatcher and not by the label.
        const std::string label = "sticky-" + c.id;
        // A window with the label exists, so a refused id shows that nothing was touched and an
        // accepted one is raised without building anything (and without a watchdog thread).
        harness.add_window(label, false);
        shell.clear_calls();

        auto answer = harness.send("open_sticky_note", {{"noteId", c.id}, {"alwaysOnTop", false}}).reply->wait();
        ASSERT_TRUE(answer);
        if (c.accepted) {
            EXPECT_TRUE(answer->resolved) << answer->error;
            EXPECT_TRUE(shell.window_state(label)->visible);
        } else {
            EXPECT_FALSE(answer->resolved);
            EXPECT_EQ(answer->error, kBadNoteId);
            // Empty calls and a still-hidden window show that the id is checked before any shell
            // call.
            EXPECT_TRUE(shell.calls().empty());
            EXPECT_FALSE(shell.window_state(label)->visible);
        }
        // Each label already exists, so no case builds a window.
        EXPECT_TRUE(shell.built_specs().empty());
        (void)shell.fake_window(label)->destroy();
    }
}

// --- arguments ----------------------------------------------------------------------------------

TEST_F(Dispatcher, ArgumentErrorsNameTheCommandAndKeyAndTouchNoWindow) {
    struct Case {
        std::string name;
        json args;
        std::string key;
    };
    // Missing keys and wrong JSON types. A string "12" for x and "true" for alwaysOnTop are
    // refused, as is 1 for enabled, so only real numbers and booleans count. x and y may be left
    // out, but alwaysOnTop may not.
    const std::vector<Case> cases = {
        {"open_sticky_note", json::object(), "noteId"},
        {"open_sticky_note", {{"noteId", 7}, {"alwaysOnTop", true}}, "noteId"},
        {"open_sticky_note", {{"noteId", "a"}, {"x", "12"}, {"y", 3}, {"alwaysOnTop", false}}, "x"},
        {"open_sticky_note", {{"noteId", "a"}, {"x", 1}, {"y", true}, {"alwaysOnTop", false}}, "y"},
        {"open_sticky_note", {{"noteId", "a"}, {"x", 1}, {"y", 2}}, "alwaysOnTop"},
        {"open_sticky_note", {{"noteId", "a"}, {"alwaysOnTop", "true"}}, "alwaysOnTop"},
        {"open_sticky_note", {{"noteId", "a"}, {"alwaysOnTop", nullptr}}, "alwaysOnTop"},
        {"open_reply_window", json::object(), "accessCode"},
        {"open_reply_window", {{"accessCode", 123456}}, "accessCode"},
        {"open_link_window", json::object(), "url"},
        {"open_link_window", {{"url", nullptr}}, "url"},
        {"open_external_url", {{"url", json::array({"https://youtu.be/x"})}}, "url"},
        {"set_window_opacity", json::object(), "opacity"},
        {"set_window_opacity", {{"opacity", "0.5"}}, "opacity"},
        {"set_window_opacity", {{"opacity", nullptr}}, "opacity"},
        {"set_current_window_always_on_top", json::object(), "enabled"},
        {"set_current_window_always_on_top", {{"enabled", 1}}, "enabled"},
    };
    // Existing windows give commands that target these labels something to touch, so any touch
    // would show up in the recorded calls.
    harness.add_window("sticky-a", false);
    harness.add_window("plumoki-reply", false);
    harness.add_window("plumoki-link", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.args.dump());
        shell.clear_calls();
        CommandHarness::Sent sent = harness.send(c.name, c.args);
        EXPECT_TRUE(sent.handled);
        auto answer = sent.reply->wait();
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->resolved);
        // Substring checks: the error must mention both the command name and the offending key.
        EXPECT_NE(answer->error.find(c.name), std::string::npos) << answer->error;
        EXPECT_NE(answer->error.find(c.key), std::string::npos) << answer->error;
        EXPECT_EQ(sent.reply->answers().size(), 1u);
        EXPECT_TRUE(shell.calls().empty());
    }
    EXPECT_TRUE(shell.built_specs().empty());
    // main is the calling window the harness already has; after all cases each window keeps
    // opacity 1.0 and is not on top.
    for (const char* label : {"main", "sticky-a", "plumoki-reply", "plumoki-link"}) {
        auto state = shell.window_state(label);
        ASSERT_TRUE(state) << label;
        EXPECT_EQ(state->opacity, 1.0) << label;
        EXPECT_FALSE(state->always_on_top) << label;
    }
    EXPECT_FALSE(shell.window_state("sticky-a")->visible);
}

TEST_F(Dispatcher, NullOrMissingCoordinatesAreAbsent) {
    struct Case {
        json args;
        // The expected position, where nullopt means no SetOuterPosition call at all.
        std::optional<PhysicalPosition> moved_to;
    };
    // The note moves only when both x and y are numbers; a null or missing one leaves it in place.
    // 10.5 lands at 11, and -20 is kept, so negatives are allowed.
    const std::vector<Case> cases = {
        {{{"noteId", "a"}, {"alwaysOnTop", false}}, std::nullopt},
        {{{"noteId", "a"}, {"x", nullptr}, {"y", nullptr}, {"alwaysOnTop", false}}, std::nullopt},
        {{{"noteId", "a"}, {"x", 40}, {"y", nullptr}, {"alwaysOnTop", false}}, std::nullopt},
        {{{"noteId", "a"}, {"x", nullptr}, {"y", 40}, {"alwaysOnTop", false}}, std::nullopt},
        {{{"noteId", "a"}, {"x", 10.5}, {"y", -20}, {"alwaysOnTop", false}}, PhysicalPosition{11, -20}},
    };
    // The moving case is last, so earlier cases see the window at its starting place of (100,
    // 200).
    harness.add_window("sticky-a", false, {100, 200});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        shell.clear_calls();
        auto answer = harness.send("open_sticky_note", c.args).reply->wait();
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->resolved) << answer->error;
        if (c.moved_to) {
            EXPECT_EQ(shell.window_state("sticky-a")->position, *c.moved_to);
        } else {
            // The counter restarts for each case because clear_calls runs at the top of the loop.
            EXPECT_EQ(shell.count(FakeOp::SetOuterPosition), 0u);
        }
    }
}

// --- opacity ------------------------------------------------------------------------------------

TEST_F(Dispatcher, OpacityIsLimitedToTheVisibleRange) {
    // Opacity is clamped to [0.35, 1.0]: 0, -1.5 and 0.34 become 0.35, while 2 and 1e300 become
    // 1.0. 0.35, 0.5 and 1 are kept, and integer JSON numbers are accepted.
    const std::vector<std::pair<json, double>> cases = {
        {0, 0.35}, {0.5, 0.5}, {2, 1.0}, {-1.5, 0.35}, {0.35, 0.35}, {1, 1.0}, {0.34, 0.35}, {1e300, 1.0},
    };
    for (const auto& [given, applied] : cases) {
        SCOPED_TRACE(given.dump());
        CommandHarness::Sent sent = harness.send("set_window_opacity", {{"opacity", given}});
        ASSERT_EQ(sent.reply->answers().size(), 1u);
        // Clamping is not an error: each value resolves in place.
        EXPECT_TRUE(sent.reply->answers()[0].resolved);
        EXPECT_DOUBLE_EQ(shell.window_state("main")->opacity, applied);
    }
}

TEST_F(Dispatcher, OpacityThatCannotBeSetGivesItsText) {
    // SetOpacity fails with a shell message, but the page receives the dispatcher's fixed text
    // instead.
    shell.fail(FakeOp::SetOpacity, "no native window");
    CommandHarness::Sent sent = harness.send("set_window_opacity", {{"opacity", 0.5}});
    ASSERT_EQ(sent.reply->answers().size(), 1u);
    EXPECT_EQ(sent.reply->answers()[0].error, "창 투명도를 변경하지 못했어요.");
}

}  // namespace
}  // namespace plumoki
