// The window-event handler against the fake shell: debounced saves stepped by a controlled
// sleep, closes of `main` and of sticky notes, focus wake-ups, and the lock rules.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <stdexcept>

#include "layout/layout_json.hpp"
#include "layout/layout_store.hpp"
#include "layout/window_geometry.hpp"
#include "layout/window_layout_io.hpp"
#include "support/controlled_threads.hpp"
#include "support/fake_shell.hpp"
#include "support/file_text.hpp"
#include "support/scoped_temp_dir.hpp"
#include "window_events/window_events.hpp"
#include "window_events/window_layout_debouncer.hpp"

namespace plumoki {
namespace {

using testing::FakeCall;
using testing::FakeOp;
using testing::FakeShell;

WindowSpec window_spec(const std::string& label, double x, double y, double width, double height) {
    WindowSpec spec;
    spec.label = label;
    spec.url = WindowUrl::app("index.html");
    spec.inner_size = {width, height};
    spec.position = LogicalPosition{x, y};
    return spec;
}

void break_mutex(BreakableMutex& mutex) {
    try {
        auto guard = mutex.lock();
        throw std::runtime_error("holder fails");
    } catch (const std::runtime_error&) {
    }
}

class WindowEvents : public ::testing::Test {
protected:
    WindowEvents() {
        shell.set_config_dir(temp.path() / "config");
        debouncer->sleep = sleeper.function();
        debouncer->start_thread = threads.starter();
        shell.manage(debouncer);
        shell.manage(io);
        shell.set_window_event_handler(
            [this](Window& window, WindowEvent& event) { handle_window_event(shell, window, event); });
        shell.add_window(window_spec("main", 100, 100, 360, 420));
        shell.add_window(window_spec("sticky-a", 500, 300, 300, 280));
    }

    ~WindowEvents() override {
        // Let every layout thread run to its end before the shell goes away.
        sleeper.run_free();
        threads.join_all();
    }

    // Wakes the layout threads `rounds` times, each time once `sleepers` of them sleep.
    void step(std::size_t sleepers, int rounds = 1) {
        for (int i = 0; i < rounds; ++i) {
            ASSERT_TRUE(sleeper.wait_for_sleepers(sleepers));
            sleeper.wake_all();
        }
    }

    WindowLayoutStore stored() { return load_window_layouts(shell); }

    std::size_t pending() {
        auto guard = debouncer->mutex.lock();
        return debouncer->counters.size();
    }

    testing::ScopedTempDir temp;
    FakeShell shell;
    std::shared_ptr<WindowLayoutDebouncer> debouncer = std::make_shared<WindowLayoutDebouncer>();
    std::shared_ptr<WindowLayoutIo> io = std::make_shared<WindowLayoutIo>();
    testing::SteppedSleep sleeper;
    testing::JoinedThreads threads;
};

TEST_F(WindowEvents, BurstOfMovesIsSavedOnceAfterTheWindowRests) {
    for (int i = 1; i <= 20; ++i) shell.user_move("main", {i * 10, i});
    shell.user_resize("main", {400, 500});
    EXPECT_EQ(threads.names(), std::vector<std::string>{"plumoki-window-layout"});

    step(1);  // the counter moved since the thread started: it waits another period
    EXPECT_EQ(shell.count(FakeOp::OuterPosition, "main"), 0u);
    EXPECT_TRUE(stored().windows.empty());

    step(1);  // still for a whole period: saved
    threads.join_all();
    EXPECT_EQ(shell.count(FakeOp::OuterPosition, "main"), 1u);
    EXPECT_EQ(stored().windows.at("main"), (WindowLayout{200, 20, 400, 500, true, false}));
    EXPECT_EQ(pending(), 0u);
    for (auto duration : sleeper.durations()) EXPECT_EQ(duration, std::chrono::milliseconds(350));
}

TEST_F(WindowEvents, MovesDuringTheWaitPostponeTheSave) {
    shell.user_move("main", {10, 10});
    step(1);  // no change since the thread started: saved after one period
    threads.join_all();
    EXPECT_EQ(stored().windows.at("main").x, 10);

    // A new move after the save starts a new thread; moves while it sleeps postpone it.
    shell.user_move("main", {20, 20});
    ASSERT_TRUE(sleeper.wait_for_sleepers(1));
    shell.user_move("main", {30, 30});
    sleeper.wake_all();
    step(1);
    threads.join_all();
    EXPECT_EQ(stored().windows.at("main").x, 30);
    EXPECT_EQ(threads.names().size(), 2u);
    EXPECT_EQ(shell.count(FakeOp::OuterPosition, "main"), 2u);
}

TEST_F(WindowEvents, TwoWindowsMovedAtOnceAreBothSaved) {
    shell.user_move("main", {11, 12});
    shell.user_move("sticky-a", {21, 22});
    EXPECT_EQ(threads.names().size(), 2u);
    step(2);
    threads.join_all();
    WindowLayoutStore store = stored();
    EXPECT_EQ(store.windows.at("main"), (WindowLayout{11, 12, 360, 420, true, false}));
    EXPECT_EQ(store.windows.at("sticky-a"), (WindowLayout{21, 22, 300, 280, true, false}));
}

TEST_F(WindowEvents, StickyNoteClosedWithinThePeriodStaysClosed) {
    shell.user_move("sticky-a", {40, 50});
    ASSERT_TRUE(sleeper.wait_for_sleepers(1));
    shell.user_close("sticky-a");
    EXPECT_FALSE(shell.window("sticky-a"));
    EXPECT_EQ(stored().windows.at("sticky-a"), (WindowLayout{40, 50, 300, 280, false, false}));

    sleeper.wake_all();
    threads.join_all();
    EXPECT_EQ(stored().windows.at("sticky-a").open, false);
    EXPECT_EQ(pending(), 0u);
}

TEST_F(WindowEvents, StickyNoteClosedWhileItsSaveReadsTheWindowStaysClosed) {
    // The close arrives once the layout thread has read the geometry (with no lock held) and
    // before it writes: the thread must notice and save nothing.
    std::atomic<bool> closed{false};
    shell.set_call_observer([&](const FakeCall& call) {
        if (call.op == FakeOp::InnerSize && call.label == "sticky-a" && !call.failed && !closed.exchange(true)) {
            shell.user_close("sticky-a");
        }
    });
    shell.user_move("sticky-a", {40, 50});
    step(1);
    threads.join_all();
    ASSERT_TRUE(closed.load());
    EXPECT_EQ(stored().windows.at("sticky-a"), (WindowLayout{40, 50, 300, 280, false, false}));
    EXPECT_EQ(pending(), 0u);
}

TEST_F(WindowEvents, LayoutThreadFindingTheWindowGoneSavesNothing) {
    shell.add_window(window_spec("plumoki-game", 0, 0, 1180, 820));
    shell.user_move("plumoki-game", {5, 5});
    shell.user_close("plumoki-game");  // an ordinary window just closes
    EXPECT_FALSE(shell.window("plumoki-game"));
    step(1);
    threads.join_all();
    EXPECT_TRUE(stored().windows.empty());
    EXPECT_EQ(pending(), 0u);
}

TEST_F(WindowEvents, NoWindowIsAskedWhileALayoutLockIsHeld) {
    std::atomic<int> checked{0};
    shell.set_call_observer([&](const FakeCall& call) {
        if (call.op != FakeOp::OuterPosition && call.op != FakeOp::InnerSize) return;
        ++checked;
        if (!debouncer->mutex.try_lock()) ADD_FAILURE() << "debouncer lock held while asking " << call.label;
        if (!io->mutex.try_lock()) ADD_FAILURE() << "layout file lock held while asking " << call.label;
    });
    // One layout thread at a time, so that any lock seen held is held by the asking thread.
    shell.user_move("main", {1, 1});
    step(1);
    threads.join_all();
    shell.user_move("sticky-a", {2, 2});
    step(1);
    threads.join_all();
    shell.user_close("sticky-a");
    shell.user_close("main");
    EXPECT_GE(checked.load(), 8);
}

TEST_F(WindowEvents, ClosingMainHidesItAndSavesItOpen) {
    ASSERT_TRUE(write_window_layout(shell, "main", 0, 0, 300, 300, false, true));
    shell.user_move("main", {70, 80});  // a pending save does not matter here
    shell.user_close("main");
    auto state = shell.window_state("main");
    ASSERT_TRUE(state) << "main was destroyed";
    EXPECT_FALSE(state->visible);
    EXPECT_EQ(stored().windows.at("main"), (WindowLayout{70, 80, 360, 420, true, true}));
}

// Under a Wayland compositor a window cannot tell its place: every save records the place the
// program last asked for, with or without a stored entry, and never what the desktop did unseen.
TEST_F(WindowEvents, WhereNoWindowTellsItsPlaceSavesRecordThePlaceAskedFor) {
    shell.set_places_unknown(true);
    shell.add_window(window_spec("plumoki-link", 60, 70, 1040, 760));
    const WindowLayout stored_main{900, 120, 360, 420, true, true};
    ASSERT_TRUE(write_window_layout(shell, "main", 900, 120, 360, 420, true, true));
    ASSERT_TRUE(write_window_layout(shell, "sticky-a", -40, 50, 300, 280, true, false));
    // Put back where it was left, as at a start; then dragged to where the program cannot see.
    apply_window_layout(*shell.window("main"), stored_main);
    shell.user_move("main", {10, 10});
    shell.user_resize("main", {500, 600});
    shell.user_resize("plumoki-link", {900, 700});
    step(2);  // the link window rests; main moved again meanwhile and waits one more period
    step(1);
    threads.join_all();
    WindowLayoutStore store = stored();
    EXPECT_EQ(store.windows.at("main"), (WindowLayout{900, 120, 500, 600, true, true}));
    EXPECT_EQ(store.windows.at("plumoki-link"), (WindowLayout{60, 70, 900, 700, true, false}))
        << "a window with nothing stored is recorded where it was built";

    // The note was built at 500,300 and never put at its stored place: that is where it stands.
    shell.user_close("sticky-a");
    shell.user_close("main");
    store = stored();
    EXPECT_EQ(store.windows.at("sticky-a"), (WindowLayout{500, 300, 300, 280, false, false}));
    EXPECT_EQ(store.windows.at("main"), (WindowLayout{900, 120, 500, 600, true, true}));
    EXPECT_FALSE(shell.window_state("main")->visible);
}

TEST_F(WindowEvents, CloseFailuresOfMainAreDropped) {
    shell.fail(FakeOp::OuterPosition, "gone", "main");
    shell.user_close("main");
    ASSERT_TRUE(shell.window("main"));
    EXPECT_FALSE(shell.window_state("main")->visible);
    EXPECT_TRUE(stored().windows.empty());
}

TEST_F(WindowEvents, FocusOnMainWakesThePages) {
    shell.user_focus("main");
    shell.user_focus("sticky-a");
    shell.fail(FakeOp::Emit, "no pages", std::nullopt, 1);
    shell.user_focus("main");  // the failure is dropped
    shell.user_focus("main");
    auto emitted = shell.emitted();
    ASSERT_EQ(emitted.size(), 2u);
    for (const auto& event : emitted) {
        EXPECT_EQ(event.name, "desktop-sync-request");
        EXPECT_TRUE(event.payload.is_null());
    }
}

TEST_F(WindowEvents, BrokenDebouncerIgnoresMovesButStickyCloseStillSaves) {
    break_mutex(debouncer->mutex);
    shell.user_move("sticky-a", {9, 9});
    EXPECT_TRUE(threads.names().empty());
    shell.user_close("sticky-a");
    EXPECT_EQ(stored().windows.at("sticky-a"), (WindowLayout{9, 9, 300, 280, false, false}));
}

TEST_F(WindowEvents, PendingThreadEndsWithoutSavingWhenTheLockBreaks) {
    shell.user_move("main", {9, 9});
    ASSERT_TRUE(sleeper.wait_for_sleepers(1));
    break_mutex(debouncer->mutex);
    sleeper.wake_all();
    threads.join_all();
    EXPECT_TRUE(stored().windows.empty());
}

TEST_F(WindowEvents, WindowThatCouldNotStartItsThreadOnlyCountsLaterMoves) {
    std::vector<std::string> refused;
    debouncer->start_thread = [&](const std::string& name, const std::function<void()>&) -> Status {
        refused.push_back(name);
        return fail("no threads");
    };
    shell.user_move("main", {1, 1});
    shell.user_move("main", {2, 2});
    shell.user_resize("main", {400, 400});
    EXPECT_EQ(refused.size(), 1u);
    auto guard = debouncer->mutex.lock();
    EXPECT_EQ(debouncer->counters.at("main"), 3u);
}

TEST_F(WindowEvents, CounterSaturatesInsteadOfWrapping) {
    {
        auto guard = debouncer->mutex.lock();
        debouncer->counters["main"] = std::numeric_limits<std::uint64_t>::max() - 1;
    }
    shell.user_move("main", {1, 1});
    shell.user_move("main", {2, 2});
    EXPECT_TRUE(threads.names().empty());  // the entry existed: its thread is the one to save
    auto guard = debouncer->mutex.lock();
    EXPECT_EQ(debouncer->counters.at("main"), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace plumoki
