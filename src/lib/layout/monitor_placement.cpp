/*
 * Finds the monitor that a window rectangle overlaps most and the position that centres a given
 * size on a monitor. Area and offset arithmetic runs in 64-bit integers, so large coordinates and
 * sizes do not overflow 32 bits.
 */
#include "layout/monitor_placement.hpp"

#include <algorithm>
#include <cstdint>

namespace plumoki {
namespace {

// Length of the shared span of two intervals, 0 when they only touch or lie apart; e.g. start 0
// length 100 against start 50 length 100 gives min(100,150)-max(0,50)=50.
std::int64_t overlap(std::int64_t start_a, std::int64_t length_a, std::int64_t start_b, std::int64_t length_b) {
    return std::max<std::int64_t>(0, std::min(start_a + length_a, start_b + length_b) - std::max(start_a, start_b));
}

}  // namespace

std::optional<Monitor> monitor_under(PhysicalPosition position, PhysicalSize size,
                                     const std::vector<Monitor>& monitors) {
    // A window of no size still stands somewhere: count it as one pixel.
    const std::int64_t width = std::max<std::uint32_t>(size.width, 1);
    const std::int64_t height = std::max<std::uint32_t>(size.height, 1);
    std::optional<Monitor> best;
    std::int64_t best_area = 0;
    for (const Monitor& monitor : monitors) {
        std::int64_t area = overlap(position.x, width, monitor.position.x, monitor.size.width) *
                            overlap(position.y, height, monitor.position.y, monitor.size.height);
        // Strictly greater, so zero overlap never counts, and on a tie the earlier monitor in the
        // list wins.
        if (area > best_area) {
            best_area = area;
            best = monitor;
        }
    }
    return best;
}

PhysicalPosition centred_on(const Monitor& monitor, PhysicalSize size) {
    auto offset = [](std::uint32_t outer, std::uint32_t inner) {
        // Negative when the window is larger than the monitor, so it then starts left of or above
        // the monitor's origin; e.g. outer 1920 and inner 2000 give -40.
        return (static_cast<std::int64_t>(outer) - static_cast<std::int64_t>(inner)) / 2;
    };
    return {static_cast<std::int32_t>(monitor.position.x + offset(monitor.size.width, size.width)),
            static_cast<std::int32_t>(monitor.position.y + offset(monitor.size.height, size.height))};
}

}  // namespace plumoki
