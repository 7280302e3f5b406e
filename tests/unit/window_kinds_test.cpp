// Every kind of window as its opening code builds it against the fake shell, checked once
// against its row of the table: label, page, title, size and frame.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_config.hpp"
#include "build_settings.hpp"
#include "support/command_harness.hpp"
#include "windows/reply_window.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {
namespace {

using json = nlohmann::json;
using testing::CommandHarness;

// Watchdog threads are recorded, never run.
WindowThreads idle_threads() {
    WindowThreads threads;
    threads.start_thread = [](const std::string&, const std::function<void()>&) -> Status { return {}; };
    threads.sleep = [](std::chrono::milliseconds) {};
    return threads;
}

struct Expected {
    std::string label;
    WindowUrl::Kind page;
    std::string url;
    std::string title;
    double width, height, min_width, min_height;
    bool visible, resizable, transparent, decorations, shadow, always_on_top, skip_taskbar;
    bool shown_on_page_load;
};

struct Case {
    std::string kind;
    // Opens one window of the kind and gives the `WindowSpec` it was built with.
    std::function<WindowSpec(CommandHarness&)> open;
    Expected expected;
};

WindowSpec only_built(CommandHarness& harness) {
    auto specs = harness.shell.built_specs();
    if (specs.size() != 1) throw std::logic_error(std::to_string(specs.size()) + " windows built");
    return specs[0];
}

TEST(WindowKinds, EachKindIsBuiltFromItsRow) {
    const std::string origin = build::kServiceOrigin;
    const std::vector<Case> cases = {
        {"main",
         [](CommandHarness&) { return config::app_config().main_window; },
         {"main", WindowUrl::Kind::App, "index.html", "플루모키", 430, 690, 330, 520, true, true, true, false, false,
          true, true, false}},
        {"game",
         [](CommandHarness& h) {
             EXPECT_TRUE(show_game_window(h.shell));
             return only_built(h);
         },
         {"plumoki-game", WindowUrl::Kind::Remote, origin + "/plumoki", "플루모키", 1180, 820, 820, 620, true, true,
          false, true, true, false, false, false}},
        {"link",
         [](CommandHarness& h) {
             EXPECT_TRUE(h.send("open_link_window", {{"url", "https://YouTu.be/abc?t=10"}}).reply->wait()->resolved);
             return only_built(h);
         },
         {"plumoki-link", WindowUrl::Kind::Remote, "https://youtu.be/abc?t=10", "플루모키 알림", 1040, 760, 720, 520,
          true, true, false, true, true, false, false, false}},
        {"reply",
         [](CommandHarness& h) {
             EXPECT_TRUE(open_reply_window_blocking(h.shell, "012345", idle_threads()));
             return only_built(h);
         },
         {"plumoki-reply", WindowUrl::Kind::Remote, origin + "/plumoki?desktopReply=1", "켈로의 답장", 1180, 820, 820,
          620, false, true, false, true, true, false, false, true}},
        {"sticky note",
         [](CommandHarness& h) {
             EXPECT_TRUE(
                 open_sticky_note_blocking(h.shell, "note-1", std::nullopt, std::nullopt, false, idle_threads()));
             return only_built(h);
         },
         {"sticky-note-1", WindowUrl::Kind::App, "index.html#sticky/note-1", "켈로 메모", 300, 280, 220, 190, false,
          true, true, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CommandHarness harness;
        harness.shell.clear_calls();
        const WindowSpec spec = c.open(harness);
        const Expected& e = c.expected;
        EXPECT_EQ(spec.label, e.label);
        EXPECT_EQ(spec.url.kind, e.page);
        EXPECT_EQ(spec.url.value, e.url);
        EXPECT_EQ(spec.title, e.title);
        EXPECT_EQ(spec.inner_size.width, e.width);
        EXPECT_EQ(spec.inner_size.height, e.height);
        ASSERT_TRUE(spec.min_inner_size);
        EXPECT_EQ(spec.min_inner_size->width, e.min_width);
        EXPECT_EQ(spec.min_inner_size->height, e.min_height);
        EXPECT_EQ(spec.visible, e.visible);
        EXPECT_EQ(spec.resizable, e.resizable);
        EXPECT_EQ(spec.transparent, e.transparent);
        EXPECT_EQ(spec.decorations, e.decorations);
        EXPECT_EQ(spec.shadow, e.shadow);
        EXPECT_EQ(spec.always_on_top, e.always_on_top);
        EXPECT_EQ(spec.skip_taskbar, e.skip_taskbar);
        EXPECT_TRUE(spec.focused);
        // Centred unless the opener is given a place.
        EXPECT_FALSE(spec.position);
        // Windows built hidden are shown by their page load; the others need no callback.
        EXPECT_EQ(static_cast<bool>(spec.on_page_load), e.shown_on_page_load);
        // Only the reply page gets a script (its own test checks the text).
        EXPECT_EQ(spec.initialization_script.empty(), c.kind != "reply");
    }
}

}  // namespace
}  // namespace plumoki
