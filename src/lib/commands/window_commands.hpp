// The bodies of the commands that act on the calling window or open links: each gives null
// or one Korean sentence.
#pragma once

#include <string>

#include "platform/shell.hpp"
#include "util/result.hpp"

namespace plumoki {

Status open_link_window(Shell& shell, const std::string& url);
Status open_external_url(Shell& shell, const std::string& url);
Status set_window_opacity(Window& window, double opacity);
Status close_current_window(Shell& shell, Window& window);
Status show_current_window_when_ready(Window& window);
Status set_current_window_always_on_top(Shell& shell, Window& window, bool enabled);

// The alpha the opacity command applies: limited to 0.35 .. 1.0.
double clamp_window_opacity(double opacity);

}  // namespace plumoki
