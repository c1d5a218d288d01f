// BASEIO: a byte-stream device with a reader thread of its own (the daemon) that pulls received
// bytes into a ring buffer, from which Read takes them with a time-out. Derived devices supply
// the device operations (DevRead, DevWrite, MakeCall, ...).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "setup/services/ring_buffer.h"
#include "vostel/core/string.h"
#include "vostel/os/eventsem.h"
#include "vostel/stores/hash.h"

using BASEIONOTIFY = void (*)(void* data, int event);
using BASEIOFEED = void (*)(void* data, const char* bytes, int length);

class BASEIO {
public:
    static constexpr std::uint32_t kMagic = 0x22CC8833;
    static constexpr int kRingSize = 1048576;
    static constexpr int kBlock = 8192;

    // With startNow 0 the daemon waits until the derived constructor calls Constructed().
    BASEIO(const char* ourId, const char* callType, const char* parm, int startNow);
    virtual ~BASEIO();
    BASEIO(const BASEIO&) = delete;
    BASEIO& operator=(const BASEIO&) = delete;

    virtual int DevRead(char* buffer, int* length);
    virtual int DevWrite(const char* data, int length) = 0;
    virtual int DevGetNumAvail();
    virtual int IsReady() = 0;
    virtual int MakeCall(const char* destination) = 0;
    virtual int AcceptCall() = 0;
    virtual int DropCall() = 0;
    // Kept for the device's owner; this layer never calls it.
    virtual int SetNotify(BASEIONOTIFY function, void* data);
    virtual int SetFeed(BASEIOFEED function, void* data);
    virtual int SetCallType(const char* text);
    virtual int SetOurId(const char* text);
    virtual STRING GetInfo(const char* key);
    virtual int SetInfo(const char* key, const char* value);

    // length -1: the text's length.
    int Write(const char* data, int length);
    // Reads until the buffer (*length bytes) is full, the time-out passed, a stop character was
    // read or no more bytes can come. Non-zero when a byte was read; *length gets the count.
    int Read(char* buffer, int* length, int timeoutMs, const char* stopChars);
    // Hands bytes back to be read first.
    void PushBack(const char* data, int length);

    // Set by the line reader when a "334" reply asked for a secret; the next command is masked.
    bool SecretExpected = false;

protected:
    void Constructed() { ConstructedEvent.Post(); }
    // Stops the daemon and waits for it; a derived device calls it before its own parts go.
    void KillDaemon();
    // Received bytes to the feed function or the ring buffer.
    void Feed(const char* data, int length);
    // Wakes a daemon that idles while the device is offline.
    void WakeDaemon() { WakeEvent.Post(); }
    // Holds the daemon between two reads, with everything it received already fed, and lets it
    // go on again. For a change of the stream under the daemon (TLS begins).
    void PauseDaemon();
    void ResumeDaemon();
    // Whether bytes can still arrive; Read stops waiting once they cannot.
    virtual bool InputEnded() { return false; }
    // True while there is nothing to read from (no call): the daemon then sleeps until woken
    // instead of asking DevRead, which otherwise does its own waiting for data.
    virtual bool Idle() { return false; }
    // Drops what was received but not read yet (the stream changed under it, e.g. TLS began).
    void DiscardReceived();

    RINGBUFFER Ring;
    EVENTSEM KillEvent;
    std::atomic<bool> Killing{false};
    // Set while the daemon must not wait for room in the ring: it is stopping or pausing, and
    // what it still holds would be dropped anyway.
    std::atomic<bool> StopFeeding{false};
    std::uint32_t Magic1 = kMagic;
    STRING OurId;
    STRING CallType;
    STRING Parm;
    STRING Reserved;
    HASH Info;
    STRING PushBackData;
    int LastError = 0;
    STRING LastErrorText;
    EVENTSEM ConstructedEvent;
    std::uint32_t Magic2 = kMagic;
    BASEIONOTIFY NotifyFunction = nullptr;
    void* NotifyData = nullptr;
    BASEIOFEED FeedFunction = nullptr;
    void* FeedData = nullptr;

private:
    void Daemon();

    EVENTSEM WakeEvent;
    std::atomic<bool> PauseRequested{false};
    EVENTSEM Parked;
    std::thread DaemonThread;
};
