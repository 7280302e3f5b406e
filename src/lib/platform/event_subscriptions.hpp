// Which window pages listen for which shell events. Every listen is a subscription of its own
// with its own id, so subscribers of one page come and go without silencing each other.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace plumoki {

class EventSubscriptions {
public:
    using Id = std::uint64_t;

    // A new subscription of the window's page; ids are never reused.
    Id add(const std::string& label, const std::string& event);
    // Ends one subscription, only when it is this window's and for this event; false otherwise.
    bool remove(const std::string& label, const std::string& event, Id id);
    // Ends every subscription of the window (the window is gone or its page was replaced).
    void forget(const std::string& label);
    bool listens(const std::string& label, const std::string& event) const;
    std::size_t count(const std::string& label, const std::string& event) const;

private:
    Id next_id_ = 1;
    std::map<std::string, std::map<Id, std::string>> events_by_label_;  // label -> id -> event
};

}  // namespace plumoki
