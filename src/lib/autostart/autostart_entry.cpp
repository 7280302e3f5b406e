/*
 * Manages the per-user XDG autostart desktop entry on Linux. autostart_entry_path picks the file
 * location from XDG_CONFIG_HOME or HOME. enable_autostart writes the text from
 * autostart_desktop_entry for a program path, such as the one running_program_path reports.
 * disable_autostart removes the entry, and autostart_enabled reads it back with GLib's key-file
 * parser, applying the Hidden and X-GNOME-Autostart-enabled keys.
 */
#include "autostart/autostart_entry.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "autostart/desktop_entry.hpp"

namespace plumoki {
namespace {

namespace fs = std::filesystem;

constexpr char kGroup[] = "Desktop Entry";

// Unset and relative values are refused alike, so a relative XDG_CONFIG_HOME falls back to HOME.
Result<fs::path> absolute_from_env(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/') return fail(std::string(variable) + " is not an absolute path");
    return fs::path(value);
}

}  // namespace

Result<fs::path> autostart_entry_path(const std::string& identifier) {
    auto config_home = absolute_from_env("XDG_CONFIG_HOME");
    if (!config_home) {
        auto home = absolute_from_env("HOME");
        if (!home) return fail("no configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
        config_home = *home / ".config";
    }
    // With HOME=/home/u, no XDG_CONFIG_HOME and identifier "app", this gives
    // "/home/u/.config/autostart/app.desktop".
    return *config_home / "autostart" / (identifier + ".desktop");
}

Result<fs::path> running_program_path() {
    std::error_code error;
    // /proc/self/exe is a symlink to the running executable; reading it fails where /proc is
    // unavailable.
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return fail("cannot find the running program: " + error.message());
    return program;
}

Status enable_autostart(const fs::path& entry, const std::string& name, const fs::path& program) {
    if (!program.is_absolute()) return fail("the program path is not absolute");
    auto text = autostart_desktop_entry(name, program.string());
    if (!text) return fail(text.error());

    std::error_code error;
    fs::create_directories(entry.parent_path(), error);
    if (error) return fail("cannot create " + entry.parent_path().string() + ": " + error.message());

    // The temporary file sits in the entry's folder with the process id appended. The rename then
    // replaces the entry within one filesystem, so a reader never sees a half-written file.
    fs::path temporary = entry;
    temporary += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << *text;
        out.flush();
        // Checked after flush so that buffered write errors are caught; the stream closes at the
        // end of this block, before the rename.
        if (!out) {
            fs::remove(temporary, error);
            return fail("cannot write " + temporary.string());
        }
    }
    fs::rename(temporary, entry, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return fail("cannot replace " + entry.string() + ": " + error.message());
    }
    return {};
}

Status disable_autostart(const fs::path& entry) {
    std::error_code error;
    fs::remove(entry, error);
    // A missing entry counts as success, so disabling twice is not an error.
    if (error && error != std::errc::no_such_file_or_directory) {
        return fail("cannot remove " + entry.string() + ": " + error.message());
    }
    return {};
}

Result<bool> autostart_enabled(const fs::path& entry) {
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    bool loaded = g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, &error);
    if (!loaded) {
        // A missing file gives false, and other file-level errors are reported. Key-file parse
        // errors are in another domain and also give false.
        const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        // An entry that does not parse is one the desktop skips.
        const bool unreadable = error->domain == G_FILE_ERROR && !missing;
        std::string message = error->message;
        g_error_free(error);
        g_key_file_free(file);
        if (unreadable) return fail("cannot read " + entry.string() + ": " + message);
        return false;
    }
    // Reads a boolean key; when the key is absent or not a boolean, it returns the given default.
    auto flag = [file](const char* key, bool absent) {
        GError* missing = nullptr;
        gboolean value = g_key_file_get_boolean(file, kGroup, key, &missing);
        if (missing) {
            g_error_free(missing);
            return absent;
        }
        return static_cast<bool>(value);
    };
    // Enabled requires the group, Hidden not true (default false) and X-GNOME-Autostart-enabled
    // not false (default true).
    const bool enabled =
        g_key_file_has_group(file, kGroup) && !flag("Hidden", false) && flag("X-GNOME-Autostart-enabled", true);
    g_key_file_free(file);
    return enabled;
}

}  // namespace plumoki
