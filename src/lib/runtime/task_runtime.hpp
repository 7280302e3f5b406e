// Where the task commands run: each task on a worker thread of its own, off the main thread,
// so a slow request or a window build that waits for the main thread never blocks the loop.
#pragma once

#include <functional>
#include <string>

#include "util/result.hpp"

namespace plumoki {

inline constexpr char kTaskThreadName[] = "plumoki-task";

// Runs `task` on a new worker thread; fails when no thread can be started.
Status spawn_task(std::function<void()> task);

// Runs `work`; gives false when it ended abnormally (threw) instead of running to its end.
bool run_to_end(const std::function<void()>& work);

}  // namespace plumoki
