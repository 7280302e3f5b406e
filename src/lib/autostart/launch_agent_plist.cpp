/*
 * Builds the text of a per-user launch agent property list and its path under the home folder.
 * xml_text checks and escapes each value; launch_agent_plist rejects empty input and places the
 * label and the single program argument in a fixed template.
 */
#include "autostart/launch_agent_plist.hpp"

#include <glib.h>

namespace plumoki {
namespace {

Result<std::string> xml_text(std::string_view text) {
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return fail("text is not UTF-8");
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab is the only control character allowed; newline, carriage return and DEL fail.
        if ((byte < 0x20 && c != '\t') || byte == 0x7f) return fail("text holds a control character");
        // Only the three markup characters are escaped; quotes can stay as they are because the
        // values sit in element text, not attributes.
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::filesystem::path launch_agent_path(const std::filesystem::path& home, std::string_view label) {
    // The label is used as the file name as it is, with ".plist" appended.
    return home / "Library" / "LaunchAgents" / (std::string(label) + ".plist");
}

Result<std::string> launch_agent_plist(std::string_view label, std::string_view program) {
    // Emptiness is checked before encoding, so an empty value fails with this message and not with
    // an encoding error.
    if (label.empty() || program.empty()) return fail("the label and the program must not be empty");
    auto label_text = xml_text(label);
    if (!label_text) return label_text;
    auto program_text = xml_text(program);
    if (!program_text) return program_text;
    // The program is the only element of ProgramArguments, so launchd receives the path as one
    // argument with nothing to split.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "  <key>Label</key>\n"
           "  <string>" +
           *label_text +
           "</string>\n"
           "  <key>ProgramArguments</key>\n"
           "  <array>\n"
           "    <string>" +
           *program_text +
           "</string>\n"
           "  </array>\n"
           "  <key>RunAtLoad</key>\n"
           "  <true/>\n"
           "</dict>\n"
           "</plist>\n";
}

}  // namespace plumoki
