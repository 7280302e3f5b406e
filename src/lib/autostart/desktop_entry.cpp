/*
 * Builds the text of an XDG autostart entry. desktop_entry_exec turns the program path into one
 * Exec argument: it checks that the path can be written, quotes it if needed, escapes it inside
 * the quotes, doubles any percent sign, then doubles every backslash. autostart_desktop_entry
 * validates the name the same way and puts together the fixed keys.
 */
#include "autostart/desktop_entry.hpp"

#include <glib.h>

namespace plumoki {
namespace {

// Characters that make an Exec argument need quotes.
bool is_reserved(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '"':
        case '\'':
        case '\\':
        case '>':
        case '<':
        case '~':
        case '|':
        case '&':
        case ';':
        case '$':
        case '*':
        case '?':
        case '#':
        case '`':
        case '(':
        case ')':
        case '=': return true;
        default: return false;
    }
}

// Tab and newline count as control characters here, so writable rejects them even though
// is_reserved also lists them.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool writable(std::string_view text) {
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return false;
    for (char c : text) {
        if (is_control(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The string escape that every value gets, applied last: a backslash is written as two.
std::string escape_string_value(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

Result<std::string> desktop_entry_exec(std::string_view program) {
    if (program.empty() || !writable(program)) return fail("the program path cannot be written in a desktop entry");
    bool quote = false;
    // One reserved character anywhere quotes the whole path.
    for (char c : program) quote = quote || is_reserved(c);

    std::string argument;
    if (quote) argument += '"';
    for (char c : program) {
        // Only these four characters are escaped inside quotes. For example, `/opt/a b$` becomes
        // `"/opt/a b\$"` at this point.
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
        if (c == '%') argument += '%';  // a lone "%" would start a field code
        argument += c;
    }
    if (quote) argument += '"';
    // The string escape runs after the quoting escapes, so each quoting backslash is written as
    // two. The example becomes `"/opt/a b\\$"`.
    return escape_string_value(argument);
}

Result<std::string> autostart_desktop_entry(std::string_view name, std::string_view program) {
    auto exec = desktop_entry_exec(program);
    // The program is checked before the name, so when both are bad the program's error is the one
    // returned.
    if (!exec) return exec;
    if (name.empty() || !writable(name)) return fail("the application name cannot be written in a desktop entry");
    std::string entry = "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=" + escape_string_value(name) + "\n";
    entry += "Exec=" + *exec + "\n";
    entry += "Terminal=false\n";
    entry += "X-GNOME-Autostart-enabled=true\n";
    return entry;
}

}  // namespace plumoki
