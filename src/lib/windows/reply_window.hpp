// The reply page of the companion web service, opened with the user's mailbox access code,
// which only documents of the service origin receive.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell.hpp"
#include "util/result.hpp"
#include "windows/window_labels.hpp"
#include "windows/window_load_watchdog.hpp"

namespace plumoki {

// Exactly 6 bytes, each an ASCII digit.
bool is_valid_access_code(std::string_view code);

// The script that hands the code to documents of `origin` and no other.
std::string reply_code_script(const std::string& origin, const std::string& code);

// Replaces any open reply window by a new hidden one that appears when its page has loaded.
// Runs off the main thread: it waits for the main thread to destroy the previous window.
Status open_reply_window_blocking(Shell& shell, const std::string& access_code);
// The same with the load watchdog's thread start and sleep given.
Status open_reply_window_blocking(Shell& shell, const std::string& access_code, const WindowThreads& threads);

}  // namespace plumoki
