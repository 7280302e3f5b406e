// Where a window rectangle stands among the monitors, in physical pixels: the monitor it
// overlaps most, and the place that centres a window of a given size on a monitor.
#pragma once

#include <optional>
#include <vector>

#include "platform/shell.hpp"

namespace plumoki {

// The monitor sharing the largest area with the rectangle; none when it lies on no monitor.
std::optional<Monitor> monitor_under(PhysicalPosition position, PhysicalSize size,
                                     const std::vector<Monitor>& monitors);

PhysicalPosition centred_on(const Monitor& monitor, PhysicalSize size);

}  // namespace plumoki
