/*
 * Tests a recursive mutex. Test() reports the owner's hold count to any thread, other threads
 * block in Obtain until the last Release, and a Release by a thread that does not own it is
 * reported and ignored.
 */
#include "vostel/os/fastmutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>
#include <vector>

#include "vostel/os/assert.h"

// The block cache defines its lock as a static that must work before and after main.
static_assert(std::is_trivially_destructible_v<FASTMUTEX>);
// The release-reporting test uses this lock, so a constinit, trivially destructible instance is
// used as well as locals.
constinit FASTMUTEX staticLock;

TEST(FastMutex, TestCountsNestedHoldsAndOtherThreadsWaitForTheLast) {
    FASTMUTEX lock;
    EXPECT_EQ(lock.Test(), 0);
    lock.Obtain();
    lock.Obtain();
    EXPECT_EQ(lock.Test(), 2);

    int seen = -1;
    // A second thread still reads 2, so the count belongs to the lock and not to the calling
    // thread.
    std::thread([&] { seen = lock.Test(); }).join();
    EXPECT_EQ(seen, 2);
    bool entered = false;
    std::thread other([&] {
        lock.Obtain();
        entered = true;
        lock.Release();
    });
    // One Release leaves a hold of 1, so the other thread must still be blocked in Obtain.
    lock.Release();
    EXPECT_EQ(lock.Test(), 1);
    EXPECT_FALSE(entered);  // written under the lock only, so reading it here is race-free
    lock.Release();
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(lock.Test(), 0);
}

TEST(FastMutex, ReleaseByAThreadThatDoesNotOwnItIsReportedAndIgnored) {
    halvo::AssertCounter reports;
    staticLock.Obtain();
    // The foreign Release gives one report and leaves the owner's hold of 1 untouched.
    std::thread([&] { staticLock.Release(); }).join();
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(staticLock.Test(), 1);
    staticLock.Release();
    staticLock.Release();  // now free: owned by nobody
    EXPECT_EQ(reports.Count(), 2);
    EXPECT_EQ(staticLock.Test(), 0);
}

TEST(FastMutex, KeepsThreadsOutOfEachOthersWay) {
    FASTMUTEX lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                lock.Obtain();
                lock.Obtain();
                ++counter;
                lock.Release();
                lock.Release();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(lock.Test(), 0);
}
