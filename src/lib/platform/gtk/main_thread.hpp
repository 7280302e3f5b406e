// Blocking questions to the main thread from other threads.
#pragma once

#include <future>

#include "platform/shell.hpp"

namespace plumoki {

template <class T>
Result<T> ask_main_thread(Shell& shell, std::function<Result<T>()> question) {
    auto answer = std::make_shared<std::promise<Result<T>>>();
    auto future = answer->get_future();
    Status posted = shell.post_to_main([answer, question = std::move(question)] { answer->set_value(question()); });
    if (!posted) return fail(posted.error());
    return future.get();
}

}  // namespace plumoki
