// Test support for names that lead to no regular file: a FIFO or a device such as /dev/zero in
// place of a file. FifoWatchdog sets free, after a time limit, anything blocked in opening a FIFO,
// so that a test of code that would wait for ever fails instead of hanging; ReadMeter counts what
// is read through the system-call seam and stops a read that would never end.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/syscalls.h"

class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string fifo, std::chrono::milliseconds limit = std::chrono::seconds(1))
        : fifo_(std::move(fifo)),
          start_(std::chrono::steady_clock::now()),
          thread_([this, limit] { Watch(limit); }) {}
    ~FifoWatchdog() {
        stop_ = true;
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // Whether the limit passed before the watchdog was stopped (the code under test had blocked).
    bool Fired() const { return fired_; }
    std::chrono::steady_clock::duration Elapsed() const { return std::chrono::steady_clock::now() - start_; }

private:
    void Watch(std::chrono::milliseconds limit) {
        const auto deadline = start_ + limit;
        while (!stop_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (stop_) return;
        fired_ = true;
        // A reader kept open lets a blocked writer in (and what it writes fits the pipe); a writer
        // opened and closed lets a blocked reader in, to read the end of the file.
        const int reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
        while (!stop_) {
            const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (reader >= 0) ::close(reader);
    }

    std::string fifo_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// Counts the bytes read through the seam while it lives; past the limit every read fails with EIO.
class ReadMeter {
public:
    explicit ReadMeter(long long limit) : scope_(Table()) {
        Total() = 0;
        Limit() = limit;
    }
    long long Bytes() const { return Total(); }

private:
    static std::atomic<long long>& Total() {
        static std::atomic<long long> total{0};
        return total;
    }
    static std::atomic<long long>& Limit() {
        static std::atomic<long long> limit{0};
        return limit;
    }
    static platform::Syscalls Table() {
        platform::Syscalls t = platform::RealSyscalls();
        t.read = [](int fd, void* buf, std::size_t n) -> long {
            if (Total() > Limit()) {
                errno = EIO;
                return -1;
            }
            const long got = platform::RealSyscalls().read(fd, buf, n);
            if (got > 0) Total() += got;
            return got;
        };
        return t;
    }

    platform::ScopedSyscalls scope_;
};
