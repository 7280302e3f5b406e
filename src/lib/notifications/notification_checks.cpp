/*
 * Reads the notification command's three string arguments and checks them before anything is
 * posted. Title and body are checked together: the title is trimmed of Unicode white space so that
 * a blank title is refused. The alert id is checked on its own against a short ASCII set. Each
 * check returns a Status whose failure is one fixed Korean sentence.
 */
#include "notifications/notification_checks.hpp"

#include <glib.h>

#include "commands/command_args.hpp"

namespace plumoki {
namespace {

// Passed to read_string so that its argument errors name this command.
constexpr char kCommand[] = "send_desktop_notification";

// D-Bus strings, like the page's, are UTF-8 without NUL; g_utf8_validate_len refuses both.
bool is_utf8(std::string_view text) { return g_utf8_validate_len(text.data(), text.size(), nullptr); }

// Plain range tests on single bytes, so no byte of a multi-byte UTF-8 sequence can pass.
bool is_alert_id_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == ':' || c == '_';
}

}  // namespace

// Stops at the first key that fails. For example, with both title and alertId missing, only the
// title's error comes back.
Result<NotificationRequest> read_notification_request(const nlohmann::json& args) {
    auto title = read_string(args, kCommand, "title");
    if (!title) return fail(title.error());
    auto body = read_string(args, kCommand, "body");
    if (!body) return fail(body.error());
    auto alert_id = read_string(args, kCommand, "alertId");
    if (!alert_id) return fail(alert_id.error());
    return NotificationRequest{std::move(*title), std::move(*body), std::move(*alert_id)};
}

bool is_unicode_white_space(char32_t c) {
    switch (c) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        // U+2000 through U+200A are the run of spaces of differing widths. With the cases above
        // they make the 25 code points of the White_Space property.
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

Result<std::string_view> trim_unicode_white_space(std::string_view text) {
    // Validating first lets the loop below step with g_utf8_next_char, which assumes well-formed
    // UTF-8.
    if (!is_utf8(text)) return fail("not UTF-8");
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* first = end;   // start of the first character that is not white space
    const char* last = begin;  // end of the last character that is not white space
    // first is set once, at the first non-space character; last moves past each non-space
    // character seen, so trailing spaces fall outside it. For " a b " (5 bytes), first is offset 1
    // and last is offset 4, which gives "a b".
    for (const char* at = begin; at < end; at = g_utf8_next_char(at)) {
        if (is_unicode_white_space(g_utf8_get_char(at))) continue;
        if (first == end) first = at;
        last = g_utf8_next_char(at);
    }
    // Empty or all white space gives an empty view, which check_notification_content refuses as a
    // blank title.
    if (first == end) return std::string_view{};
    return std::string_view(first, static_cast<std::size_t>(last - first));
}

Status check_notification_content(std::string_view title, std::string_view body) {
    auto trimmed = trim_unicode_white_space(title);
    // The byte limit applies to the title as given, white space included. The title's UTF-8 check
    // happens inside the trim.
    if (!trimmed || trimmed->empty() || title.size() > kMaxNotificationTitleBytes ||
        body.size() > kMaxNotificationBodyBytes || !is_utf8(body)) {
        return fail(kNotificationContentInvalid);
    }
    return {};
}

Status check_alert_id(std::string_view alert_id) {
    if (alert_id.empty() || alert_id.size() > kMaxAlertIdBytes) return fail(kNotificationAlertIdInvalid);
    // Checked byte by byte, so any non-ASCII character fails even when its UTF-8 is well formed.
    for (char c : alert_id) {
        if (!is_alert_id_byte(c)) return fail(kNotificationAlertIdInvalid);
    }
    return {};
}

}  // namespace plumoki
