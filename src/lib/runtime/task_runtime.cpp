#include "runtime/task_runtime.hpp"

#include <chrono>

#include "runtime/task_pool.hpp"

namespace plumoki {

namespace {

// Idle workers go after ten seconds; past this many threads, tasks wait for a free worker.
constexpr std::chrono::seconds kIdleWorkerLifetime{10};
constexpr std::size_t kMaxTaskThreads = 512;

TaskPool& task_pool() {
    // Never destroyed: detached workers may still be running while the process exits.
    static TaskPool* pool = new TaskPool(kTaskThreadName, kIdleWorkerLifetime, kMaxTaskThreads);
    return *pool;
}

}  // namespace

Status spawn_task(std::function<void()> task) { return task_pool().submit(std::move(task)); }

bool run_to_end(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace plumoki
