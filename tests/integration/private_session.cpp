/*
 * Builds a throwaway desktop session for integration tests. One dbus-daemon serves the whole test
 * process: the first PrivateSession starts it through Bus::get, and gtest's global environment
 * ends it after the last test. Each PrivateSession also points HOME and the XDG variables at a
 * fresh temporary tree. Its destructor ends the programs it started, newest first, removes its
 * service files and restores the variables it changed. Children start by fork and execve, with
 * their output in log files, and die with the test process. Every wait is a polling loop with a
 * deadline.
 */
#include "private_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

// Passed to execve so that children see the overridden HOME and XDG variables and the private bus
// address.
extern char** environ;

namespace plumoki::integration {
namespace {

namespace fs = std::filesystem;

// Saved at construction and restored at destruction. The two display variables are unset rather
// than redirected.
const char* const kSessionVariables[] = {"HOME",           "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                         "XDG_CACHE_HOME", "DISPLAY",         "WAYLAND_DISPLAY"};

// mkdtemp replaces the trailing six X characters in place, so it edits the string's own buffer and
// yields a new, empty folder under the temp directory.
fs::path make_temp_dir(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Truncates the file, so it holds exactly `text`.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Starts a child that dies with the test process; its output goes to `log`.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& log, int stdin_fd, int stdout_fd = -1) {
    // The program is looked up before forking, so a missing one throws in the parent instead of
    // the child exiting with 127.
    gchar* program = g_find_program_in_path(argv.front().c_str());
    if (!program) throw std::runtime_error("not installed: " + argv.front());
    // A copy of argv, so that `raw` points at writable strings that stay alive until execve.
    std::vector<std::string> words = argv;
    std::vector<char*> raw;
    for (auto& word : words) raw.push_back(word.data());
    raw.push_back(nullptr);
    // O_CLOEXEC drops this descriptor at exec, while the dup2 copies on 0, 1 and 2 do not carry
    // the flag and so survive.
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Taken before fork: if the parent died before prctl took effect, the parent-death signal
    // would never come. The getppid check catches that case and exits.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(stdin_fd, 0);
        ::dup2(stdout_fd >= 0 ? stdout_fd : log_fd, 1);
        ::dup2(log_fd, 2);
        ::execve(program, raw.data(), environ);
        ::_exit(127);
    }
    ::close(log_fd);
    // Freed in the parent only; the child either execs or exits with 127.
    g_free(program);
    if (pid < 0) throw std::runtime_error("cannot start " + argv.front());
    return pid;
}

// Sends SIGTERM and polls with a non-blocking waitpid for up to 10 s. If the process is still
// running, it sends SIGKILL and waits blocking. Either way the child is reaped.
void end_process(pid_t pid) {
    ::kill(pid, SIGTERM);
    const bool ended = wait_until([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(10));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// MESSAGE_BUS_CONNECTION makes GIO register with the daemon and get a unique name, which bus
// method calls and signals need. This connection is separate from GIO's shared session connection.
GDBusConnection* connect(const std::string& address) {
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot connect to the private bus: " + message);
    }
    return connection;
}

// The process's bus: started on first use, ended when the tests are over.
class Bus : public ::testing::Environment {
public:
    // Created once and registered with gtest. start runs whenever no connection is open, which at
    // first is on first use.
    static Bus& get() {
        static Bus* bus = [] {
            auto* made = new Bus;
            ::testing::AddGlobalTestEnvironment(made);  // gtest owns it and calls TearDown at the end
            return made;
        }();
        if (!bus->connection_) bus->start();
        return *bus;
    }

    GDBusConnection* connection() const { return connection_; }
    const fs::path& services() const { return services_; }

    // Order matters: libsecret lets go of its service and the shared connection stops treating a
    // closed bus as fatal, then this connection closes. Only then is the daemon ended and its
    // folder removed.
    void TearDown() override {
        if (!connection_) return;
        secret_service_disconnect();
        // The shared connection ends the process when its bus goes away, unless told otherwise.
        if (GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(shared, FALSE);
            g_object_unref(shared);
        }
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        connection_ = nullptr;
        end_process(pid_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

private:
    // The configuration listens on a socket in this process's folder, authenticates by EXTERNAL
    // and reads service files from `services_`. Its policy allows any send, any name ownership and
    // eavesdropping.
    void start() {
        root_ = make_temp_dir("plumoki-bus");
        services_ = root_ / "services";
        fs::create_directories(services_);
        write_text(root_ / "bus.conf",
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:dir=" +
                       root_.string() +
                       "</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <servicedir>" +
                       services_.string() +
                       "</servicedir>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n");

        // The daemon writes its address as one line once it listens.
        const fs::path address_file = root_ / "address";
        const int address_fd = ::open(address_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // --print-address=1 writes to descriptor 1, which spawn points at the address file;
        // standard input reads /dev/null. The parent closes both descriptors afterwards, since the
        // child holds its own copies.
        pid_ = spawn({"dbus-daemon", "--config-file=" + (root_ / "bus.conf").string(), "--nofork", "--print-address=1"},
                     root_ / "dbus-daemon.log", null_fd, address_fd);
        ::close(address_fd);
        ::close(null_fd);

        std::string address;
        wait_until([&] {
            std::ifstream in(address_file);
            std::string line;
            // A line counts only once its newline is written. With "unix:path=...\n", getline
            // stops at the newline without reaching end of file. A half-written line with no
            // newline sets eof and is ignored.
            if (std::getline(in, line) && !in.eof()) address = line;
            return !address.empty();
        });
        // wait_until gives up after its 30 s default, which leaves the address empty.
        if (address.empty()) throw std::runtime_error("dbus-daemon gave no address");
        // Lets GIO's shared connection, libsecret and every later child find the private bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        connection_ = connect(address);
    }

    fs::path root_;
    fs::path services_;
    pid_t pid_ = -1;
    GDBusConnection* connection_ = nullptr;
};

// ReloadConfig makes the daemon rescan the services folder after a service file is added or
// removed. The reply carries nothing and is dropped.
void reload_bus_config() {
    GVariant* reply = g_dbus_connection_call_sync(Bus::get().connection(), "org.freedesktop.DBus",
                                                  "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReloadConfig",
                                                  nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
}

}  // namespace

// `done` is checked before any sleep, so a condition that already holds returns at once. After
// that it is polled every 10 ms until it holds or the deadline passes.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Each pass dispatches at most one pending event of the default main context on this thread, so
// callbacks queued there (such as async libsecret answers) run. It sleeps 5 ms only when nothing
// was dispatched.
bool iterate_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Each variable's value, or its absence, is recorded before any change, so the destructor can
// restore both kinds exactly.
PrivateSession::PrivateSession() : root_(make_temp_dir("plumoki-session")) {
    for (const char* name : kSessionVariables) {
        const char* value = std::getenv(name);
        saved_env_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    for (const char* folder : {"home", "run", "config", "data", "cache"}) fs::create_directories(root_ / folder);
    ::chmod((root_ / "run").c_str(), 0700);
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // The first session starts the shared bus. setenv above runs first, so the daemon child also
    // inherits the session's folders.
    Bus::get();
}

PrivateSession::~PrivateSession() {
    // Newest first, so later programs end before the ones they may depend on.
    for (auto it = started_.rbegin(); it != started_.rend(); ++it) end_process(*it);
    started_.clear();
    // Iterates over a copy, because set_activatable erases the name from `activatable_`.
    for (const auto& name : std::vector<std::string>(activatable_)) set_activatable(name, false);
    // Services of this test are gone: drop libsecret's handle on them before the next test.
    secret_service_disconnect();
    // Drains pending main-context events, so callbacks left over from this test do not run during
    // the next one.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    for (const auto& [name, value] : saved_env_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

GDBusConnection* PrivateSession::bus() const { return Bus::get().connection(); }

// The pipe's read end becomes the child's standard input. The log name adds the count of programs
// started so far: "/usr/bin/python3" as the third start logs to "python3-2.log".
pid_t PrivateSession::start(const std::vector<std::string>& argv, const std::string& input) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const fs::path log =
        root_ / (fs::path(argv.front()).filename().string() + "-" + std::to_string(started_.size()) + ".log");
    pid_t pid = -1;
    try {
        pid = spawn(argv, log, pipe_fds[0]);
    } catch (...) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        throw;
    }
    ::close(pipe_fds[0]);
    // The input goes in a single write, and closing the write end afterwards gives the child end
    // of file. The negation with the void cast silences the unused result.
    if (!input.empty()) (void)!::write(pipe_fds[1], input.data(), input.size());
    ::close(pipe_fds[1]);
    // Recorded so that stop and the destructor can end it.
    started_.push_back(pid);
    return pid;
}

// A pid that this session did not start, or already stopped, is ignored.
void PrivateSession::stop(pid_t pid) {
    auto found = std::find(started_.begin(), started_.end(), pid);
    if (found == started_.end()) return;
    started_.erase(found);
    end_process(pid);
}

// Asks the bus daemon through NameHasOwner. A failed call also counts as not owned.
bool PrivateSession::has_owner(const std::string& name) const {
    GVariant* reply = g_dbus_connection_call_sync(
        bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

// With `owned` false, this waits until the name has been released.
bool PrivateSession::wait_for_owner(const std::string& name, bool owned) const {
    return wait_until([&] { return has_owner(name) == owned; });
}

void PrivateSession::set_activatable(const std::string& name, bool activatable) {
    const fs::path file = Bus::get().services() / (name + ".service");
    // Any earlier entry is removed first, so a name set twice is listed once. The service file's
    // Exec is /bin/false.
    activatable_.erase(std::remove(activatable_.begin(), activatable_.end(), name), activatable_.end());
    if (activatable) {
        write_text(file, "[D-BUS Service]\nName=" + name + "\nExec=/bin/false\n");
        activatable_.push_back(name);
    } else {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    // Either way the daemon rereads its service folder, so the change counts at once.
    reload_bus_config();
}

}  // namespace plumoki::integration
