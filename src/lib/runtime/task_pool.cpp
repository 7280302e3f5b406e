#include "runtime/task_pool.hpp"

#include "runtime/task_runtime.hpp"
#include "util/named_thread.hpp"

namespace plumoki {

TaskPool::TaskPool(std::string thread_name, std::chrono::milliseconds keep_alive, std::size_t max_threads)
    : thread_name_(std::move(thread_name)), keep_alive_(keep_alive), max_threads_(max_threads) {}

Status TaskPool::submit(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(task));
    // Every waiting worker takes one queued task when woken; start another only when they are
    // fewer than the tasks waiting.
    if (idle_ >= queue_.size() || threads_ >= max_threads_) {
        wake_.notify_one();
        return {};
    }
    ++threads_;
    lock.unlock();
    Status started = spawn_named_thread(thread_name_, [this] { work(); });
    if (started) return {};

    lock.lock();
    --threads_;
    if (threads_ > 0) return {};  // a worker that ends its task takes this one
    queue_.pop_back();
    return started;
}

std::size_t TaskPool::threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

std::size_t TaskPool::idle_threads() const {
    std::lock_guard lock(mutex_);
    return idle_;
}

void TaskPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            ++idle_;
            bool woken = wake_.wait_for(lock, keep_alive_, [this] { return !queue_.empty(); });
            --idle_;
            if (!woken) {
                --threads_;
                return;
            }
        }
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        (void)run_to_end(task);
        task = nullptr;  // whatever the task holds goes before the worker waits again
        lock.lock();
    }
}

}  // namespace plumoki
