// FASTMUTEX: a plain mutex plus owner and depth, so that the owner may enter again.
#include "vostel/os/fastmutex.h"

#include "vostel/os/assert.h"
#include "vostel/os/thread_token.h"

void FASTMUTEX::Obtain() {
    const std::uintptr_t self = halvo::ThreadToken();
    // Only this thread ever stores its own token, so a match means it holds the lock already.
    if (owner_.load(std::memory_order_relaxed) == self) {
        count_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    lock_.lock();
    owner_.store(self, std::memory_order_relaxed);
    count_.store(1, std::memory_order_release);
}

void FASTMUTEX::Release() {
    const bool owned = owner_.load(std::memory_order_relaxed) == halvo::ThreadToken();
    AssertMsg(owned, "owner==CurrentThread()", "fastmutex", __LINE__, nullptr, 0);
    if (!owned) return;
    if (count_.fetch_sub(1, std::memory_order_release) == 1) {
        owner_.store(0, std::memory_order_relaxed);
        lock_.unlock();
    }
}
