// A channel with room for one message between a notification thread and the command waiting for
// it: the receiver waits a bounded time, and learns at once when the sender is dropped unsent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace plumoki {

template <class Message>
class ReportChannel {
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<Message> message;
        bool sender_gone = false;
        bool receiver_gone = false;
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&&) = delete;
        Sender(const Sender&) = delete;
        ~Sender() {
            if (!shared_) return;
            std::lock_guard lock(shared_->mutex);
            shared_->sender_gone = true;
            shared_->changed.notify_all();
        }

        // False when the receiver stopped waiting or a message was already sent.
        bool send(Message message) {
            std::lock_guard lock(shared_->mutex);
            if (shared_->receiver_gone || shared_->message) return false;
            shared_->message = std::move(message);
            shared_->changed.notify_all();
            return true;
        }

    private:
        std::shared_ptr<Shared> shared_;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&&) = delete;
        Receiver(const Receiver&) = delete;
        ~Receiver() {
            if (!shared_) return;
            std::lock_guard lock(shared_->mutex);
            shared_->receiver_gone = true;
        }

        // The message, or nothing when none came within `limit` or the sender was dropped unsent.
        std::optional<Message> receive_for(std::chrono::milliseconds limit) {
            std::unique_lock lock(shared_->mutex);
            shared_->changed.wait_for(lock, limit, [this] { return shared_->message || shared_->sender_gone; });
            return std::move(shared_->message);
        }

    private:
        std::shared_ptr<Shared> shared_;
    };

    static std::pair<Sender, Receiver> open() {
        auto shared = std::make_shared<Shared>();
        return {Sender(shared), Receiver(shared)};
    }
};

}  // namespace plumoki
