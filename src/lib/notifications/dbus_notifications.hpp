// The freedesktop notification service (org.freedesktop.Notifications) over GDBus: posting a
// notification and waiting for its answer, and whether the service is there to ask at all.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "notifications/notification_service.hpp"
#include "util/result.hpp"

namespace plumoki {

inline constexpr char kNotificationsBusName[] = "org.freedesktop.Notifications";
inline constexpr char kNotificationsObjectPath[] = "/org/freedesktop/Notifications";
// The freedesktop sound theme's name for a newly arrived message, the nearest to a short ping.
inline constexpr char kFreedesktopNotificationSound[] = "message-new-instant";

// Servers that announce "body-markup" read the body as markup, so plain text must be escaped
// there (or a "<" in an alert would cut the text short, or turn into a link); others show it as is.
std::string notification_body_for(const std::vector<std::string>& capabilities, std::string_view body);

// Each notification gets its own connection to the session bus, so a thread that waits for days
// holds nothing that others share, and learns at once when the bus or the service goes away.
class DbusNotificationService final : public NotificationService {
public:
    Status set_sender(const std::string& identifier) override;
    Result<NotificationResponse> post_and_wait(const PreparedNotification& notification) override;

private:
    std::mutex mutex_;
    std::string sender_;
};

// True when the notification service has an owner on the session bus or can be started on demand;
// blocks the calling thread for the two bus questions. Any failure counts as not there.
bool notification_service_present();

}  // namespace plumoki
