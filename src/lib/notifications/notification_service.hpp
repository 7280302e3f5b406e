// The system notification service as the notification threads use it: the sender's identity,
// and posting one notification then waiting, on the calling thread, for the user's response.
#pragma once

#include <string>

#include "util/result.hpp"

namespace plumoki {

struct PreparedNotification {
    std::string title;
    std::string body;
    std::string sound;  // a sound name in the service's own naming
};

enum class NotificationResponse {
    Clicked,       // the notification itself
    ActionButton,  // one of its action buttons
    Replied,       // text typed into its reply field
    Dismissed,     // its close button
    None,          // it ended without any of these (expired, withdrawn, ...)
};

class NotificationService {
public:
    virtual ~NotificationService() = default;

    // Who the notifications come from; any thread.
    virtual Status set_sender(const std::string& identifier) = 0;

    // Posts the notification and blocks until the user responds or the service gives up.
    virtual Result<NotificationResponse> post_and_wait(const PreparedNotification& notification) = 0;
};

}  // namespace plumoki
