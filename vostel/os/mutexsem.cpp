// MUTEXSEM: owner and depth under a mutex, waiters on a condition variable. Handles of the same
// name in one process share one core, as handles of one named kernel object do; the core holds
// the lock file that stands for the name between processes.
#include "vostel/os/mutexsem.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "platform/handles.h"
#include "platform/lockfile.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/os/thread_token.h"

namespace {
constexpr int kWaitObject0 = 0;
constexpr int kWaitTimeout = 0x102;
constexpr int kWaitFailed = -1;

std::atomic<halvo::WinWaitHook> winWaitHook{nullptr};
}  // namespace

namespace halvo {

struct MutexCore {
    // Owner and depth under a plain mutex, waiters on a condition variable. The owner field is
    // set while the owner still waits for the lock file of a named mutex, which keeps the other
    // threads of this process queued here meanwhile.
    std::mutex lock;
    std::condition_variable freed;
    std::uintptr_t owner = 0;
    int count = 0;
    int waiters = 0;
    std::unique_ptr<platform::LockFile> file;  // named mutexes only

    int Acquire(int timeoutMs) {
        using Clock = std::chrono::steady_clock;
        const std::uintptr_t self = ThreadToken();
        std::unique_lock guard(lock);
        if (owner == self) {
            ++count;
            return kWaitObject0;
        }
        // The clock is read only when a wait has a limit; most waits have none or are tries.
        const auto deadline =
            timeoutMs > 0 ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point();
        if (owner != 0) {
            if (timeoutMs == 0) return kWaitTimeout;
            ++waiters;
            auto isFree = [this] { return owner == 0; };
            bool got = true;
            if (timeoutMs < 0) {
                freed.wait(guard, isFree);
            } else {
                got = freed.wait_until(guard, deadline, isFree);
            }
            --waiters;
            if (!got) return kWaitTimeout;
        }
        owner = self;
        if (file) {
            guard.unlock();
            int remaining = timeoutMs;
            if (timeoutMs > 0) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                remaining = left > 0 ? static_cast<int>(left) : 0;
            }
            const int got = file->Lock(remaining);
            guard.lock();
            if (got != 1) {
                Free(guard);
                return got == 0 ? kWaitTimeout : kWaitFailed;
            }
        }
        count = 1;
        return kWaitObject0;
    }

    bool Release() {
        std::unique_lock guard(lock);
        if (owner != ThreadToken() || count == 0) return false;
        if (--count > 0) return true;
        const bool ok = !file || file->Unlock();
        Free(guard);
        return ok;
    }

    void Free(std::unique_lock<std::mutex>& guard) {
        owner = 0;
        const bool wake = waiters > 0;
        guard.unlock();
        if (wake) freed.notify_all();
    }
};

namespace {

// Named cores of this process; a name lives as long as one of its handles.
std::shared_ptr<MutexCore> OpenNamed(const std::string& name, bool* created) {
    static auto* mutex = new std::mutex;
    static auto* named = new std::map<std::string, std::weak_ptr<MutexCore>>;
    std::lock_guard guard(*mutex);
    if (auto core = (*named)[name].lock()) {
        *created = false;
        return core;
    }
    *created = true;
    auto core = std::make_shared<MutexCore>();
    core->file = std::make_unique<platform::LockFile>(name);
    if (!core->file->IsOpen()) {
        named->erase(name);
        return nullptr;
    }
    (*named)[name] = core;
    // Drop entries whose handles are all gone, so the table doesn't grow with one-off names.
    std::erase_if(*named, [](const auto& entry) { return entry.second.expired(); });
    return core;
}

}  // namespace

WinWaitHook SetWinWaitHook(WinWaitHook hook) {
    return winWaitHook.exchange(hook);
}

}  // namespace halvo

MUTEXSEM::MUTEXSEM(int owned, const char* name) : hmux(platform::NewHandleValue()) {
    if (name) {
        bool created = false;
        core_ = halvo::OpenNamed(name, &created);
        // As with the system's named mutexes, only the creator can ask for initial ownership;
        // between processes that means taking the lock if nobody else holds it.
        if (core_ && owned && created) core_->Acquire(0);
    } else {
        core_ = std::make_shared<halvo::MutexCore>();
        if (owned) core_->Acquire(0);
    }
    LOGIF(11, "MUTEXSEM::MUTEXSEM created %08x, name= %s\n", hmux, name ? name : "(null)");
    AssertMsg(core_ != nullptr, "this->hmux", "mutexsem", __LINE__, name, 0);
}

MUTEXSEM::~MUTEXSEM() {
    LOGIF(11, "MUTEXSEM::MUTEXSEM delete %08x\n", hmux);
}

int MUTEXSEM::Wait(int timeoutMs) {
    return core_ ? core_->Acquire(timeoutMs) : kWaitFailed;
}

int MUTEXSEM::Obtain(int timeoutMs) {
    if (AutoWinThread.load(std::memory_order_relaxed) == halvo::ThreadToken()) return WinObtain(timeoutMs);
    const int rc = Wait(timeoutMs);
    LOGIF(11, "MUTEXSEM::Obtain %08x rc= %d\n", hmux, rc);
    AssertMsg(rc != kWaitFailed, "rc!=WAIT_FAILED", "mutexsem", __LINE__, nullptr, 0);
    return rc == kWaitObject0 ? 1 : 0;
}

int MUTEXSEM::WinObtain(int timeoutMs) {
    auto attempt = [this](int ms) {
        const int rc = Wait(ms);
        return rc == kWaitObject0 ? 1 : rc == kWaitTimeout ? 0 : -1;
    };
    const halvo::WinWaitHook hook = winWaitHook.load();
    const int rc = hook ? hook(attempt, timeoutMs) : attempt(timeoutMs);
    LOGIF(11, "MUTEXSEM::WinObtain %08x rc= %d\n", hmux, rc);
    return rc == 1 ? 1 : 0;
}

void MUTEXSEM::Release() {
    const bool ok = core_ && core_->Release();
    LOGIF(11, "MUTEXSEM::Release %08x rc= %d\n", hmux, ok ? 1 : 0);
    AssertMsg(ok, "ok", "mutexsem", __LINE__, nullptr, 0);
}

void MUTEXSEM::SetAutoWinObtain(int on) {
    AutoWinThread.store(on ? halvo::ThreadToken() : 0, std::memory_order_relaxed);
}
