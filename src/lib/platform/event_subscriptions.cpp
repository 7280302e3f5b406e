/*
 * Keeps a map from window label to a map of id to event name. One window may therefore hold
 * several subscriptions to the same event under different ids.
 */
#include "platform/event_subscriptions.hpp"

#include <algorithm>

namespace plumoki {

EventSubscriptions::Id EventSubscriptions::add(const std::string& label, const std::string& event) {
    // Ids come from one counter shared by every window, so an id is unique across labels too.
    Id id = next_id_++;
    events_by_label_[label].emplace(id, event);
    return id;
}

bool EventSubscriptions::remove(const std::string& label, const std::string& event, Id id) {
    auto window = events_by_label_.find(label);
    if (window == events_by_label_.end()) return false;
    auto subscription = window->second.find(id);
    // The event must match as well, so an id given with another event of the same window removes
    // nothing.
    if (subscription == window->second.end() || subscription->second != event) return false;
    window->second.erase(subscription);
    // A label with no subscriptions left is dropped, so the outer map holds only windows that
    // listen.
    if (window->second.empty()) events_by_label_.erase(window);
    return true;
}

void EventSubscriptions::forget(const std::string& label) { events_by_label_.erase(label); }

bool EventSubscriptions::listens(const std::string& label, const std::string& event) const {
    return count(label, event) > 0;
}

std::size_t EventSubscriptions::count(const std::string& label, const std::string& event) const {
    auto window = events_by_label_.find(label);
    if (window == events_by_label_.end()) return 0;
    // Counts entries, because two listens to one event stay two subscriptions until each is
    // removed.
    return static_cast<std::size_t>(std::count_if(window->second.begin(), window->second.end(),
                                                  [&event](const auto& entry) { return entry.second == event; }));
}

}  // namespace plumoki
