// The body of `send_desktop_notification`: checks, one "plumoki-notification" thread per
// notification with a bounded wait for its first report, and what a click on it does.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "notifications/notification_checks.hpp"
#include "notifications/notification_service.hpp"
#include "notifications/report_channel.hpp"
#include "platform/shell.hpp"
#include "util/result.hpp"

namespace plumoki {

inline constexpr char kNotificationThreadName[] = "plumoki-notification";
inline constexpr char kNotificationClickedEvent[] = "desktop-notification-clicked";
inline constexpr char kNotificationThreadFailed[] = "알림을 표시하지 못했어요.";
inline constexpr char kNotificationNoReport[] = "운영체제 알림 응답을 기다리지 못했어요.";

using NotificationThreadStarter = std::function<Status(const std::string& name, std::function<void()> body)>;
using NotificationReportChannel = ReportChannel<Status>;

// Managed state that the notification plug-in registers: the service, how threads start, how
// long the command waits for a thread's first report, and the sound that notifications carry.
struct NotificationCenter {
    std::shared_ptr<NotificationService> service;
    std::string sender;  // the application's identifier
    std::string sound;
    NotificationThreadStarter start_thread;
    std::chrono::milliseconds report_wait{4000};
};

// The command body on the main thread: null on success, else one Korean sentence.
Status send_desktop_notification(Shell& shell, const NotificationRequest& request);

// As the dispatcher calls it: reads the arguments (the shell's argument error names the command
// and the key), runs the command and answers the reply once.
void send_desktop_notification(Shell& shell, const nlohmann::json& args, Reply& reply);

// `native_notification_available` answers true whatever the system's permission.
inline bool native_notification_available() { return true; }

// The body of one notification thread: prepares, reports, posts and waits for the response.
void run_notification(Shell& shell, NotificationService& service, std::string sound, std::string title,
                      std::string body, const std::string& alert_id, NotificationReportChannel::Sender report);

// A click, an action button or a reply brings `main` back and then tells every page which alert
// it was; a dismissal or no response does nothing.
void on_notification_response(Shell& shell, const std::string& alert_id, NotificationResponse response);

}  // namespace plumoki
