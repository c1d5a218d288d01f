// FASTMUTEX: the cheap in-process lock, recursive within a thread. It needs no set-up and no
// tear-down, so it may be defined as a static and used during static initialisation and
// destruction (the block cache of BINARY relies on that).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

class FASTMUTEX {
public:
    constexpr FASTMUTEX() noexcept = default;
    ~FASTMUTEX() = default;
    FASTMUTEX(const FASTMUTEX&) = delete;
    FASTMUTEX& operator=(const FASTMUTEX&) = delete;

    void Obtain();
    // Releases one level of the calling thread's ownership; a thread that doesn't own the lock
    // gets an assertion report and changes nothing.
    void Release();
    // How many times the owner holds the lock; 0 when it is free.
    int Test() const { return count_.load(std::memory_order_acquire); }

private:
    std::mutex lock_;
    std::atomic<std::uintptr_t> owner_{0};
    std::atomic<int> count_{0};
};
