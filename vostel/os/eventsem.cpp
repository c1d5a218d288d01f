// EVENTSEM: a flag under a mutex with a condition variable for the waiters.
#include "vostel/os/eventsem.h"

#include <chrono>

#include "platform/handles.h"
#include "vostel/os/logit.h"

namespace {
constexpr int kWaitObject0 = 0;
constexpr int kWaitTimeout = 0x102;
}  // namespace

// hev only names the event in log lines and plays no part in waiting.
EVENTSEM::EVENTSEM(int signalled) : hev(platform::NewHandleValue()), signalled_(signalled != 0) {
    LOGIF(7, "EVENTSEM::EVENTSEM created %08x\n", hev);
}

EVENTSEM::~EVENTSEM() {
    LOGIF(12, "EVENTSEM::~EVENTSEM deleted %08x\n", hev);
}

void EVENTSEM::Post() {
    LOGIF(12, "EVENTSEM::Set %08x\n", hev);
    {
        std::lock_guard guard(lock_);
        signalled_ = true;
    }
    // Notifies after the lock is released, so woken waiters don't block on it at once. All waiters
    // are woken because the event stays set until Reset.
    changed_.notify_all();
}

void EVENTSEM::Reset() {
    LOGIF(12, "EVENTSEM::Reset %08x\n", hev);
    std::lock_guard guard(lock_);
    // No notify is needed, since waiters only wait for the flag to become set.
    signalled_ = false;
}

int EVENTSEM::Wait(int timeoutMs) {
    bool got;
    {
        std::unique_lock guard(lock_);
        auto isSet = [this] { return signalled_; };
        // Any negative timeout waits without limit. The predicate forms also cover a Post made
        // before the wait started, and spurious wakeups.
        if (timeoutMs < 0) {
            changed_.wait(guard, isSet);
            got = true;
        } else {
            // wait_for returns the predicate's value at the deadline, so a Post that lands just in
            // time still counts.
            got = changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), isSet);
        }
    }
    LOGIF(12, "EVENTSEM::Wait %08x rc=%d\n", hev, got ? kWaitObject0 : kWaitTimeout);
    return got ? 1 : 0;
}
