/*
 * A base byte-stream device whose daemon thread reads device bytes and hands them either to a feed
 * callback or to a ring buffer that Read drains. The device hooks here report nothing and sleep
 * 250 ms per read. Pause, resume and kill talk to the thread through flags and events: WakeEvent
 * cuts short the 100 ms waits, and Parked tells PauseDaemon that the thread has stopped. Read
 * takes pushed-back bytes before ring bytes.
 */
#include "setup/services/base_io.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"

BASEIO::BASEIO(const char* ourId, const char* callType, const char* parm, int startNow)
    : Ring(kRingSize),
      OurId(ourId),
      CallType(callType),
      Parm(parm),
      Reserved(""),
      PushBackData(""),
      LastErrorText("<unknown>") {
    // Without startNow the thread waits on ConstructedEvent until someone posts it. KillDaemon
    // posts it too, so the thread can still exit.
    if (startNow) ConstructedEvent.Post();
    DaemonThread = std::thread([this] { Daemon(); });
}

BASEIO::~BASEIO() {
    KillDaemon();
}

// Every event is posted so the thread leaves whichever wait it is in. StopFeeding ends a ring
// write that is blocked.
void BASEIO::KillDaemon() {
    Killing = true;
    StopFeeding = true;
    KillEvent.Post();
    WakeEvent.Post();
    ConstructedEvent.Post();
    if (DaemonThread.joinable()) DaemonThread.join();
}

void BASEIO::Daemon() {
    ConstructedEvent.Wait(-1);
    char block[kBlock];
    while (!Killing) {
        if (Magic1 != kMagic || Magic2 != kMagic) {
            STRING info;
            info.Format("magic1= %08x, magic2= %08x", Magic1, Magic2);
            AssertMsg(0, "FALSE", "tcpio", __LINE__, info.CStr(), 0);
            break;
        }
        // Parked is posted on every pass while paused, so PauseDaemon's wait ends at the next
        // pass.
        if (PauseRequested) {
            Parked.Post();
            WakeEvent.Wait(100);
            WakeEvent.Reset();
            continue;
        }
        if (Idle()) {
            // Nothing to read from: sleep until woken (a call was made) or 100 ms passed.
            WakeEvent.Wait(100);
            WakeEvent.Reset();
            continue;
        }
        // Always asks for between 1 and kBlock bytes: 0 available asks for 1, a large count is cut
        // to kBlock.
        int want = std::clamp(DevGetNumAvail(), 1, kBlock);
        if (DevRead(block, &want) && want > 0) Feed(block, want);
    }
}

void BASEIO::PauseDaemon() {
    // Reset before the request so only a post made after it ends the wait. The wait is skipped on
    // the daemon thread itself, which would otherwise wait on itself.
    Parked.Reset();
    PauseRequested = true;
    StopFeeding = true;
    WakeEvent.Post();
    if (DaemonThread.get_id() != std::this_thread::get_id()) Parked.Wait(-1);
}

void BASEIO::ResumeDaemon() {
    // Stays stopped if a kill is under way.
    StopFeeding = Killing.load();
    PauseRequested = false;
    WakeEvent.Post();
}

void BASEIO::Feed(const char* data, int length) {
    if (FeedFunction != nullptr)
        FeedFunction(FeedData, data, length);
    else
        Ring.Write(data, length, &StopFeeding);
}

void BASEIO::DiscardReceived() {
    Ring.Clear();
    PushBackData = "";
}

int BASEIO::DevRead(char*, int* length) {
    OSYS::Sleep(250);
    *length = 0;
    return 0;
}

int BASEIO::DevGetNumAvail() {
    return 0;
}

int BASEIO::SetNotify(BASEIONOTIFY function, void* data) {
    NotifyFunction = function;
    NotifyData = data;
    return 1;
}

int BASEIO::SetFeed(BASEIOFEED function, void* data) {
    FeedFunction = function;
    FeedData = data;
    return 1;
}

int BASEIO::SetCallType(const char* text) {
    CallType = text;
    return 1;
}

int BASEIO::SetOurId(const char* text) {
    OurId = text;
    return 1;
}

// The fixed keys are checked first, so SetInfo cannot override "ONLINE" or the others. An unknown
// key returns "BASEIO::BAD-REQUEST".
STRING BASEIO::GetInfo(const char* key) {
    const STRING k(key);
    if (k == "ONLINE") return "0";
    if (k == "LASTERROR") return STRING(LastError);
    if (k == "LASTERRORSTRING") return LastErrorText;
    if (k == "OWNID") return OurId;
    if (k == "CALLERID") return "<unknown>";
    if (k == "DEVICENAME") return "BASEIO";
    if (Info.CheckKey(key)) return Info[key];
    return "BASEIO::BAD-REQUEST";
}

int BASEIO::SetInfo(const char* key, const char* value) {
    Info[key] = value;
    return 1;
}

int BASEIO::Write(const char* data, int length) {
    if (data == nullptr) return 0;
    // A negative length means data ends with a NUL. Null data returns 0 without reaching the
    // device.
    if (length < 0) length = static_cast<int>(std::strlen(data));
    return DevWrite(data, length);
}

// New bytes go in front of earlier ones: pushing "b" and then "a" makes Read return "ab".
void BASEIO::PushBack(const char* data, int length) {
    STRING front;
    front.BINARY::Append(data, length);
    front << PushBackData;
    PushBackData = front;
}

int BASEIO::Read(char* buffer, int* length, int timeoutMs, const char* stopChars) {
    const int wanted = *length;
    int count = 0;
    using Clock = std::chrono::steady_clock;
    // A negative timeout counts as 0. The ring is waited on in slices of a quarter of the timeout
    // (at least 1 ms), for example 250 ms for 1000, so the end of input is noticed between slices.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const int slice = std::max(timeoutMs / 4, 1);
    while (count < wanted) {
        if (PushBackData.Length() > 0) {
            const char c = PushBackData.Buffer[0];
            PushBackData.CutLeft(1);
            buffer[count++] = c;
            // A NUL byte never counts as a stop character.
            if (stopChars != nullptr && c != 0 && std::strchr(stopChars, c) != nullptr) break;
            continue;
        }
        if (InputEnded() && Ring.Available() == 0) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        bool stopped = false;
        const int n = Ring.Read(buffer + count, wanted - count,
                                static_cast<int>(std::min<long long>(left, slice)), stopChars, &stopped);
        count += n;
        if (stopped) break;
        // An empty slice ends the read only after the deadline or once input has ended and the
        // ring is empty.
        if (n == 0) {
            if (Clock::now() >= deadline) break;
            if (InputEnded() && Ring.Available() == 0) break;
        }
    }
    *length = count;
    return count > 0 ? 1 : 0;
}
