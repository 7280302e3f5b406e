/*
 * Keeps each resolve or reject as an Answer tagged with the answering thread, under one mutex, and
 * wakes any waiter on each answer. A test can block in wait until the first answer arrives, or
 * read every answer so far.
 */
#include "support/awaited_reply.hpp"

namespace plumoki::testing {

void AwaitedReply::resolve(nlohmann::json value) { add({true, std::move(value), "", std::this_thread::get_id()}); }

void AwaitedReply::reject(std::string message) {
    add({false, nullptr, std::move(message), std::this_thread::get_id()});
}

void AwaitedReply::add(Answer answer) {
    {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(answer));
    }
    // The notify runs after the lock is released, so a woken waiter can take the mutex at once.
    answered_.notify_all();
}

std::vector<AwaitedReply::Answer> AwaitedReply::answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
}

std::optional<AwaitedReply::Answer> AwaitedReply::wait(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // Returns nullopt on timeout. Otherwise it copies only the first answer, and later answers
    // stay visible through answers().
    if (!answered_.wait_for(lock, limit, [this] { return !answers_.empty(); })) return std::nullopt;
    return answers_.front();
}

CommandCall awaited_call(std::string name, nlohmann::json args, std::shared_ptr<Window> window,
                         std::shared_ptr<AwaitedReply> reply) {
    return CommandCall{std::move(name), std::move(args), std::move(window), std::move(reply)};
}

}  // namespace plumoki::testing
