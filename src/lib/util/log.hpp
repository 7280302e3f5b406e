// The program's one diagnostic sink, standard error: the cause behind each failure a user is
// told about, and with PLUMOKI_LOG=debug what happens along the way. A normal run writes nothing.
// Callers never hand it a secret (the mailbox access code, keys) or a page's data.
#pragma once

#include <functional>
#include <string_view>

namespace plumoki {

// "plumoki: <what>: <cause>"; nothing when the cause is empty (the sentence says it all).
void log_failure(std::string_view what, std::string_view cause);

// Only when PLUMOKI_LOG=debug.
void log_debug(std::string_view message);

// Tests read the lines instead of standard error, with debug lines on or off; an empty writer
// restores standard error and the environment's choice.
void set_log_writer(std::function<void(std::string_view line)> writer, bool debug = false);

}  // namespace plumoki
