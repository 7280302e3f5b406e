// Hooks that exist only in test builds (extra trusted CA, forced start-up failures, the
// inspection socket). In release builds every hook does nothing.
#pragma once

#include <webkit2/webkit2.h>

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

// Writes "page-loaded <label> <monotonic ns>" to standard error when PLUMOKI_TEST_REPORT_LOADS is set.
void report_page_loaded(const std::string& label);

// Serves the inspection socket named by PLUMOKI_INSPECT_SOCKET, if any.
void start_inspector(GtkShell& shell);

}  // namespace plumoki::test_hooks
