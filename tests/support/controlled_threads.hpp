// Thread starters whose threads a test can join, and a sleep that lasts until the test wakes
// it, so that timing-driven code runs step by step without real waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/result.hpp"

namespace plumoki::testing {

using ThreadStarter = std::function<Status(const std::string& name, std::function<void()> body)>;

// Starts joinable threads and records their names; joins them all when destroyed.
class JoinedThreads {
public:
    ~JoinedThreads();

    ThreadStarter starter();
    void join_all();
    std::vector<std::string> names() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::vector<std::string> names_;
};

// Every sleep blocks until wake_all(); after run_free() sleeps return at once.
class SteppedSleep {
public:
    std::function<void(std::chrono::milliseconds)> function();

    void sleep(std::chrono::milliseconds duration);
    // Waits (up to a generous limit against hangs) until `count` threads sleep; false if not.
    bool wait_for_sleepers(std::size_t count);
    // Wakes every thread asleep now.
    void wake_all();
    void run_free();
    std::vector<std::chrono::milliseconds> durations() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0;
    std::size_t asleep_ = 0;
    bool free_ = false;
    std::vector<std::chrono::milliseconds> durations_;
};

}  // namespace plumoki::testing
