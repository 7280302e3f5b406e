/*
 * Test-build hooks driven by environment variables: extra root certificates read from a file as
 * PEM text, a server certificate WebKit accepts on loopback, a named start-up step to fail at, and
 * per-label counts of page loads and page calls kept in one function-local map. In other builds
 * each hook returns an empty, successful or false result and records nothing.
 */
#include "platform/gtk/test_hooks.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace plumoki::test_hooks {

#ifdef PLUMOKI_TEST_BUILD

std::string extra_root_certificates() {
    // An unset or empty variable adds no certificates.
    const char* path = std::getenv("PLUMOKI_TEST_CA_FILE");
    if (!path || !*path) return {};
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // The leading newline keeps the appended PEM block from running into the last line of the text
    // it is appended to.
    return "\n" + text.str();
}

Status trust_test_server(WebKitWebContext* context) {
    const char* path = std::getenv("PLUMOKI_TEST_SERVER_CERT");
    // Without the variable nothing is trusted and the call still succeeds.
    if (!path || !*path) return {};
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(path, &error);
    if (!certificate) {
        std::string message = error ? error->message : "unreadable test certificate";
        g_clear_error(&error);
        return fail(message);
    }
    // The allowance is per host name, so both loopback spellings are registered.
    for (const char* host : {"localhost", "127.0.0.1"}) {
        webkit_web_context_allow_tls_certificate_for_host(context, certificate, host);
    }
    g_object_unref(certificate);
    return {};
}

namespace {

// loads counts report_page_loaded calls; calls counts report_page_call calls per name.
struct PageActivity {
    int loads = 0;
    std::map<std::string, int> calls;
};

// Touched on the main thread only.
std::map<std::string, PageActivity>& page_activities() {
    static std::map<std::string, PageActivity> activities;
    return activities;
}

}  // namespace

// operator[] creates the label's entry and the name's counter at zero, so the first report of a
// name leaves it at 1.
void report_page_call(const std::string& label, const std::string& name) { ++page_activities()[label].calls[name]; }

nlohmann::json page_activity(const std::string& label) {
    auto found = page_activities().find(label);
    // An unknown label answers zeros in the same shape as a known one, so a waiting scenario never
    // meets a missing key.
    if (found == page_activities().end()) return {{"pageLoads", 0}, {"pageCalls", nlohmann::json::object()}};
    return {{"pageLoads", found->second.loads}, {"pageCalls", found->second.calls}};
}

void forget_page_activity(const std::string& label) { page_activities().erase(label); }

void report_page_loaded(const std::string& label) {
    ++page_activities()[label].loads;
    // The load is counted whether or not the variable is set; only the standard-error line depends
    // on it.
    if (!std::getenv("PLUMOKI_TEST_REPORT_LOADS")) return;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "page-loaded %s %lld\n", label.c_str(),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    // Flushed at once so a reader sees each line as it is written.
    std::fflush(stderr);
}

bool fail_at(const char* step) {
    const char* wanted = std::getenv("PLUMOKI_TEST_FAIL_AT");
    // Exact, case-sensitive match against the step's name; unset gives false.
    return wanted && std::string_view(wanted) == step;
}

#else

std::string extra_root_certificates() { return {}; }
Status trust_test_server(WebKitWebContext*) { return {}; }
bool fail_at(const char*) { return false; }
void report_page_loaded(const std::string&) {}
void report_page_call(const std::string&, const std::string&) {}
nlohmann::json page_activity(const std::string&) { return nlohmann::json::object(); }
void forget_page_activity(const std::string&) {}
void start_inspector(GtkShell&) {}

#endif

}  // namespace plumoki::test_hooks
