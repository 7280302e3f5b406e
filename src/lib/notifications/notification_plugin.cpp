#include "notifications/notification_plugin.hpp"

#include "build_settings.hpp"
#include "notifications/dbus_notifications.hpp"
#include "util/named_thread.hpp"

namespace plumoki {
namespace {

// Both operations answer from a thread of their own: the bus questions never hold the main thread.
OperationHandler permission_operation(std::function<bool()> service_present, NotificationThreadStarter start_thread,
                                      std::function<nlohmann::json(bool)> answer) {
    return [service_present = std::move(service_present), start_thread = std::move(start_thread),
            answer = std::move(answer)](CommandCall& call, const std::vector<Grant>&) {
        std::shared_ptr<Reply> reply = call.reply;
        Status started = start_thread(kNotificationPermissionThreadName,
                                      [service_present, answer, reply] { reply->resolve(answer(service_present())); });
        if (!started) reply->reject(kNotificationPermissionUnknown);
    };
}

}  // namespace

void register_notification_plugin(Shell& shell) {
    register_notification_plugin(shell, NotificationPluginParts{
                                            std::make_shared<DbusNotificationService>(),
                                            notification_service_present,
                                            spawn_named_thread,
                                            build::kIdentifier,
                                            kFreedesktopNotificationSound,
                                        });
}

void register_notification_plugin(Shell& shell, NotificationPluginParts parts) {
    auto center = std::make_shared<NotificationCenter>();
    center->service = std::move(parts.service);
    center->sender = std::move(parts.sender);
    center->sound = std::move(parts.sound);
    center->start_thread = parts.start_thread;
    shell.manage(center);

    // Granted means the service is there to take notifications; the desktop keeps no per-application
    // grant of its own, so a request has nothing to ask the user and gives the same answer.
    shell.register_operation("notification.is_permission_granted",
                             permission_operation(parts.service_present, parts.start_thread,
                                                  [](bool present) { return nlohmann::json(present); }));
    shell.register_operation("notification.request_permission",
                             permission_operation(parts.service_present, parts.start_thread, [](bool present) {
                                 return nlohmann::json(present ? "granted" : "denied");
                             }));
}

}  // namespace plumoki
