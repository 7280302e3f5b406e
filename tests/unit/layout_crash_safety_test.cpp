// The layout file across processes. Killing a process in the middle of its layout saves never
// leaves a broken or partial file: after every kill the file holds exactly the saves up to some
// point, and never goes back. Two processes saving at once never break or lose each other's saves.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// Starts the writer helper with `args`; its standard output goes to `stdout_fd` when given.
pid_t spawn_writer(std::vector<std::string> args, int stdout_fd = -1, int close_fd = -1) {
    args.insert(args.begin(), PLUMOKI_LAYOUT_WRITER_HELPER);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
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
        int saved_pipe[2];
        ASSERT_EQ(::pipe(saved_pipe), 0);
        pid_t pid = spawn_writer({folder.string()}, saved_pipe[1], saved_pipe[0]);
        ASSERT_GT(pid, 0);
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

// A second start runs beside the first and writes the same file; while both save all the time,
// every read finds a whole store that keeps both windows' latest saves.
TEST(LayoutCrashSafety, TwoProcessesSavingAtOnceKeepTheFileWholeAndBothEntries) {
    testing::ScopedTempDir temp;
    const std::filesystem::path folder = temp.path() / "config";
    const std::filesystem::path file = folder / "window-layouts.json";
    constexpr int kSaves = 400;
    const std::vector<std::string> labels = {"main", "sticky-note"};

    std::vector<pid_t> writers;
    for (const auto& label : labels) {
        pid_t pid = spawn_writer({folder.string(), label, std::to_string(kSaves)});
        ASSERT_GT(pid, 0);
        writers.push_back(pid);
    }

    std::map<std::string, std::int32_t> seen;  // the latest save of each label read so far
    int reads = 0;
    auto check_file = [&] {
        auto bytes = testing::read_file_bytes(file);
        if (!bytes) {
            // Only before the first save; after it the store is replaced by renames alone.
            ASSERT_TRUE(seen.empty()) << "the file vanished after read " << reads;
            return;
        }
        auto parsed = parse_window_layout_store(*bytes);
        ASSERT_TRUE(parsed) << "read " << reads << ": " << parsed.error() << "\n" << *bytes;
        for (const auto& [label, before] : seen) {
            auto entry = parsed->windows.find(label);
            ASSERT_NE(entry, parsed->windows.end()) << label << " was lost at read " << reads << "\n" << *bytes;
            ASSERT_GE(entry->second.x, before) << label << " went back at read " << reads;
        }
        for (const auto& [label, layout] : parsed->windows) seen[label] = layout.x;
        ++reads;
    };

    std::map<pid_t, int> ended;  // pid -> wait status
    while (ended.size() < writers.size() && !::testing::Test::HasFatalFailure()) {
        check_file();
        for (pid_t pid : writers) {
            int status = 0;
            if (!ended.count(pid) && ::waitpid(pid, &status, WNOHANG) == pid) ended[pid] = status;
        }
    }
    for (pid_t pid : writers) {
        int status = 0;
        if (!ended.count(pid) && ::waitpid(pid, &status, 0) == pid) ended[pid] = status;
        EXPECT_TRUE(WIFEXITED(ended[pid]) && WEXITSTATUS(ended[pid]) == 0) << "a writer failed: " << ended[pid];
    }
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    auto final_store = parse_window_layout_store(testing::read_file_bytes(file).value_or(""));
    ASSERT_TRUE(final_store);
    for (const auto& label : labels) {
        ASSERT_TRUE(final_store->windows.count(label)) << label;
        EXPECT_EQ(final_store->windows.at(label).x, kSaves) << label;
    }
    EXPECT_GT(reads, 10);
}

}  // namespace
}  // namespace plumoki
