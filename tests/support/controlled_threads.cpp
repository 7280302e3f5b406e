/*
 * JoinedThreads hands out a starter that launches real threads and records their names, and it
 * joins every thread before it is destroyed. SteppedSleep stands in for a sleep function: each
 * call records its duration and blocks until the test calls wake_all or run_free. The test uses
 * wait_for_sleepers to know when threads have reached their sleeps.
 */
#include "support/controlled_threads.hpp"

namespace plumoki::testing {

JoinedThreads::~JoinedThreads() { join_all(); }

ThreadStarter JoinedThreads::starter() {
    return [this](const std::string& name, std::function<void()> body) -> Status {
        std::lock_guard lock(mutex_);
        names_.push_back(name);
        // The thread starts while the lock is held. The name is only recorded, and the starter
        // always returns an empty Status.
        threads_.emplace_back(std::move(body));
        return {};
    };
}

void JoinedThreads::join_all() {
    // Threads may start more threads while we join.
    for (;;) {
        std::vector<std::thread> running;
        {
            std::lock_guard lock(mutex_);
            // Swapping the list out lets threads started during the joins land in threads_. The
            // loop repeats until one pass finds no threads.
            running.swap(threads_);
        }
        if (running.empty()) return;
        for (std::thread& thread : running) thread.join();
    }
}

std::vector<std::string> JoinedThreads::names() const {
    std::lock_guard lock(mutex_);
    return names_;
}

std::function<void(std::chrono::milliseconds)> SteppedSleep::function() {
    return [this](std::chrono::milliseconds duration) { sleep(duration); };
}

void SteppedSleep::sleep(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    durations_.push_back(duration);
    if (free_) return;
    // The generation taken here means only a wake_all that comes after this sleep releases it. A
    // wake_all made earlier does not let a later sleep through.
    const std::uint64_t generation = generation_;
    ++asleep_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return generation_ != generation || free_; });
}

bool SteppedSleep::wait_for_sleepers(std::size_t count) {
    std::unique_lock lock(mutex_);
    // asleep_ counts only sleeps since the last wake_all or run_free, because both reset it to
    // zero.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return asleep_ >= count; });
}

void SteppedSleep::wake_all() {
    std::lock_guard lock(mutex_);
    ++generation_;
    asleep_ = 0;  // everyone asleep now is woken; later sleeps count anew
    changed_.notify_all();
}

void SteppedSleep::run_free() {
    std::lock_guard lock(mutex_);
    free_ = true;
    asleep_ = 0;
    changed_.notify_all();
}

std::vector<std::chrono::milliseconds> SteppedSleep::durations() const {
    std::lock_guard lock(mutex_);
    return durations_;
}

}  // namespace plumoki::testing
