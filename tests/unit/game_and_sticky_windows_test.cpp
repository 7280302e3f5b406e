// The game window, sticky-note windows and the load watchdog against the fake shell, with the
// watchdog's thread start and sleep recorded instead of run.
#include <gtest/gtest.h>

#include <map>

#include "layout/layout_store.hpp"
#include "layout/window_layout_io.hpp"
#include "support/fake_shell.hpp"
#include "support/scoped_temp_dir.hpp"
#include "windows/window_load_watchdog.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {
namespace {

using testing::FakeOp;
using testing::FakeShell;

class WindowManagerWindows : public ::testing::Test {
protected:
    WindowManagerWindows() {
        shell.set_config_dir(temp.path());
        shell.manage(std::make_shared<WindowLayoutIo>());
        threads.start_thread = [this](const std::string& name, std::function<void()> body) -> Status {
            started.emplace_back(name, std::move(body));
            return {};
        };
        threads.sleep = [this](std::chrono::milliseconds duration) { slept.push_back(duration); };
    }

    Status open_note(const std::string& id, std::optional<double> x, std::optional<double> y, bool on_top) {
        return open_sticky_note_blocking(shell, id, x, y, on_top, threads);
    }

    void run_watchdogs() {
        auto bodies = std::move(started);
        started.clear();
        for (auto& [name, body] : bodies) {
            EXPECT_EQ(name, "plumoki-window-load-watchdog");
            body();
        }
    }

    WindowSpec last_spec() {
        auto specs = shell.built_specs();
        if (specs.empty()) throw std::logic_error("nothing built");
        return specs.back();
    }

    testing::ScopedTempDir temp;
    FakeShell shell;
    WindowThreads threads;
    std::vector<std::pair<std::string, std::function<void()>>> started;
    std::vector<std::chrono::milliseconds> slept;
};

// --- game window ----------------------------------------------------------------------------

// Its title, size and frame are checked in window_kinds_test.
TEST_F(WindowManagerWindows, GameWindowTakesNoLayout) {
    ASSERT_TRUE(show_game_window(shell));
    EXPECT_EQ(shell.built_specs().size(), 1u);
    EXPECT_EQ(shell.count(FakeOp::AppConfigDir), 0u);
}

TEST_F(WindowManagerWindows, OpenGameWindowIsRaisedNotReloaded) {
    ASSERT_TRUE(show_game_window(shell));
    shell.minimize("plumoki-game");
    ASSERT_TRUE(shell.fake_window("plumoki-game")->hide());
    ASSERT_TRUE(show_game_window(shell));
    auto state = shell.window_state("plumoki-game");
    EXPECT_FALSE(state->minimized);
    EXPECT_TRUE(state->visible);
    EXPECT_TRUE(state->focused);
    EXPECT_EQ(shell.count(FakeOp::BuildWindow), 1u);
    EXPECT_EQ(shell.count(FakeOp::Navigate), 0u);
    EXPECT_EQ(shell.count(FakeOp::SetOuterPosition), 0u);
}

TEST_F(WindowManagerWindows, GameWindowThatCannotBeBuiltGivesItsText) {
    shell.fail(FakeOp::BuildWindow, "no display");
    EXPECT_EQ(show_game_window(shell).error(), "플루모키 팝업을 열지 못했어요.");
}

// --- sticky notes ---------------------------------------------------------------------------

TEST_F(WindowManagerWindows, BadNoteIdsTouchNothing) {
    const std::string ids[] = {"", std::string(65, 'a'), "a_b", "a b", "\xed\x95\x9c"};
    for (const std::string& id : ids) {
        EXPECT_EQ(open_note(id, 1, 1, false).error(), "메모 번호가 올바르지 않아요.") << id;
    }
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_TRUE(started.empty());
}

// The note's title, size and frame are checked in window_kinds_test.
TEST_F(WindowManagerWindows, NewNoteTakesTheCallersFlagAtTheGivenLogicalPosition) {
    ASSERT_TRUE(open_note("note-1", -40.5, -3, true));
    WindowSpec spec = last_spec();
    EXPECT_EQ(spec.label, "sticky-note-1");
    EXPECT_TRUE(spec.always_on_top);
    ASSERT_TRUE(spec.position);
    EXPECT_EQ(spec.position->x, 0);
    EXPECT_EQ(spec.position->y, 0);
    EXPECT_TRUE(spec.on_page_load);

    EXPECT_EQ(load_window_layouts(shell).windows.at("sticky-note-1"), (WindowLayout{0, 0, 300, 280, true, true}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, "plumoki-window-load-watchdog");
}

TEST_F(WindowManagerWindows, NewNoteWithoutBothCoordinatesIsCentred) {
    ASSERT_TRUE(open_note("a", 50, std::nullopt, false));
    EXPECT_FALSE(last_spec().position);
}

TEST_F(WindowManagerWindows, NewNoteOffEveryMonitorIsCentred) {
    ASSERT_TRUE(open_note("far", 50000, 50000, false));
    auto state = shell.window_state("sticky-far");
    EXPECT_EQ(state->centred, 1);
    EXPECT_EQ(state->position, (PhysicalPosition{810, 400}));
}

TEST_F(WindowManagerWindows, NewNoteTakesItsStoredLayoutAndTheCallersFlag) {
    ASSERT_TRUE(write_window_layout(shell, "sticky-a", -100, 900, 400, 500, false, true));
    ASSERT_TRUE(open_note("a", 10, 10, false));
    auto state = shell.window_state("sticky-a");
    EXPECT_EQ(state->position, (PhysicalPosition{-100, 900}));
    EXPECT_EQ(state->size, (PhysicalSize{400, 500}));
    EXPECT_FALSE(state->always_on_top);
    EXPECT_EQ(load_window_layouts(shell).windows.at("sticky-a"), (WindowLayout{-100, 900, 400, 500, true, false}));
}

// Where no window tells its place, a note is stored open where the program put it, so that the
// next start reopens it: at its stored place, at the caller's, or centred.
TEST_F(WindowManagerWindows, WhereNoWindowTellsItsPlaceNotesAreStoredWhereTheyWerePut) {
    shell.set_places_unknown(true);
    ASSERT_TRUE(write_window_layout(shell, "sticky-a", -100, 900, 400, 500, false, false));
    ASSERT_TRUE(open_note("a", 10, 10, true));
    ASSERT_TRUE(open_note("new", 10, 10, true));
    ASSERT_TRUE(open_note("centred", std::nullopt, std::nullopt, false));
    const std::map<std::string, WindowLayout> opened{
        {"sticky-a", {-100, 900, 400, 500, true, true}},
        {"sticky-new", {10, 10, 300, 280, true, true}},
        {"sticky-centred", {810, 400, 300, 280, true, false}},
    };
    EXPECT_EQ(load_window_layouts(shell).windows, opened);

    // The pages never load: the watchdog marks each closed where it was.
    run_watchdogs();
    std::map<std::string, WindowLayout> closed = opened;
    for (auto& [label, layout] : closed) layout.open = false;
    EXPECT_EQ(load_window_layouts(shell).windows, closed);
}

TEST_F(WindowManagerWindows, OpenNoteIsMovedInRoundedPhysicalPixelsAndRaised) {
    ASSERT_TRUE(open_note("a", std::nullopt, std::nullopt, false));
    started.clear();
    shell.minimize("sticky-a");

    ASSERT_TRUE(open_note("a", -10.5, 2.5, true));
    auto state = shell.window_state("sticky-a");
    EXPECT_EQ(state->position, (PhysicalPosition{-11, 3}));
    EXPECT_TRUE(state->always_on_top);
    EXPECT_FALSE(state->minimized);
    EXPECT_TRUE(state->visible);
    EXPECT_TRUE(state->focused);
    EXPECT_EQ(load_window_layouts(shell).windows.at("sticky-a"), (WindowLayout{-11, 3, 300, 280, true, true}));
    EXPECT_TRUE(started.empty());  // no second watchdog
    EXPECT_EQ(shell.count(FakeOp::BuildWindow), 1u);

    ASSERT_TRUE(open_note("a", 1e12, -1e12, true));
    EXPECT_EQ(shell.window_state("sticky-a")->position, (PhysicalPosition{2147483647, -2147483647 - 1}));

    ASSERT_TRUE(open_note("a", std::nullopt, 7, true));  // only one coordinate: not moved
    EXPECT_EQ(shell.window_state("sticky-a")->position, (PhysicalPosition{2147483647, -2147483647 - 1}));
}

TEST_F(WindowManagerWindows, NoteThatCannotBeBuiltGivesItsTextAndNoWatchdog) {
    shell.fail(FakeOp::BuildWindow, "no display");
    EXPECT_EQ(open_note("a", 1, 1, false).error(), "포스트잇을 꺼내지 못했어요.");
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(load_window_layouts(shell).windows.empty());
}

TEST_F(WindowManagerWindows, FinishedPageLoadShowsAndFocusesTheNote) {
    ASSERT_TRUE(open_note("a", 1, 1, false));
    shell.page_load("sticky-a", PageLoadEvent::Started);
    EXPECT_FALSE(shell.window_state("sticky-a")->visible);
    shell.page_load("sticky-a", PageLoadEvent::Finished);
    EXPECT_TRUE(shell.window_state("sticky-a")->visible);
    EXPECT_TRUE(shell.window_state("sticky-a")->focused);
}

// --- load watchdog --------------------------------------------------------------------------

TEST_F(WindowManagerWindows, WatchdogDestroysANoteStillHiddenAndMarksItClosed) {
    ASSERT_TRUE(open_note("a", 1, 1, true));
    run_watchdogs();
    EXPECT_EQ(slept, std::vector<std::chrono::milliseconds>{std::chrono::seconds(8)});
    EXPECT_FALSE(shell.window("sticky-a"));
    EXPECT_EQ(load_window_layouts(shell).windows.at("sticky-a"), (WindowLayout{1, 1, 300, 280, false, true}));
}

TEST_F(WindowManagerWindows, WatchdogLeavesALoadedNoteAlone) {
    ASSERT_TRUE(open_note("a", 1, 1, false));
    shell.page_load("sticky-a", PageLoadEvent::Finished);
    run_watchdogs();
    EXPECT_TRUE(shell.window("sticky-a"));
    EXPECT_TRUE(load_window_layouts(shell).windows.at("sticky-a").open);
}

TEST_F(WindowManagerWindows, WatchdogCountsAFailedVisibilityQuestionAsHidden) {
    ASSERT_TRUE(open_note("a", 1, 1, false));
    shell.page_load("sticky-a", PageLoadEvent::Finished);
    shell.fail(FakeOp::IsVisible, "no answer", "sticky-a");
    run_watchdogs();
    EXPECT_FALSE(shell.window("sticky-a"));
}

TEST_F(WindowManagerWindows, WatchdogForAWindowAlreadyGoneDoesNothing) {
    ASSERT_TRUE(open_note("a", 1, 1, false));
    ASSERT_TRUE(shell.fake_window("sticky-a")->destroy());
    shell.clear_calls();
    run_watchdogs();
    EXPECT_EQ(shell.count(FakeOp::AppConfigDir), 0u);
    EXPECT_EQ(shell.count(FakeOp::Destroy), 0u);
}

}  // namespace
}  // namespace plumoki
