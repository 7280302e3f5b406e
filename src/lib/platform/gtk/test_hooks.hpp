// Hooks that exist only in test builds (extra trusted CA, forced start-up failures, the
// inspection socket). In release builds every hook does nothing.
#pragma once

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <string>

#include "util/result.hpp"

namespace plumoki {
class GtkShell;
}

namespace plumoki::test_hooks {

// PEM text appended to the embedded roots for the HTTP client.
std::string extra_root_certificates();

// Lets WebKit accept the stand-in service's certificate on loopback.
Status trust_test_server(WebKitWebContext* context);

// True when the test asked start-up to fail at `step`.
bool fail_at(const char* step);

// Writes "page-loaded <label> <monotonic ns>" to standard error when PLUMOKI_TEST_REPORT_LOADS is set,
// and counts the load for the inspection socket.
void report_page_loaded(const std::string& label);

// Counts a command or operation the window's page called. One that runs in place has run by the
// time the inspection socket next answers: both run on the main thread.
void report_page_call(const std::string& label, const std::string& name);

// What the window's page has done so far, as the inspection socket shows it: {"pageLoads": n,
// "pageCalls": {name: n}}. A scenario waits on it for what the page does on its own (a note's
// page asks to be shown and focused) before it moves the focus. Main thread only.
nlohmann::json page_activity(const std::string& label);

// A window that is gone starts afresh under the same label.
void forget_page_activity(const std::string& label);

// Serves the inspection socket named by PLUMOKI_INSPECT_SOCKET, if any.
void start_inspector(GtkShell& shell);

}  // namespace plumoki::test_hooks
