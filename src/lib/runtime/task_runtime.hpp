// Where the task commands run: on pooled worker threads, off the main thread,
// so a slow request or a window build that waits for the main thread never blocks the loop.
#pragma once

#include <functional>
#include <string>

#include "util/result.hpp"

namespace plumoki {

inline constexpr char kTaskThreadName[] = "plumoki-task";

// Runs `task` on a worker thread (a new one while every worker is busy); fails when no worker
// exists and none can be started.
Status spawn_task(std::function<void()> task);

// Runs `work`; gives false when it ended abnormally (threw) instead of running to its end.
bool run_to_end(const std::function<void()>& work);

}  // namespace plumoki
