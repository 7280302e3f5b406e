// Bringing the widget back (tray, notifications, page) and the note-id rule.
#include <gtest/gtest.h>

#include "layout/layout_store.hpp"
#include "layout/window_layout_io.hpp"
#include "support/fake_shell.hpp"
#include "support/scoped_temp_dir.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {
namespace {

using testing::FakeOp;
using testing::FakeShell;

// Layouts live in the temp directory, so each test starts without a stored layout unless it writes
// one.
class ShowMainWindow : public ::testing::Test {
protected:
    ShowMainWindow() {
        shell.set_config_dir(temp.path());
        shell.manage(std::make_shared<WindowLayoutIo>());
    }

    // Adds a hidden 360x420 main window at 40,50.
    void add_main() {
        WindowSpec spec;
        spec.label = "main";
        spec.url = WindowUrl::app("index.html");
        spec.inner_size = {360, 420};
        spec.position = LogicalPosition{40, 50};
        spec.visible = false;
        shell.add_window(spec);
    }

    testing::ScopedTempDir temp;
    FakeShell shell;
};

TEST_F(ShowMainWindow, RestoresShowsFocusesAndSavesItOpen) {
    add_main();
    // Stores main as closed and always on top at 0,0 with size 300x300, so the save that follows
    // visibly replaces it.
    ASSERT_TRUE(write_window_layout(shell, "main", 0, 0, 300, 300, false, true));
    shell.minimize("main");

    show_main_window(shell);

    auto state = shell.window_state("main");
    EXPECT_FALSE(state->minimized);
    EXPECT_TRUE(state->visible);
    EXPECT_TRUE(state->focused);
    std::vector<FakeOp> ops;
    // Position and size reads are filtered out, leaving the order of the state changes:
    // unminimize, then show, then focus.
    for (const auto& call : shell.calls("main")) {
        if (call.op != FakeOp::OuterPosition && call.op != FakeOp::InnerSize) ops.push_back(call.op);
    }
    EXPECT_EQ(ops, (std::vector<FakeOp>{FakeOp::Unminimize, FakeOp::Show, FakeOp::SetFocus}));
    // Saved open, the stored always-on-top flag kept.
    EXPECT_EQ(load_window_layouts(shell).windows.at("main"), (WindowLayout{40, 50, 360, 420, true, true}));
}

// When unminimize and show fail, the focus and the open save still happen.
TEST_F(ShowMainWindow, FailuresAreDroppedAndTheRestStillRuns) {
    add_main();
    shell.fail(FakeOp::Unminimize, "no");
    shell.fail(FakeOp::Show, "no");
    show_main_window(shell);
    EXPECT_TRUE(shell.window_state("main")->focused);
    EXPECT_TRUE(load_window_layouts(shell).windows.at("main").open);
}

// Without a main window there is not a single shell call.
TEST_F(ShowMainWindow, WithoutMainNothingHappens) {
    show_main_window(shell);
    EXPECT_TRUE(shell.calls().empty());
}

// A valid id is 1 to 64 ASCII letters, digits or dashes. An embedded NUL is rejected even though
// the rest is valid.
TEST(NoteId, LettersDigitsAndDashesUpTo64) {
    const std::pair<std::string, bool> cases[] = {
        {"a", true},
        {"0-Z-9-z", true},
        {std::string(64, 'x'), true},
        {std::string(65, 'x'), false},
        {"", false},
        {"has_underscore", false},
        {"has space", false},
        {"\xed\x95\x9c", false},
        {"sticky-abc", true},
        {"dot.", false},
        {std::string("nul\0", 4), false},
    };
    for (const auto& [id, valid] : cases) EXPECT_EQ(is_valid_note_id(id), valid) << id;
}

}  // namespace
}  // namespace plumoki
