// The desktop-notification plug-in: the state behind `send_desktop_notification` and the page's
// permission operations, which ask whether the system's notification service is there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "notifications/desktop_notifications.hpp"
#include "platform/shell.hpp"

namespace plumoki {

inline constexpr char kNotificationPermissionThreadName[] = "plumoki-notification-permission";
inline constexpr char kNotificationPermissionUnknown[] = "알림 권한을 확인하지 못했어요.";

struct NotificationPluginParts {
    std::shared_ptr<NotificationService> service;
    // Blocking question: is the notification service running or startable?
    std::function<bool()> service_present;
    NotificationThreadStarter start_thread;
    std::string sender;
    std::string sound;
};

// The freedesktop notification service over the session bus, sent as the application's identifier.
void register_notification_plugin(Shell& shell);

void register_notification_plugin(Shell& shell, NotificationPluginParts parts);

}  // namespace plumoki
