// EVENTSEM: a manual-reset event. Post() lets every waiter through until Reset(); threads wait
// for it with a timeout.
#pragma once

#include <condition_variable>
#include <mutex>

class EVENTSEM {
public:
    explicit EVENTSEM(int signalled = 0);
    ~EVENTSEM();
    EVENTSEM(const EVENTSEM&) = delete;
    EVENTSEM& operator=(const EVENTSEM&) = delete;

    void Post();
    void Reset();
    // Waits up to timeoutMs (-1: without limit); 1 if the event is signalled, 0 on timeout.
    int Wait(int timeoutMs);

private:
    unsigned hev;  // the number that names the event in log lines
    std::mutex lock_;
    std::condition_variable changed_;
    bool signalled_;
};
