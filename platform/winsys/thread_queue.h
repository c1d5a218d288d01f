// The message queue of one thread: posted messages, messages sent by other threads and waiting
// for this one, timers, the quit request, and the thread's input state (focus, active window,
// keys). Created when a thread first needs it; ended with the thread, which fails every send
// still waiting for it and destroys the thread's windows.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/winsys/win_defs.h"

namespace winsys {

struct ThreadQueue;

// A message sent from one thread to a window of another, or a task run on the window's thread.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<LRESULT()> task;  // set: run this instead of the window's procedure
    LRESULT result = 0;
    bool done = false;  // guarded by the sender's queue lock
    bool failed = false;
    bool replied = false;  // ReplyMessage gave the answer early (receiver side only)
    std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapseMs = 0;
    TIMERPROC proc = nullptr;
    std::chrono::steady_clock::time_point due;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimerId = 0x7FFF;
    bool quitPosted = false;
    int quitCode = 0;
    bool ended = false;
    int waiting = 0;                  // GetMessage-style waits in progress on this queue (the owner only)
    std::uint64_t markersPosted = 0;  // automation's settle markers, guarded by mutex
    std::uint64_t markersTaken = 0;
    std::uint64_t outermostLoopsLeft = 0;  // times the thread left its outermost modal loop, guarded by mutex
    std::uint64_t postsMade = 0;  // messages posted to the queue so far, markers aside, guarded by mutex

    // The thread's own state (read by other threads only through the atomics).
    std::atomic<HWND> focus{nullptr};
    std::atomic<HWND> active{nullptr};
    std::array<std::atomic<unsigned char>, 256> keys{};  // bit 0x80: down, bit 1: toggled
    std::vector<SentMessage*> serving;                   // incoming sends being handled, innermost last
    int modalDepth = 0;  // modal loops the thread runs, nested (the owner only)
    DWORD messageTime = 0;
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// A live thread's queue by its id, or null.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);
// The message automation posts to mark a point in a queue; taken inside GetMessage/PeekMessage.
inline constexpr UINT kSettleMarker = 0x0000BFF0;
// A task posted to a thread (a std::function<void()>* in lParam), run by DispatchMessage there.
inline constexpr UINT kRunTaskMessage = 0x0000BFF1;
bool PostTask(DWORD threadId, std::function<void()> task);

// Runs task on the thread that owns hwnd and returns its result: at once on that thread, else as
// a send (waiting, and serving sends meanwhile). ok is false when the window or thread is gone.
LRESULT RunOnOwner(HWND hwnd, const std::function<LRESULT()>& task, bool* ok = nullptr);

// Marks the thread's pending input with a settle marker; returns its number (0: no such thread).
// postsBefore: postsMade as the marker went in, so that posts behind it can be told.
std::uint64_t PostSettleMarker(const std::shared_ptr<ThreadQueue>& queue,
                               std::uint64_t* postsBefore = nullptr);

// The calling thread enters or leaves a modal loop. Leaving the outermost one counts in
// outermostLoopsLeft: the input that ended the loop was taken, and the thread may now work, wait
// or end without reading its queue again (so a settle marker behind that input may never be read).
void EnterModalLoop();
void LeaveModalLoop();

}  // namespace winsys
