// A private desktop session for integration tests: one session bus of its own for the test
// process, temporary HOME and XDG folders per test, and the services a test starts (each ended
// by its process id, and with the test process at the latest).
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plumoki::integration {

// Waits, without asserting on time, until `done` holds; false after a generous limit against hangs.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30));

// Runs the default main context until `done` holds (for calls that answer there).
bool iterate_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30));

// The bus lives as long as the test process: GIO and libsecret keep one shared connection to
// "the" session bus, which must not change under them between tests.
class PrivateSession {
public:
    PrivateSession();
    ~PrivateSession();
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // A connection of the test's own on the private bus.
    GDBusConnection* bus() const;

    // Starts a program with the session's environment; `input` is written to its standard input,
    // which is then closed. Gives its process id.
    pid_t start(const std::vector<std::string>& argv, const std::string& input = "");
    // Ends a process this session started and waits for it.
    void stop(pid_t pid);

    bool has_owner(const std::string& name) const;
    bool wait_for_owner(const std::string& name, bool owned = true) const;

    // Makes `name` activatable (by a program that is never actually run here), or not any more.
    void set_activatable(const std::string& name, bool activatable);

private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_env_;
    std::vector<pid_t> started_;
    std::vector<std::string> activatable_;
};

}  // namespace plumoki::integration
