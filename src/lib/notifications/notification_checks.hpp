// What `send_desktop_notification` accepts: reading its arguments, and the checks of its title,
// body and alert id that run before any thread is started or anything is posted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace plumoki {

inline constexpr std::size_t kMaxNotificationTitleBytes = 160;
inline constexpr std::size_t kMaxNotificationBodyBytes = 1000;
inline constexpr std::size_t kMaxAlertIdBytes = 240;

inline constexpr char kNotificationContentInvalid[] = "알림 내용이 올바르지 않아요.";
inline constexpr char kNotificationAlertIdInvalid[] = "알림 번호가 올바르지 않아요.";

struct NotificationRequest {
    std::string title;
    std::string body;
    std::string alert_id;
};

// Reads `title`, `body` and `alertId` in that order; a missing key or a value that is not a
// string fails with the shell's argument error, which names the command and the key.
Result<NotificationRequest> read_notification_request(const nlohmann::json& args);

// White space in the Unicode sense (the White_Space property), as the page's trimming uses it.
bool is_unicode_white_space(char32_t code_point);

// The title without leading and trailing Unicode white space; fails on text that is not UTF-8.
Result<std::string_view> trim_unicode_white_space(std::string_view text);

// The title trimmed must not be empty; the title as given at most 160 bytes; the body at most
// 1000 bytes. Both must be UTF-8, since the notification service takes nothing else.
Status check_notification_content(std::string_view title, std::string_view body);

// 1 to 240 bytes, each an ASCII letter, an ASCII digit, "-", ".", ":" or "_".
Status check_alert_id(std::string_view alert_id);

}  // namespace plumoki
