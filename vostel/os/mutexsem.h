// MUTEXSEM: the library's general lock. Recursive (the owner may obtain it again and releases it
// as often), with timed waits; a named one is shared by every process that opens the same name
// and is given up when its owner process dies.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace halvo {
struct MutexCore;

// How a thread that owns windows waits without blocking its messages. The hook calls attempt(ms)
// (1: obtained, 0: not yet, -1: failed) as often as it likes while it dispatches the thread's
// messages, and returns 1 once obtained, 0 on timeout, -1 on failure. Without a hook (before the
// window system starts) the wait is a plain one. Returns the previous hook.
using WinWaitHook = int (*)(const std::function<int(int timeoutMs)>& attempt, int timeoutMs);
WinWaitHook SetWinWaitHook(WinWaitHook hook);
}  // namespace halvo

class MUTEXSEM {
public:
    explicit MUTEXSEM(int owned = 0, const char* name = nullptr);
    ~MUTEXSEM();
    MUTEXSEM(const MUTEXSEM&) = delete;
    MUTEXSEM& operator=(const MUTEXSEM&) = delete;

    // 1 if obtained within timeoutMs (-1: without limit), else 0.
    int Obtain(int timeoutMs);
    // As Obtain, but the calling thread's window messages keep being dispatched while it waits.
    int WinObtain(int timeoutMs);
    void Release();
    // on: every Obtain from the calling thread goes through WinObtain; off: none does.
    void SetAutoWinObtain(int on);

private:
    int Wait(int timeoutMs);  // the wait code: 0 obtained, 0x102 timed out, -1 failed

    unsigned hmux;  // the number that names this handle in log lines
    std::atomic<std::uintptr_t> AutoWinThread{0};
    std::shared_ptr<halvo::MutexCore> core_;
};
