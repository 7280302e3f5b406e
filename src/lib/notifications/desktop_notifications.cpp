/*
 * Handles the command that shows a desktop notification. It checks the request, hands the post to
 * a new thread and waits a bounded time for that thread's first report. The thread reports success
 * before it starts the long wait on the notification service, so the command can answer while the
 * thread keeps waiting. A click, action or reply shows the main window and emits an event that
 * carries the alert id.
 */
#include "notifications/desktop_notifications.hpp"

#include "util/log.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {

Status send_desktop_notification(Shell& shell, const NotificationRequest& request) {
    if (Status content = check_notification_content(request.title, request.body); !content) return content;
    if (Status id = check_alert_id(request.alert_id); !id) return id;

    NotificationCenter* center = shell.state<NotificationCenter>();
    // The service, the thread starter and the report wait come from NotificationCenter state; any
    // missing piece fails as a thread failure.
    if (!center || !center->service || !center->start_thread) return fail(kNotificationThreadFailed);

    (void)center->service->set_sender(center->sender);

    auto [sender, receiver] = NotificationReportChannel::open();
    // std::function needs a copyable body; the sender goes with the last copy of it.
    auto report = std::make_shared<NotificationReportChannel::Sender>(std::move(sender));
    Status started = center->start_thread(
        kNotificationThreadName, [&shell, service = center->service, sound = center->sound, title = request.title,
                                  body = request.body, alert_id = request.alert_id, report]() mutable {
            run_notification(shell, *service, std::move(sound), std::move(title), std::move(body), alert_id,
                             std::move(*report));
        });
    // Drops this function's copy, so only the thread body keeps the sender alive.
    report.reset();
    if (!started) return fail(kNotificationThreadFailed);

    // Waits at most center->report_wait; no report in that time fails with kNotificationNoReport.
    std::optional<Status> first = receiver.receive_for(center->report_wait);
    if (!first) return fail(kNotificationNoReport);
    return std::move(*first);
}

void send_desktop_notification(Shell& shell, const nlohmann::json& args, Reply& reply) {
    auto request = read_notification_request(args);
    if (!request) {
        reply.reject(request.error());
        return;
    }
    reply.settle(send_desktop_notification(shell, *request));
}

void run_notification(Shell& shell, NotificationService& service, std::string sound, std::string title,
                      std::string body, const std::string& alert_id, NotificationReportChannel::Sender report) {
    PreparedNotification notification{std::move(title), std::move(body), std::move(sound)};
    // The command may have stopped waiting; then nobody hears this, and that is fine.
    (void)report.send(Status{});

    auto response = service.post_and_wait(notification);
    if (!response) {
        // The command has answered long ago: only the log hears of it.
        log_failure("desktop notification", response.error());
        return;
    }
    on_notification_response(shell, alert_id, *response);
}

void on_notification_response(Shell& shell, const std::string& alert_id, NotificationResponse response) {
    // Clicked, action-button and reply answers all bring the main window forward and name the
    // alert in the event; a dismissal or any other close does nothing.
    switch (response) {
        case NotificationResponse::Clicked:
        case NotificationResponse::ActionButton:
        case NotificationResponse::Replied:
            show_main_window(shell);
            (void)shell.emit(kNotificationClickedEvent, nlohmann::json(alert_id));
            return;
        case NotificationResponse::Dismissed:
        case NotificationResponse::None: return;
    }
}

}  // namespace plumoki
