/*
 * Collects every resolve and reject under a mutex, so a test can see from any thread how often a
 * handler answered, and builds command calls that carry such a reply.
 */
#include "support/recording_reply.hpp"

namespace plumoki::testing {

void RecordingReply::resolve(nlohmann::json value) {
    std::lock_guard lock(mutex_);
    answers_.push_back({true, std::move(value), {}});
}

void RecordingReply::reject(std::string message) {
    std::lock_guard lock(mutex_);
    answers_.push_back({false, nullptr, std::move(message)});
}

std::vector<RecordingReply::Answer> RecordingReply::answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
}

std::optional<RecordingReply::Answer> RecordingReply::answer() const {
    std::lock_guard lock(mutex_);
    // Zero answers and several answers both give nothing, so a handler that answers twice fails
    // the same check as one that never answers.
    if (answers_.size() != 1) return std::nullopt;
    return answers_.front();
}

CommandCall operation_call(std::string name, nlohmann::json args, std::shared_ptr<RecordingReply> reply) {
    CommandCall call;
    call.name = std::move(name);
    call.args = std::move(args);
    call.reply = std::move(reply);
    return call;
}

}  // namespace plumoki::testing
