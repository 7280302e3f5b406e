// A mutex that remembers when one of its holders left it through an exception; from then on
// every later holder is told that the lock is broken (it is never repaired).
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>

namespace plumoki {

class BreakableMutex {
public:
    // Holds the mutex for one scope. Leaving that scope by an exception breaks the mutex.
    class Guard {
    public:
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard(Guard&& other) noexcept : owner_(other.owner_), exceptions_at_entry_(other.exceptions_at_entry_) {
            other.owner_ = nullptr;
        }
        Guard& operator=(Guard&&) = delete;

        ~Guard() {
            if (owner_ == nullptr) return;
            if (std::uncaught_exceptions() > exceptions_at_entry_) owner_->broken_.store(true);
            owner_->mutex_.unlock();
        }

        // True when an earlier holder broke the mutex; the caller should leave without work.
        bool broken() const { return owner_->broken_.load(); }

    private:
        friend class BreakableMutex;
        explicit Guard(BreakableMutex& owner) : owner_(&owner), exceptions_at_entry_(std::uncaught_exceptions()) {}

        BreakableMutex* owner_;
        int exceptions_at_entry_;
    };

    BreakableMutex() = default;
    BreakableMutex(const BreakableMutex&) = delete;
    BreakableMutex& operator=(const BreakableMutex&) = delete;

    // Waits for the mutex. The guard is given even when the mutex is broken.
    Guard lock() {
        mutex_.lock();
        return Guard(*this);
    }

    std::optional<Guard> try_lock() {
        if (!mutex_.try_lock()) return std::nullopt;
        return Guard(*this);
    }

    bool broken() const { return broken_.load(); }

private:
    std::mutex mutex_;
    std::atomic<bool> broken_{false};
};

}  // namespace plumoki
