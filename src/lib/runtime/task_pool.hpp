// A pool of named worker threads that grows while every worker is busy and shrinks when
// workers stay idle: tasks may block for long (a slow server, a window question), so none
// waits for another to end, and a steady stream of tasks reuses threads instead of
// creating one per task.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "util/result.hpp"

namespace plumoki {

class TaskPool {
public:
    TaskPool(std::string thread_name, std::chrono::milliseconds keep_alive, std::size_t max_threads);
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;
    // Workers hold on to the pool: one that is destroyed must have none left (see `threads`).
    ~TaskPool() = default;

    // Queues `task` and makes sure a worker will take it; fails only when no worker exists and
    // none can be started. A task that throws ends quietly; its worker goes on.
    Status submit(std::function<void()> task);

    // Workers alive now, busy or idle; and those of them waiting for a task.
    std::size_t threads() const;
    std::size_t idle_threads() const;

private:
    void work();

    const std::string thread_name_;
    const std::chrono::milliseconds keep_alive_;
    const std::size_t max_threads_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;  // workers waiting for a task
};

}  // namespace plumoki
