// The start-up hook, the tray and the sync clock against the fake shell, with the window
// manager's operations and thread start replaced by recording stand-ins.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "layout/layout_store.hpp"
#include "layout/window_layout_io.hpp"
#include "startup/setup_shell.hpp"
#include "startup/tray.hpp"
#include "support/fake_shell.hpp"
#include "support/file_text.hpp"
#include "support/scoped_temp_dir.hpp"

namespace plumoki {
namespace {

namespace fs = std::filesystem;
using testing::FakeOp;
using testing::FakeShell;

// One recorded open_sticky_note_blocking call. Defaulted equality lets the whole list be compared
// in one go.
struct StickyOpen {
    std::string note_id;
    std::optional<double> x;
    std::optional<double> y;
    bool always_on_top;
    bool operator==(const StickyOpen&) const = default;
};

// gtest calls this to print a StickyOpen in failure messages.
void PrintTo(const StickyOpen& open, std::ostream* out) {
    *out << open.note_id << (open.always_on_top ? " on top" : "");
}

class SetupShell : public ::testing::Test {
protected:
    // Layouts live under <temp>/config, and a 360x420 main window exists before the hook runs.
    // Each action below is rewired to record its calls instead of acting.
    SetupShell() {
        shell.set_config_dir(temp.path() / "config");
        shell.manage(std::make_shared<WindowLayoutIo>());
        WindowSpec main;
        main.label = "main";
        main.url = WindowUrl::app("index.html");
        main.inner_size = {360, 420};
        shell.add_window(main);

        // The mutex guards `started` and `opened`. Recorded bodies run only when run_threads is
        // called.
        actions.start_thread = [this](const std::string& name, std::function<void()> body) -> Status {
            std::lock_guard lock(mutex);
            started.emplace_back(name, std::move(body));
            return {};
        };
        // Any sleep during setup itself fails the test. The sync-clock tests replace this
        // function.
        actions.sleep = [](std::chrono::milliseconds) { throw std::logic_error("no sleeping here"); };
        actions.show_main_window = [this](Shell&) { ++main_shown; };
        // The game and sticky actions count their calls and then fail. This shows that setup does
        // not depend on them succeeding.
        actions.show_game_window = [this](Shell&) -> Status {
            ++game_shown;
            return fail("플루모키 팝업을 열지 못했어요.");
        };
        actions.open_sticky_note_blocking = [this](Shell&, const std::string& note_id, std::optional<double> x,
                                                   std::optional<double> y, bool always_on_top) -> Status {
            std::lock_guard lock(mutex);
            opened.push_back({note_id, x, y, always_on_top});
            return fail("포스트잇을 꺼내지 못했어요.");
        };
    }

    // Writes the layout file that setup_shell reads at start-up.
    void write_store(const std::string& text) {
        fs::create_directories(temp.path() / "config");
        testing::write_file_bytes(temp.path() / "config" / "window-layouts.json", text);
    }

    // Runs the bodies of the threads started under `name`.
    void run_threads(const std::string& name) {
        for (auto& [thread_name, body] : started) {
            if (thread_name == name) body();
        }
    }

    std::vector<std::string> started_names() {
        std::vector<std::string> names;
        for (auto& [name, body] : started) names.push_back(name);
        return names;
    }

    testing::ScopedTempDir temp;
    FakeShell shell;
    StartupActions actions;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::function<void()>>> started;
    std::vector<StickyOpen> opened;
    int main_shown = 0;
    int game_shown = 0;
};

// Builds one layout entry at 10,20 with size 300x280 and the given `open` and `alwaysOnTop` flags.
std::string entry(bool open, bool on_top) {
    return std::string("{\"x\": 10, \"y\": 20, \"width\": 300, \"height\": 280, \"open\": ") +
           (open ? "true" : "false") + ", \"alwaysOnTop\": " + (on_top ? "true" : "false") + "}";
}

TEST_F(SetupShell, FirstStartBuildsTheTrayAndLeavesMainAlone) {
    auto before = shell.window_state("main");
    ASSERT_TRUE(setup_shell(shell, actions));

    // With no layout file, the window is hidden from the taskbar once and only the sync clock
    // thread starts. Main keeps its geometry, and no notes are reopened.
    EXPECT_EQ(shell.count(FakeOp::HideFromTaskbar), 1u);
    EXPECT_EQ(started_names(), std::vector<std::string>{"plumoki-desktop-sync-clock"});
    auto after = shell.window_state("main");
    EXPECT_EQ(after->position, before->position);
    EXPECT_EQ(after->size, before->size);
    EXPECT_TRUE(opened.empty());

    auto tray = shell.tray();
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->id, "plumoki-tray");
    EXPECT_EQ(tray->tooltip, "플루모키");
    EXPECT_TRUE(tray->with_icon);
    ASSERT_EQ(tray->menu.size(), 4u);
    EXPECT_EQ(tray->menu[0].id, "show");
    EXPECT_EQ(tray->menu[0].text, "플루모키 보기");
    EXPECT_EQ(tray->menu[1].id, "launch");
    EXPECT_EQ(tray->menu[1].text, "플루모키 실행");
    // An empty id marks the separator.
    EXPECT_EQ(tray->menu[2].id, "");  // separator
    EXPECT_EQ(tray->menu[3].id, "quit");
    EXPECT_EQ(tray->menu[3].text, "플루모키 종료");
}

TEST_F(SetupShell, StoredMainLayoutIsApplied) {
    write_store(
        "{\"version\": 2, \"windows\": {\"main\": {\"x\": -30, \"y\": 40, \"width\": 500, "
        "\"height\": 600, \"open\": false, \"alwaysOnTop\": true}}}");
    ASSERT_TRUE(setup_shell(shell, actions));
    auto main = shell.window_state("main");
    EXPECT_EQ(main->position, (PhysicalPosition{-30, 40}));
    EXPECT_EQ(main->size, (PhysicalSize{500, 600}));
    EXPECT_TRUE(main->always_on_top);
    // Position, size and always-on-top are applied. `open` is false here, yet main stays shown.
    EXPECT_TRUE(main->visible);  // `open` is not applied
}

// Only open entries whose key starts with the lowercase "sticky-" and whose remainder passes
// is_valid_note_id are reopened. Four of the eleven qualify. The closed note, the underscore id,
// the non-ASCII bytes, the empty id, the 65-character id, "plumoki-game" and "Sticky-upper" are
// all skipped.
TEST_F(SetupShell, OpenStickyNotesWithValidIdsAreReopened) {
    const std::string id64(64, 'a');
    const std::string id65(65, 'a');
    write_store(
        "{\"version\": 2, \"windows\": {"
        "\"sticky-open\": " +
        entry(true, true) +
        ", "
        "\"sticky-Mixed-09\": " +
        entry(true, false) +
        ", "
        "\"sticky-closed\": " +
        entry(false, true) +
        ", "
        "\"sticky-bad_id\": " +
        entry(true, false) +
        ", "
        "\"sticky-\xed\x95\x9c\": " +
        entry(true, false) +
        ", "
        "\"sticky-\": " +
        entry(true, false) +
        ", "
        "\"sticky-" +
        id64 + "\": " + entry(true, false) +
        ", "
        "\"sticky-" +
        id65 + "\": " + entry(true, false) +
        ", "
        "\"sticky-sticky-twice\": " +
        entry(true, false) +
        ", "
        "\"plumoki-game\": " +
        entry(true, false) +
        ", "
        "\"Sticky-upper\": " +
        entry(true, false) + "}}");
    ASSERT_TRUE(setup_shell(shell, actions));

    std::vector<std::string> names = started_names();
    // Each note gets its own restore thread.
    EXPECT_EQ(std::count(names.begin(), names.end(), "plumoki-sticky-restore"), 4);
    run_threads("plumoki-sticky-restore");
    std::sort(opened.begin(), opened.end(),
              [](const StickyOpen& a, const StickyOpen& b) { return a.note_id < b.note_id; });
    // Only the first "sticky-" is stripped, so "sticky-sticky-twice" becomes "sticky-twice". The
    // stored x and y are not passed, but always-on-top is.
    EXPECT_EQ(opened, (std::vector<StickyOpen>{{"Mixed-09", std::nullopt, std::nullopt, false},
                                               {id64, std::nullopt, std::nullopt, false},
                                               {"open", std::nullopt, std::nullopt, true},
                                               {"sticky-twice", std::nullopt, std::nullopt, false}}));
    // A failed reopen changes nothing in the file, so the next start tries again.
    EXPECT_TRUE(load_window_layouts(shell).windows.at("sticky-open").open);
}

// A version 1 file starts no restore threads, even for an open note.
TEST_F(SetupShell, LegacyStickyNotesAreNotReopened) {
    write_store("{\"version\": 1, \"windows\": {\"sticky-open\": " + entry(true, true) + "}}");
    ASSERT_TRUE(setup_shell(shell, actions));
    EXPECT_EQ(started_names(), std::vector<std::string>{"plumoki-desktop-sync-clock"});
}

TEST_F(SetupShell, ThreadsThatCannotStartAreSkipped) {
    write_store("{\"version\": 2, \"windows\": {\"sticky-a\": " + entry(true, false) + "}}");
    int attempts = 0;
    actions.start_thread = [&](const std::string&, const std::function<void()>&) -> Status {
        ++attempts;
        return fail("no threads");
    };
    EXPECT_TRUE(setup_shell(shell, actions));
    // There are two attempts, the sync clock and the one note's restore. Setup still succeeds and
    // the tray is still built.
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(shell.tray());
}

TEST_F(SetupShell, TrayFailureEndsTheHookWithItsError) {
    shell.fail(FakeOp::BuildTray, "no tray host");
    // The tray error ends the hook, while the taskbar-hint failure is not reported.
    shell.fail(FakeOp::HideFromTaskbar, "no such hint");  // ignored
    Status status = setup_shell(shell, actions);
    EXPECT_EQ(status.error(), "no tray host");
}

// The menu is checked one click at a time. "show" and the icon raise main, and "launch" opens the
// game with its error dropped. An unknown id does nothing, and "quit" exits with 0 without showing
// anything.
TEST_F(SetupShell, TrayMenuAndIconActions) {
    ASSERT_TRUE(setup_shell(shell, actions));
    ASSERT_TRUE(shell.click_tray_item("show"));
    EXPECT_EQ(main_shown, 1);
    shell.click_tray_item("launch");  // its error is dropped
    EXPECT_EQ(game_shown, 1);
    shell.click_tray_item("unknown");
    EXPECT_EQ(main_shown + game_shown, 2);
    EXPECT_FALSE(shell.exit_status());
    ASSERT_TRUE(shell.click_tray_icon());
    EXPECT_EQ(main_shown, 2);
    shell.click_tray_item("quit");
    EXPECT_EQ(shell.exit_status(), 0);
    EXPECT_EQ(main_shown + game_shown, 3);
}

// Thrown from a sleep to break out of the clock's loop.
struct StopClock {};

// The clock sleeps a minute before each emit. Four sleeps, with the fourth throwing, give three
// emits. The first emit fails and the clock carries on regardless.
TEST_F(SetupShell, SyncClockWakesThePagesEveryMinuteAndSurvivesFailures) {
    std::vector<std::chrono::milliseconds> sleeps;
    auto sleep = [&](std::chrono::milliseconds duration) {
        sleeps.push_back(duration);
        if (sleeps.size() == 4) throw StopClock{};
    };
    // Only one Emit fails, as the counts below show.
    shell.fail(FakeOp::Emit, "no pages", std::nullopt, 1);
    EXPECT_THROW(run_sync_clock(shell, sleep), StopClock);

    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(4, std::chrono::seconds(60)));
    EXPECT_EQ(shell.count(FakeOp::Emit), 3u);  // the first failed, the clock went on
    auto emitted = shell.emitted();
    ASSERT_EQ(emitted.size(), 2u);
    for (const auto& event : emitted) {
        EXPECT_EQ(event.name, "desktop-sync-request");
        EXPECT_TRUE(event.payload.is_null());
    }
}

// The thread started under this name runs the clock with actions.sleep. Two sleeps leave exactly
// one emit between them.
TEST_F(SetupShell, SyncClockThreadRunsTheClock) {
    std::vector<std::chrono::milliseconds> sleeps;
    actions.sleep = [&](std::chrono::milliseconds duration) {
        sleeps.push_back(duration);
        if (sleeps.size() == 2) throw StopClock{};
    };
    ASSERT_TRUE(setup_shell(shell, actions));
    EXPECT_THROW(run_threads("plumoki-desktop-sync-clock"), StopClock);
    EXPECT_EQ(shell.emitted().size(), 1u);
}

}  // namespace
}  // namespace plumoki
