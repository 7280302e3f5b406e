// Managed state that turns bursts of moves and resizes into one layout save per window: a
// change counter per label while that label's layout thread is pending.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "util/breakable_mutex.hpp"
#include "util/named_thread.hpp"
#include "util/result.hpp"

namespace plumoki {

struct WindowLayoutDebouncer {
    using Sleep = std::function<void(std::chrono::milliseconds)>;
    using StartThread = std::function<Status(const std::string& name, std::function<void()> body)>;

    // Guards `counters`. Taken before WindowLayoutIo, never while waiting for the main thread.
    BreakableMutex mutex;
    // Label -> moves and resizes seen; an entry exists while a save for that label is pending.
    std::map<std::string, std::uint64_t> counters;

    // How long a window must stay still before it is saved, and how the layout threads wait
    // and start; tests replace them.
    std::chrono::milliseconds period{350};
    Sleep sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
    StartThread start_thread = spawn_named_thread;
};

}  // namespace plumoki
