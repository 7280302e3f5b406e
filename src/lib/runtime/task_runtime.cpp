#include "runtime/task_runtime.hpp"

#include "util/named_thread.hpp"

namespace plumoki {

Status spawn_task(std::function<void()> task) { return spawn_named_thread(kTaskThreadName, std::move(task)); }

bool run_to_end(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace plumoki
