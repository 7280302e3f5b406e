// Launch at login: the autostart entry's text as desktops read it back, the page's operations
// over the entry file, and the launch-agent property list.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "autostart/autostart_entry.hpp"
#include "autostart/autostart_plugin.hpp"
#include "autostart/desktop_entry.hpp"
#include "autostart/launch_agent_plist.hpp"
#include "support/fake_shell.hpp"
#include "support/file_text.hpp"
#include "support/recording_reply.hpp"
#include "support/scoped_temp_dir.hpp"

namespace plumoki {
namespace {

namespace fs = std::filesystem;
using testing::RecordingReply;

// The Exec line as GLib's desktop-entry reader turns it into a command: string unescape, shell
// word splitting, then "%%" to "%".
std::optional<std::vector<std::string>> exec_argv(const std::string& entry_text) {
    // The key file and everything taken from it are freed on every path; the result stays empty
    // when the text is not a key file, has no Exec key, or the Exec value cannot be split.
    GKeyFile* file = g_key_file_new();
    std::optional<std::vector<std::string>> argv;
    if (g_key_file_load_from_data(file, entry_text.data(), entry_text.size(), G_KEY_FILE_NONE, nullptr)) {
        gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        gchar** words = nullptr;
        if (exec && g_shell_parse_argv(exec, nullptr, &words, nullptr)) {
            argv.emplace();
            for (gchar** word = words; *word; ++word) {
                std::string text(*word), expanded;
                // Collapses each "%%" into one "%": for "50%%" the loop copies '5', '0' and '%',
                // then skips the second '%', giving "50%"; a lone '%' is kept.
                for (std::size_t i = 0; i < text.size(); ++i) {
                    expanded += text[i];
                    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
                }
                argv->push_back(expanded);
            }
            g_strfreev(words);
        }
        g_free(exec);
    }
    g_key_file_free(file);
    return argv;
}

// With no space or special character the path needs no quotes or escapes, and the whole entry is
// compared byte for byte.
TEST(DesktopEntry, PlainPathIsWrittenAsItIs) {
    auto entry = autostart_desktop_entry("플루모키", "/opt/plumoki/plumoki-desktop");
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(*entry,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=플루모키\n"
              "Exec=/opt/plumoki/plumoki-desktop\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
}

// Each path holds characters that quoting, shell splitting or field codes treat specially; a path
// passes only if its Exec line reads back as exactly one word equal to it.
TEST(DesktopEntry, AwkwardPathsReadBackAsOneArgument) {
    const std::string paths[] = {
        "/home/me/My Apps/plumoki-desktop",
        "/home/me/100%/plumoki",
        "/home/me/$HOME/`id`/plumoki",
        "/home/me/quote\"d/back\\slash/plumoki",
        "/home/me/a;b&c|d<e>f*g?h#i~j'k/plumoki",
        "/home/사용자/앱/plumoki-desktop",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto entry = autostart_desktop_entry("플루모키", path);
        ASSERT_TRUE(entry) << entry.error();
        auto argv = exec_argv(*entry);
        ASSERT_TRUE(argv);
        EXPECT_EQ(*argv, std::vector<std::string>{path});
    }
}

TEST(DesktopEntry, EscapesFollowTheDesktopEntryRules) {
    // A backslash inside quotes is four in the file; a dollar sign is "\\$".
    EXPECT_EQ(*desktop_entry_exec("/a b/c\\d"), "\"/a b/c\\\\\\\\d\"");
    // This path has no space, yet it is still quoted because of the "$".
    EXPECT_EQ(*desktop_entry_exec("/a/$x"), "\"/a/\\\\$x\"");
    // Nothing here needs quoting, so the path stays bare; only the percent sign is doubled, and
    // exec_argv's "%%" step undoes that.
    EXPECT_EQ(*desktop_entry_exec("/a/50%"), "/a/50%%");
}

// Line breaks, tabs, bytes that are not UTF-8 and the empty path each give an error result instead
// of an Exec value.
TEST(DesktopEntry, PathsThatCannotBeWrittenAreRefused) {
    for (const std::string& path :
         {std::string("/a/line\nbreak"), std::string("/a/tab\there"), std::string("/a/\xff\xfe"), std::string()}) {
        EXPECT_FALSE(desktop_entry_exec(path)) << path;
    }
}

// Each test gets a fresh temporary folder for the entry file and a fake shell that holds the
// operations the plug-in registers.
class Autostart : public ::testing::Test {
protected:
    // The program path contains a space, so every Exec line that enable writes must quote it in
    // order to read back as one word.
    Autostart() { register_autostart_plugin(shell, AutostartTarget{entry, program, "플루모키"}); }

    // Runs one operation with empty arguments and expects exactly one answer; a missing or
    // repeated answer fails the test and yields a default Answer, which is unresolved.
    RecordingReply::Answer call(const std::string& operation) {
        auto reply = std::make_shared<RecordingReply>();
        auto call = testing::operation_call(operation, nlohmann::json::object(), reply);
        shell.operation(operation)(call, {});
        auto answer = reply->answer();
        EXPECT_TRUE(answer) << operation << " answered " << reply->answers().size() << " times";
        return answer.value_or(RecordingReply::Answer{});
    }

    testing::ScopedTempDir temp;
    // The config/autostart folders do not exist in the fresh temporary folder, so enable has to
    // create them.
    fs::path entry = temp.path() / "config" / "autostart" / "app.plumoki.desktop.desktop";
    fs::path program = "/opt/plumoki dir/plumoki-desktop";
    testing::FakeShell shell;
};

TEST_F(Autostart, EnableWritesTheEntryDisableRemovesIt) {
    // Before any enable there is no entry file, and that reads as disabled rather than as an
    // error.
    EXPECT_EQ(call("autostart.is_enabled").value, false);

    auto enabled = call("autostart.enable");
    ASSERT_TRUE(enabled.resolved) << enabled.error;
    EXPECT_TRUE(enabled.value.is_null());
    // A missing file reads as empty text, which exec_argv cannot turn into a command, so the
    // comparison then fails.
    auto text = testing::read_file_bytes(entry).value_or("");
    EXPECT_EQ(exec_argv(text), std::vector<std::string>{program.string()});
    EXPECT_EQ(call("autostart.is_enabled").value, true);
    // Nothing but the entry is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()), 1);

    // Enabling again replaces the entry; disabling twice is fine.
    EXPECT_TRUE(call("autostart.enable").resolved);
    EXPECT_TRUE(call("autostart.disable").resolved);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(call("autostart.disable").resolved);
    EXPECT_EQ(call("autostart.is_enabled").value, false);
}

// Only an entry with neither Hidden=true nor X-GNOME-Autostart-enabled=false counts as enabled;
// text that is not a desktop entry still resolves, as false.
TEST_F(Autostart, EntriesSwitchedOffByTheDesktopCountAsDisabled) {
    const std::pair<const char*, bool> cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=/x\n", true},
        {"[Desktop Entry]\nType=Application\nExec=/x\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nExec=/x\nX-GNOME-Autostart-enabled=false\n", false},
        {"not a desktop entry at all", false},
    };
    // The folder is made once; write_file_bytes truncates, so each case fully replaces the
    // previous text.
    fs::create_directories(entry.parent_path());
    for (const auto& [text, enabled] : cases) {
        SCOPED_TRACE(text);
        testing::write_file_bytes(entry, text);
        auto answer = call("autostart.is_enabled");
        ASSERT_TRUE(answer.resolved);
        EXPECT_EQ(answer.value, enabled);
    }
}

TEST_F(Autostart, FailuresAnswerErrors) {
    // The entry's folder cannot be created: a file stands where it should be.
    fs::create_directories(temp.path() / "config");
    // An empty regular file named autostart stands where the folder must go, so creating the
    // folder fails and enable rejects with the plug-in's enable error.
    testing::write_file_bytes(temp.path() / "config" / "autostart", "");
    auto answer = call("autostart.enable");
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.error, kAutostartEnableFailed);

    // A second shell whose target holds two error results instead of paths: each of the three
    // operations must still answer once, and by rejecting.
    testing::FakeShell lost;
    register_autostart_plugin(lost, AutostartTarget{fail("no home"), fail("no program"), "x"});
    for (const char* operation : {"autostart.enable", "autostart.disable", "autostart.is_enabled"}) {
        auto reply = std::make_shared<RecordingReply>();
        auto call = testing::operation_call(operation, nlohmann::json::object(), reply);
        lost.operation(operation)(call, {});
        ASSERT_TRUE(reply->answer());
        EXPECT_FALSE(reply->answer()->resolved) << operation;
    }
}

// setenv changes the whole process's environment, so both variables are saved first; both are
// unset by the end and then set again only if they were set before.
TEST(AutostartEntryPath, FollowsXdgConfigHomeElseHome) {
    const char* saved_config = std::getenv("XDG_CONFIG_HOME");
    const char* saved_home = std::getenv("HOME");
    // The values are copied because the pointers from getenv may be invalidated by the setenv
    // calls below.
    const std::optional<std::string> config = saved_config ? std::optional<std::string>(saved_config) : std::nullopt;
    const std::optional<std::string> home = saved_home ? std::optional<std::string>(saved_home) : std::nullopt;

    setenv("HOME", "/home/kello", 1);
    setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    EXPECT_EQ(*autostart_entry_path("app.plumoki.desktop"), "/xdg/config/autostart/app.plumoki.desktop.desktop");
    // A relative XDG_CONFIG_HOME is ignored, and the path falls back to HOME/.config, just as when
    // the variable is unset.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(*autostart_entry_path("app.plumoki.desktop"),
              "/home/kello/.config/autostart/app.plumoki.desktop.desktop");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(*autostart_entry_path("app.plumoki.desktop"),
              "/home/kello/.config/autostart/app.plumoki.desktop.desktop");
    // With neither variable set no path can be formed, so an error result comes back.
    unsetenv("HOME");
    EXPECT_FALSE(autostart_entry_path("app.plumoki.desktop"));

    if (config) setenv("XDG_CONFIG_HOME", config->c_str(), 1);
    if (home) setenv("HOME", home->c_str(), 1);
}

// The running program here is the test binary, so its file name is that of the unit-test
// executable.
TEST(AutostartProgram, IsTheRunningExecutable) {
    auto program = running_program_path();
    ASSERT_TRUE(program);
    EXPECT_TRUE(program->is_absolute());
    EXPECT_EQ(program->filename(), "plumoki_unit_tests");
}

// Reads the property list with GLib's XML parser: the strings in document order.
std::optional<std::vector<std::string>> plist_strings(const std::string& text) {
    // The start and end handlers track whether text belongs to a <string> element; each <string>
    // opens a new slot, so an empty one still gives an empty entry, and text inside <key> and
    // other elements is dropped.
    struct Collected {
        std::vector<std::string> texts;
        bool in_string = false;
    } collected;
    GMarkupParser parser{};
    parser.start_element = [](GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer data,
                              GError**) {
        auto* c = static_cast<Collected*>(data);
        c->in_string = std::string_view(name) == "string";
        if (c->in_string) c->texts.emplace_back();
    };
    parser.end_element = [](GMarkupParseContext*, const gchar*, gpointer data, GError**) {
        static_cast<Collected*>(data)->in_string = false;
    };
    // GMarkup decodes entities before this handler sees the text, so "&amp;" in the file reaches
    // the slot as "&".
    parser.text = [](GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
        auto* c = static_cast<Collected*>(data);
        if (c->in_string) c->texts.back().append(text, length);
    };
    // GMarkup does not take a DOCTYPE; the rest is plain XML.
    std::string body = text.substr(text.find("<plist"));
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &collected, nullptr);
    // The text counts as parsed only if both the parse and the end-of-input check succeed; ending
    // the parse fails when an element is left open.
    const bool ok = g_markup_parse_context_parse(context, body.data(), body.size(), nullptr) &&
                    g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    if (!ok) return std::nullopt;
    return collected.texts;
}

// The launch agent runs exactly one program argument, the path, at load under the given label; the
// whole file is compared byte for byte.
TEST(LaunchAgentPlist, RunsTheProgramAtLoadWithNoArguments) {
    auto plist = launch_agent_plist("app.plumoki.desktop", "/Applications/플루모키.app/Contents/MacOS/플루모키");
    ASSERT_TRUE(plist);
    EXPECT_EQ(*plist,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "  <key>Label</key>\n"
              "  <string>app.plumoki.desktop</string>\n"
              "  <key>ProgramArguments</key>\n"
              "  <array>\n"
              "    <string>/Applications/플루모키.app/Contents/MacOS/플루모키</string>\n"
              "  </array>\n"
              "  <key>RunAtLoad</key>\n"
              "  <true/>\n"
              "</dict>\n"
              "</plist>\n");
    // The file goes into the home folder's Library/LaunchAgents and is named after the label plus
    // ".plist".
    EXPECT_EQ(launch_agent_path("/Users/kello", "app.plumoki.desktop"),
              "/Users/kello/Library/LaunchAgents/app.plumoki.desktop.plist");
}

// Ampersand, angle brackets, both quote marks and "]]>" must all be escaped, so that the parsed
// string equals the path exactly.
TEST(LaunchAgentPlist, MarkupInThePathStaysText) {
    const std::string program = "/Apps/R&D <beta>/a\"b'c]]>/plumoki";
    auto plist = launch_agent_plist("app.plumoki.desktop", program);
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist_strings(*plist), (std::vector<std::string>{"app.plumoki.desktop", program}));

    // A control character, a byte that is not UTF-8 and an empty label each give an error result
    // instead of a property list.
    EXPECT_FALSE(launch_agent_plist("app.plumoki.desktop", "/a\x01/b"));
    EXPECT_FALSE(launch_agent_plist("app.plumoki.desktop", "/a\xff"));
    EXPECT_FALSE(launch_agent_plist("", "/a"));
}

}  // namespace
}  // namespace plumoki
