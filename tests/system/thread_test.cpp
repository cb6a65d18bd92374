#include "system/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

std::uintptr_t stackHere() {
    int local = 0;
    return reinterpret_cast<std::uintptr_t>(&local);
}

TEST(Thread, RunsItsBodyAndIsJoinedOnce) {
    std::atomic<int> runs{0};
    qev::Thread thread([&] { ++runs; });
    EXPECT_TRUE(thread.joinable());
    EXPECT_FALSE(thread.runsHere());
    thread.join();
    EXPECT_FALSE(thread.joinable());
    thread.join();
    EXPECT_EQ(runs.load(), 1);

    // Moved, the thread is joined by its new owner.
    std::vector<qev::Thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { ++runs; });
    qev::Thread moved = std::move(threads[0]);
    EXPECT_FALSE(threads[0].joinable());
    threads.clear();
    moved.join();
    EXPECT_EQ(runs.load(), 5);
}

TEST(Thread, KnowsItselfAndUsesAStackOfTheGivenSize) {
    bool here = false;
    std::uintptr_t at = 0;
    qev::Thread thread;
    std::atomic<bool> go{false};
    thread = qev::Thread([&] {
        while (!go.load()) {
        }
        here = thread.runsHere();
        at = stackHere();
    });
    go = true;
    thread.join();
    EXPECT_TRUE(here);

    // The next thread gets the stack of the one joined: its locals lie in the
    // same stack.
    std::uintptr_t again = 0;
    qev::Thread next([&] { again = stackHere(); });
    next.join();
    const std::uintptr_t apart = at > again ? at - again : again - at;
    EXPECT_LT(apart, qev::kThreadStackBytes);
}

}  // namespace
