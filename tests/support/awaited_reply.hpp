// A page call's reply that a test can wait for: keeps every answer with the thread that gave
// it, so calls answered later by a task are awaited without sleeping.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.hpp"

namespace plumoki::testing {

class AwaitedReply final : public Reply {
public:
    struct Answer {
        bool resolved = false;
        nlohmann::json value;  // when resolved
        std::string error;     // when rejected
        std::thread::id thread;
    };

    void resolve(nlohmann::json value) override;
    void reject(std::string message) override;

    std::vector<Answer> answers() const;
    // The first answer, waiting for it up to `limit` (a guard against hangs, not a timing goal).
    std::optional<Answer> wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

private:
    void add(Answer answer);

    mutable std::mutex mutex_;
    mutable std::condition_variable answered_;
    std::vector<Answer> answers_;
};

// A command call as the shell hands it to the dispatcher.
CommandCall awaited_call(std::string name, nlohmann::json args, std::shared_ptr<Window> window,
                         std::shared_ptr<AwaitedReply> reply);

}  // namespace plumoki::testing
