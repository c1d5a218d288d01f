/*
 * Tests an event semaphore that, once posted, stays signalled until Reset. Wait(ms) returns 1 when
 * the event is signalled and 0 when the time runs out, and a wait of -1 has no limit.
 */
#include "vostel/os/eventsem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(EventSem, StaysSignalledUntilReset) {
    EVENTSEM event;
    EXPECT_EQ(event.Wait(0), 0);
    event.Post();
    EXPECT_EQ(event.Wait(0), 1);
    EXPECT_EQ(event.Wait(0), 1);
    event.Reset();
    EXPECT_EQ(event.Wait(0), 0);

    EVENTSEM initiallySet(1);
    EXPECT_EQ(initiallySet.Wait(0), 1);
}

TEST(EventSem, TimedWaitRunsOutWhenNobodyPosts) {
    EVENTSEM event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event.Wait(40), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
}

TEST(EventSem, PostReleasesEveryWaiter) {
    EVENTSEM event;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        // Thread 0 waits without a limit. Because the event stays set, a waiter that only starts
        // after Post still returns 1 at once.
        waiters.emplace_back([&, i] { woken += event.Wait(i == 0 ? -1 : 10000); });
    }
    event.Post();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(woken, 3);
}
