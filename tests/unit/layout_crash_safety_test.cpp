// Killing a process in the middle of its layout saves never leaves a broken or partial file:
// after every kill the file holds exactly the saves up to some point, and never goes back.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <thread>

#include "layout/layout_json.hpp"
#include "support/file_text.hpp"
#include "support/scoped_temp_dir.hpp"

extern char** environ;

namespace plumoki {
namespace {

// The store after the helper's saves 1..n (see tests/helpers/layout_writer_helper.cpp).
WindowLayoutStore store_after(std::int32_t n) {
    WindowLayoutStore store{2, {}};
    for (std::int32_t k = 0; k < 5; ++k) {
        std::int32_t m = n - ((n % 5 - k + 5) % 5);  // the last save that went to "w<k>"
        if (m < 1) continue;
        store.windows["w" + std::to_string(k)] =
            WindowLayout{m, -m, 300 + static_cast<std::uint32_t>(m % 50), 200, m % 2 == 1, m % 3 == 0};
    }
    return store;
}

TEST(LayoutCrashSafety, KilledWriterLeavesACompleteOldOrNewStore) {
    testing::ScopedTempDir temp;
    const std::filesystem::path folder = temp.path() / "config";
    const std::filesystem::path file = folder / "window-layouts.json";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_us(0, 25000);

    std::int32_t previous = 0;
    int rounds_with_progress = 0;
    for (int round = 0; round < 60; ++round) {
        std::string helper = PLUMOKI_LAYOUT_WRITER_HELPER;
        std::string folder_arg = folder.string();
        char* argv[] = {helper.data(), folder_arg.data(), nullptr};
        int saved_pipe[2];
        ASSERT_EQ(::pipe(saved_pipe), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, saved_pipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, saved_pipe[0]);
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(saved_pipe[1]);
        // Waits for the helper's first save of this run however slow the machine is, then
        // kills it at a random moment among the saves that follow.
        char mark = 0;
        ssize_t got = ::read(saved_pipe[0], &mark, 1);
        ::close(saved_pipe[0]);
        ASSERT_EQ(got, 1) << "the helper never saved in round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the helper ended by itself in round " << round << " with status " << status;

        auto bytes = testing::read_file_bytes(file);
        if (!bytes) {
            ASSERT_EQ(previous, 0) << "the file vanished in round " << round;
            continue;
        }
        auto parsed = parse_window_layout_store(*bytes);
        ASSERT_TRUE(parsed) << "round " << round << ": " << parsed.error() << "\n" << *bytes;
        std::int32_t last = 0;
        for (const auto& [label, layout] : parsed->windows) last = std::max(last, layout.x);
        ASSERT_GE(last, previous) << "round " << round;
        ASSERT_EQ(*parsed, store_after(last)) << "round " << round << "\n" << *bytes;
        if (last > previous) ++rounds_with_progress;
        previous = last;
    }
    // Every run saved at least once before it was killed.
    EXPECT_EQ(rounds_with_progress, 60);
}

}  // namespace
}  // namespace plumoki
