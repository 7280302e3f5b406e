// Putting a window back where its stored layout says, on bare X (moves take effect at once) and
// under a window manager (a shown window reports its new place only later): a stored place on
// some monitor is taken exactly, one on no monitor is replaced by the middle of a monitor.
#include <gtest/gtest.h>

#include "layout/window_geometry.hpp"
#include "support/fake_shell.hpp"

namespace plumoki {
namespace {

using testing::FakeOp;
using testing::FakeShell;

const Monitor kLeft{"left", {0, 0}, {1600, 1000}, 1.0};
const Monitor kRight{"right", {1600, 0}, {1280, 1024}, 1.0};

// One stored layout, the monitors present, and the place it must end at; both monitors have scale
// 1.0, so logical and physical coordinates match. Each off-screen expectation is the window
// centred on a monitor, e.g. 400x300 on kLeft gives ((1600-400)/2, (1000-300)/2) = (600, 350).
struct PlacementCase {
    const char* name;
    std::vector<Monitor> monitors;
    PhysicalPosition now;  // where the shown window stands before the layout is applied
    WindowLayout stored;
    PhysicalPosition expected;
};

// Lets gtest show a failing parameter by its case name.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

// The bool says whether a window manager is simulated.
class WindowPlacement : public ::testing::TestWithParam<std::tuple<PlacementCase, bool>> {};

TEST_P(WindowPlacement, LandsOnTheStoredPlaceOrInTheMiddleOfAMonitor) {
    const auto& [c, window_manager] = GetParam();
    FakeShell shell;
    shell.set_monitors(c.monitors);
    WindowSpec spec;
    spec.label = "main";
    spec.inner_size = {360, 420};
    spec.position = LogicalPosition{static_cast<double>(c.now.x), static_cast<double>(c.now.y)};
    auto window = shell.add_window(spec);
    shell.set_window_manager(window_manager);

    apply_window_layout(*window, c.stored);
    // Under a window manager the new place is reported only later, so it is settled before the
    // state is read.
    shell.settle_window_manager();

    auto state = window->state();
    EXPECT_EQ(state.position, c.expected);
    // The stored size and top-most flag are applied whether or not the stored place is kept.
    EXPECT_EQ(state.size, (PhysicalSize{c.stored.width, c.stored.height}));
    EXPECT_EQ(state.always_on_top, c.stored.always_on_top);
}

// Every case runs both bare and managed, 9 × 2 = 18 tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlacement,
    ::testing::Combine(
        ::testing::Values(
            PlacementCase{"on screen", {kLeft}, {620, 290}, {40, 50, 300, 400, true, true}, {40, 50}},
            PlacementCase{"one corner on screen", {kLeft}, {620, 290}, {1599, 999, 360, 420, true, false}, {1599, 999}},
            PlacementCase{"negative, one pixel row on screen",
                          {kLeft},
                          {620, 290},
                          {-359, -419, 360, 420, true, false},
                          {-359, -419}},
            PlacementCase{
                "right of every monitor", {kLeft}, {620, 290}, {1600, 100, 360, 420, true, false}, {620, 290}},
            PlacementCase{
                "far off, another size", {kLeft}, {620, 290}, {5000, -7000, 400, 300, true, true}, {600, 350}},
            PlacementCase{
                "on the second monitor", {kLeft, kRight}, {620, 290}, {2000, 500, 360, 420, true, false}, {2000, 500}},
            PlacementCase{"in the gap below the smaller monitor",
                          {kLeft, kRight},
                          {620, 290},
                          {100, 1001, 360, 420, true, false},
                          {620, 290}},
            PlacementCase{"off both, centred where it stands",
                          {kLeft, kRight},
                          {2100, 300},
                          {-9000, 0, 360, 420, true, false},
                          {2060, 302}},
            PlacementCase{"off both, standing on none: the primary",
                          {kLeft, kRight},
                          {-5000, -5000},
                          {-9000, 0, 360, 420, true, false},
                          {620, 290}}),
        ::testing::Bool()),
    [](const auto& info) {
        std::string name = std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_managed" : "_bare");
        for (char& ch : name) {
            // Test names may hold only letters, digits and underscores; the cast keeps
            // std::isalnum defined for non-ASCII bytes.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(WindowPlacementFailures, UnknownMonitorsLeaveTheCentringToTheWindow) {
    FakeShell shell;
    WindowSpec spec;
    spec.label = "main";
    spec.inner_size = {360, 420};
    auto window = shell.add_window(spec);
    // Only the monitor query fails, so the window is asked to centre itself once while the stored
    // size still applies.
    shell.fail(FakeOp::AvailableMonitors, "no display");
    apply_window_layout(*window, {40, 50, 300, 400, true, false});
    EXPECT_EQ(window->state().centred, 1);
    EXPECT_EQ(window->state().size, (PhysicalSize{300, 400}));
}

}  // namespace
}  // namespace plumoki
