// The fake shell's own rules that other tests lean on: injected failures, closes through the
// event handler, gone windows, label reuse and which monitor a window is on.
#include <gtest/gtest.h>

#include "support/fake_shell.hpp"

namespace plumoki {
namespace {

using testing::FakeOp;
using testing::FakeShell;

WindowSpec spec_at(const std::string& label, double x, double y) {
    WindowSpec spec;
    spec.label = label;
    spec.inner_size = {300, 200};
    spec.position = LogicalPosition{x, y};
    return spec;
}

TEST(FakeShell, InjectedFailuresMatchTheirLabelAndRunOut) {
    FakeShell shell;
    auto a = shell.add_window(spec_at("a", 0, 0));
    auto b = shell.add_window(spec_at("b", 0, 0));
    shell.fail(FakeOp::Show, "twice", "a", 2);
    EXPECT_EQ(a->show().error(), "twice");
    EXPECT_TRUE(b->show());
    EXPECT_EQ(a->show().error(), "twice");
    EXPECT_TRUE(a->show());
    EXPECT_EQ(shell.count(FakeOp::Show, "a"), 3u);
    EXPECT_TRUE(shell.calls("a")[0].failed);
}

TEST(FakeShell, CloseGoesThroughTheHandlerAndGoneWindowsRefuseEverything) {
    FakeShell shell;
    int closes = 0;
    int destroyed = 0;
    shell.set_window_event_handler([&](Window& window, WindowEvent& event) {
        if (event.kind == WindowEvent::Kind::CloseRequested) {
            ++closes;
            if (window.label() == "keep") event.prevent_close();
        }
        if (event.kind == WindowEvent::Kind::Destroyed) ++destroyed;
    });
    auto keep = shell.add_window(spec_at("keep", 0, 0));
    auto go = shell.add_window(spec_at("go", 0, 0));
    ASSERT_TRUE(keep->request_close());
    ASSERT_TRUE(go->request_close());
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(shell.window("keep"));
    EXPECT_FALSE(shell.window("go"));
    EXPECT_TRUE(go->state().destroyed);
    EXPECT_FALSE(go->show());
    EXPECT_FALSE(go->outer_position());

    // The label is free again.
    auto built = shell.build_window(spec_at("go", 5, 5));
    ASSERT_TRUE(built);
    EXPECT_NE(built->get(), go.get());
    EXPECT_FALSE(shell.build_window(spec_at("go", 5, 5)));
}

TEST(FakeShell, MonitorIsTheOneWithTheLargestOverlap) {
    FakeShell shell;
    shell.set_monitors({{"left", {0, 0}, {1000, 800}, 1.0}, {"right", {1000, 0}, {1000, 800}, 1.0}});
    auto window = shell.add_window(spec_at("w", 900, 10));
    EXPECT_EQ(window->current_monitor()->value().name, "right");
    ASSERT_TRUE(window->set_outer_position({-1000, -1000}));
    EXPECT_FALSE(window->current_monitor()->has_value());
    ASSERT_TRUE(window->center());
    EXPECT_EQ(window->state().position, (PhysicalPosition{350, 300}));
}

}  // namespace
}  // namespace plumoki
