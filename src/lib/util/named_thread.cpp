/*
 * Starts threads through pthreads so a name and a stack size can be set. Each thread gets a
 * ThreadStart with its name and body; thread_main names the thread, runs the body and records
 * whether it threw. A detached thread owns a heap ThreadStart that detached_main frees. A joinable
 * thread's ThreadStart lives on the caller's stack until the join.
 */
#include "util/named_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace plumoki {
namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> body;
    bool failed = false;
};

void* thread_main(void* raw) {
    auto* start = static_cast<ThreadStart*>(raw);
    // Linux limits thread names to 15 bytes; longer names are cut rather than refused.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    // No exception leaves the thread, where it would end the process through std::terminate.
    try {
        start->body();
    } catch (...) {
        start->failed = true;
    }
    return nullptr;
}

void* detached_main(void* raw) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    thread_main(start.get());
    return nullptr;
}

Status start_thread(pthread_t& thread, ThreadStart* start, std::size_t stack_bytes, bool detached) {
    pthread_attr_t attributes;
    if (int rc = pthread_attr_init(&attributes); rc != 0) return fail(std::strerror(rc));
    int rc = 0;
    if (stack_bytes != 0) rc = pthread_attr_setstacksize(&attributes, stack_bytes);
    if (rc == 0 && detached) rc = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (rc == 0) rc = pthread_create(&thread, &attributes, detached ? detached_main : thread_main, start);
    pthread_attr_destroy(&attributes);
    if (rc != 0) return fail(std::strerror(rc));
    return {};
}

}  // namespace

Status spawn_named_thread(const std::string& name, std::function<void()> body) {
    auto* start = new ThreadStart{name, std::move(body)};
    pthread_t thread;
    Status started = start_thread(thread, start, 0, true);
    // Only when the thread never started; otherwise detached_main owns and frees it.
    if (!started) delete start;
    return started;
}

Status run_on_thread_with_stack(const std::string& name, std::size_t stack_bytes, std::function<void()> body,
                                bool& body_failed) {
    ThreadStart start{name, std::move(body)};
    pthread_t thread;
    if (Status started = start_thread(thread, &start, stack_bytes, false); !started) return started;
    pthread_join(thread, nullptr);
    // Read only after the join, which orders the thread's write before this read.
    body_failed = start.failed;
    return {};
}

}  // namespace plumoki
