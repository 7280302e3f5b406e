/*
 * These tests exercise TaskPool through submit, threads() and idle_threads(). The pool adds a
 * worker when no idle one can take a task, up to its limit, and queues tasks beyond that limit. A
 * worker serves task after task, even after one throws, and the pool's count drops to zero once
 * the work stops. Gate holds tasks so that counts can be read while they run. eventually polls
 * because workers come and go on their own threads. TearDown waits for every worker to leave
 * before the gate and the pool are destroyed.
 */
#include "runtime/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace plumoki {
namespace {

using namespace std::chrono_literals;

// Waits (polling) until `done` holds; false if it never does within a generous bound.
template <class Predicate>
bool eventually(Predicate done) {
    // Polls every millisecond for up to ten seconds, then checks one last time after the deadline.
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

// A gate that tasks wait at until the test opens it, counting who arrived.
class Gate {
public:
    // Counts the arrival and wakes any wait_for_arrivals caller, then blocks until open() is
    // called.
    void arrive_and_wait() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Returns false if fewer than `count` tasks have arrived after ten seconds.
    bool wait_for_arrivals(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return arrived_ >= count; });
    }
    int arrived() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

class TaskPoolTest : public ::testing::Test {
protected:
    // Workers refer to the pool and the gate: both may only go once the workers have.
    void TearDown() override {
        EXPECT_TRUE(eventually([&] { return pool.threads() == 0; }));
    }

    Gate gate;
    // The arguments are the worker threads' name, 50 ms, and a limit of eight workers, which the
    // first test fills exactly.
    TaskPool pool{"plumoki-task", 50ms, 8};
};

TEST_F(TaskPoolTest, TasksThatWaitForEachOtherAllRunAtOnce) {
    // The gate holds every task until the test opens it. Eight arrivals therefore prove that eight
    // workers ran at once.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(pool.submit([&] { gate.arrive_and_wait(); }));
    EXPECT_TRUE(gate.wait_for_arrivals(8)) << "only " << gate.arrived() << " of 8 tasks started";
    EXPECT_EQ(pool.threads(), 8u);
    gate.open();
}

TEST_F(TaskPoolTest, AStreamOfTasksReusesTheIdleWorker) {
    std::set<std::thread::id> workers;
    std::mutex mutex;
    for (int i = 0; i < 20; ++i) {
        // The flag is created fresh each round. The round waits for the task to finish before the
        // flag goes out of scope.
        std::atomic<bool> ran{false};
        ASSERT_TRUE(pool.submit([&] {
            std::lock_guard lock(mutex);
            workers.insert(std::this_thread::get_id());
            ran = true;
        }));
        // The next task is submitted only once the worker has gone idle, so that idle worker is
        // the one reused.
        ASSERT_TRUE(eventually([&] { return ran && pool.idle_threads() == 1; }));
    }
    EXPECT_EQ(workers.size(), 1u);
    EXPECT_EQ(pool.threads(), 1u);
}

TEST_F(TaskPoolTest, IdleWorkersLeaveAndTheNextTaskStartsAnew) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.submit([&] { gate.arrive_and_wait(); }));
    ASSERT_TRUE(gate.wait_for_arrivals(3));
    gate.open();
    // After the tasks end, every worker leaves on its own. The next submit must then start a
    // worker from nothing.
    EXPECT_TRUE(eventually([&] { return pool.threads() == 0; }));

    std::atomic<bool> ran{false};
    ASSERT_TRUE(pool.submit([&] { ran = true; }));
    EXPECT_TRUE(eventually([&] { return ran.load(); }));
}

TEST_F(TaskPoolTest, AThrowingTaskLeavesItsWorkerServing) {
    ASSERT_TRUE(pool.submit([] { throw std::runtime_error("task failed"); }));
    // The throwing task's worker comes back as idle instead of dying, and it then runs the next
    // task.
    ASSERT_TRUE(eventually([&] { return pool.idle_threads() == 1; }));
    std::atomic<bool> ran{false};
    ASSERT_TRUE(pool.submit([&] { ran = true; }));
    EXPECT_TRUE(eventually([&] { return ran.load(); }));
    EXPECT_EQ(pool.threads(), 1u);
}

TEST(TaskPoolLimit, PastTheLimitTasksWaitForAFreeWorker) {
    Gate gate;
    std::atomic<bool> third{false};
    // With a limit of two and both workers held at the gate, the third task can only run after the
    // gate opens.
    TaskPool pool{"plumoki-task", 50ms, 2};
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(pool.submit([&] { gate.arrive_and_wait(); }));
    ASSERT_TRUE(pool.submit([&] { third = true; }));
    ASSERT_TRUE(gate.wait_for_arrivals(2));
    EXPECT_EQ(pool.threads(), 2u);
    EXPECT_FALSE(third.load());
    gate.open();
    EXPECT_TRUE(eventually([&] { return third.load(); }));
    EXPECT_TRUE(eventually([&] { return pool.threads() == 0; }));
}

}  // namespace
}  // namespace plumoki
