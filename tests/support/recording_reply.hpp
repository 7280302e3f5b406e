// A page call's reply for tests: keeps every answer given (a correct caller gives exactly one).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.hpp"

namespace plumoki::testing {

class RecordingReply final : public Reply {
public:
    struct Answer {
        bool resolved = false;
        nlohmann::json value;  // when resolved
        std::string error;     // when rejected
    };

    void resolve(nlohmann::json value) override;
    void reject(std::string message) override;

    std::vector<Answer> answers() const;
    // The one answer; nothing when there is none or more than one.
    std::optional<Answer> answer() const;

private:
    mutable std::mutex mutex_;
    std::vector<Answer> answers_;
};

// A call of a built-in operation as the shell hands it over after the permission check.
CommandCall operation_call(std::string name, nlohmann::json args, std::shared_ptr<RecordingReply> reply);

}  // namespace plumoki::testing
