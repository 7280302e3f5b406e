// Detached or joinable threads with a name (seen in /proc/PID/task/*/comm) and a chosen stack.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "util/result.hpp"

namespace plumoki {

// Starts a detached thread; the error text says why it could not start.
Status spawn_named_thread(const std::string& name, std::function<void()> body);

// Runs `body` on a new thread with the given stack size and waits for it.
// Fails if the thread cannot start; `body_failed` is set when `body` threw.
Status run_on_thread_with_stack(const std::string& name, std::size_t stack_bytes, std::function<void()> body,
                                bool& body_failed);

}  // namespace plumoki
