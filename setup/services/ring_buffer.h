// RINGBUFFER: the byte queue between a device's reader thread and its reader. Positions count
// bytes since the queue was last empty (64-bit, so they never overflow); the "data available"
// event wakes a waiting reader.
#pragma once

#include <atomic>
#include <vector>

#include "vostel/os/eventsem.h"
#include "vostel/os/mutexsem.h"

class RINGBUFFER {
public:
    explicit RINGBUFFER(int size);
    RINGBUFFER(const RINGBUFFER&) = delete;
    RINGBUFFER& operator=(const RINGBUFFER&) = delete;

    // Appends the bytes, waiting for the reader to make room; data larger than the ring goes in
    // pieces as the reader makes room. Gives up when *abandon becomes true (the device is going
    // away). Returns the number of bytes appended.
    int Write(const char* data, int length, const std::atomic<bool>* abandon = nullptr);

    // Takes what is there up to wanted bytes, stopping after a byte of stopChars (null: none).
    // Waits up to waitMs for the first byte (no wait at 0 or below). *stopped tells whether a stop
    // character ended the read. Returns the count.
    int Read(char* buffer, int wanted, int waitMs, const char* stopChars, bool* stopped);

    int Available();
    // Wakes a reader that waits for data, so that it can see that no more will come.
    void WakeReaders() { DataAvailable.Post(); }
    int Size() const { return static_cast<int>(Data.size()); }
    void Clear();

private:
    std::vector<char> Data;
    long long WritePos = 0;
    long long ReadPos = 0;
    MUTEXSEM Lock;
    EVENTSEM DataAvailable;
    EVENTSEM RoomAvailable;
};
