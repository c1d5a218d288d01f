// Per-thread queues: sending within a thread and across threads, posting, taking messages out
// with GetMessage/PeekMessage, timers, the quit request, and the end of a thread.

#include "platform/winsys/message_queue.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>

#include "platform/process.h"
#include "platform/winsys/model.h"
#include "platform/winsys/report.h"
#include "platform/winsys/thread_queue.h"
#include "platform/winsys/window.h"

namespace winsys {
namespace {

using Clock = std::chrono::steady_clock;

// Maps thread ids to their queues so other threads can find them; CurrentQueue adds entries and
// EndQueue removes them.
struct Registry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

Registry& TheRegistry() {
    // Never deleted, so it stays usable while QueueHolder destructors run at thread or process
    // exit.
    static Registry* registry = new Registry;
    return *registry;
}

void EndQueue(const std::shared_ptr<ThreadQueue>& queue);

// Each thread's owning reference to its queue; its destructor at thread exit ends the queue.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue) EndQueue(queue);
    }
};

thread_local QueueHolder t_holder;
// The posted message DispatchMessage is running on this thread, for TakeDispatchedPosted; nested
// dispatches restore the outer value.
thread_local const MSG* t_dispatching = nullptr;

// Milliseconds since the first call, truncated to DWORD, used as MSG time stamps.
DWORD NowMs() {
    static const Clock::time_point start = Clock::now();
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string MessageText(UINT msg) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", msg);
    return text;
}

// Answers once: a later call, such as the procedure's return after ReplyMessage, is ignored. The
// result is published under the sender's mutex, then the sender is woken on its condition variable
// and through the driver, since it may wait in either.
void Complete(SentMessage& sent, LRESULT result) {
    if (sent.replied) return;
    sent.replied = true;
    {
        std::lock_guard<std::mutex> lock(sent.sender->mutex);
        sent.result = result;
        sent.done = true;
    }
    sent.sender->wake.notify_all();
    Driver().Wake(sent.sender->threadId);
}

// Marks a send that will never be answered, so SendAcross returns false.
void Fail(SentMessage& sent) {
    {
        std::lock_guard<std::mutex> lock(sent.sender->mutex);
        sent.failed = true;
        sent.done = true;
    }
    sent.sender->wake.notify_all();
    Driver().Wake(sent.sender->threadId);
}

// Runs a message another thread sent to this one.
void Serve(ThreadQueue& me, const std::shared_ptr<SentMessage>& sent) {
    // The serving stack lets InSendMessage and ReplyMessage see the innermost send; a send served
    // while serving another pushes on top.
    me.serving.push_back(sent.get());
    // A send carries either a task from RunOnOwner or a message for the window procedure.
    LRESULT result =
        sent->task ? sent->task() : CallProcedure(sent->hwnd, sent->msg, sent->wParam, sent->lParam);
    me.serving.pop_back();
    Complete(*sent, result);
}

// Serves the sends waiting for this thread; the lock is held on entry and on return.
bool ServeIncoming(ThreadQueue& me, std::unique_lock<std::mutex>& lock) {
    bool served = false;
    while (!me.incoming.empty()) {
        std::shared_ptr<SentMessage> sent = std::move(me.incoming.front());
        me.incoming.pop_front();
        // The lock is released while serving because the procedure may post, send or take messages
        // on this very queue; the loop rechecks incoming afterwards since new sends may have
        // arrived.
        lock.unlock();
        Serve(me, sent);
        lock.lock();
        served = true;
    }
    return served;
}

// Sends across threads: queues the message with the owner and waits, serving sends to this
// thread meanwhile. timeoutMs < 0: no limit. Returns false on failure or timeout.
bool SendAcross(const std::shared_ptr<ThreadQueue>& target, const std::shared_ptr<SentMessage>& sent,
                int timeoutMs, LRESULT* result) {
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    // The sender is the caller's queue, so Complete and Fail know whom to wake.
    sent->sender = me;
    {
        std::lock_guard<std::mutex> lock(target->mutex);
        // Checked under the target's mutex, so either EndQueue later finds the send in incoming
        // and fails it, or it is refused here.
        if (target->ended) {
            Report(ReportKind::Fault, "message " + MessageText(sent->msg) + " sent to " +
                                          HandleText(sent->hwnd) + ": its thread " +
                                          std::to_string(target->threadId) + " has ended");
            return false;
        }
        target->incoming.push_back(sent);
    }
    target->wake.notify_all();
    Driver().Wake(target->threadId);
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::unique_lock<std::mutex> lock(me->mutex);
    while (!sent->done) {
        // Sends to this thread are served while waiting, so two threads sending to each other both
        // progress.
        if (ServeIncoming(*me, lock)) continue;
        if (timeoutMs < 0) {
            me->wake.wait(lock);
        } else if (me->wake.wait_until(lock, deadline) == std::cv_status::timeout && !sent->done) {
            if (ServeIncoming(*me, lock)) continue;
            return false;
        }
    }
    // failed is set by Fail when the target thread ended before answering.
    if (sent->failed) {
        return false;
    }
    *result = sent->result;
    return true;
}

// The sends still waiting for an ended thread fail; its windows are destroyed first, on it.
void EndQueue(const std::shared_ptr<ThreadQueue>& queue) {
    // Top-level windows are collected under the model lock and destroyed after it is released; the
    // next pass releases every record still tied to this queue.
    std::vector<HWND> windows;
    {
        ModelLock lock(ModelMutex());
        for (WindowRecord* record : LiveRecords()) {
            if (record->queue == queue && !(record->style & WS_CHILD)) windows.push_back(record->self);
        }
    }
    for (HWND hwnd : windows) DestroyWindow(hwnd);
    {
        ModelLock lock(ModelMutex());
        for (WindowRecord* record : LiveRecords()) {
            if (record->queue == queue) ReleaseRecord(*record);  // children whose parent lived elsewhere
        }
    }
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        // Once ended is set, PostTo, SendAcross and PostSettleMarker refuse this queue. Each
        // queued run-task message owns a heap std::function that DispatchMessage will now never
        // free, so it is deleted here.
        queue->ended = true;
        pending.swap(queue->incoming);
        for (const MSG& msg : queue->posted) {
            if (msg.message == kRunTaskMessage && !msg.hwnd)
                delete reinterpret_cast<std::function<void()>*>(msg.lParam);
        }
        queue->posted.clear();
        queue->timers.clear();
    }
    // Waiting senders are failed outside this queue's mutex; Fail takes each sender's own.
    for (auto& sent : pending) {
        Report(ReportKind::Fault, "message " + MessageText(sent->msg) + " sent to " + HandleText(sent->hwnd) +
                                      " was not answered: thread " + std::to_string(queue->threadId) +
                                      " ended");
        Fail(*sent);
    }
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    auto found = TheRegistry().queues.find(queue->threadId);
    // Erased only if the entry is still this queue, so a newer queue registered under the same
    // thread id stays.
    if (found != TheRegistry().queues.end() && found->second == queue) TheRegistry().queues.erase(found);
}

// Per virtual key, 0x80 means down and bit 1 flips on each key-down message: old 0x00 becomes
// 0x81, old 0x01 becomes 0x80. A key-up keeps only the flip bit.
void UpdateKeys(ThreadQueue& me, const MSG& msg) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        auto& key = me.keys[msg.wParam & 0xFF];
        unsigned char old = key.load();
        key.store(static_cast<unsigned char>(0x80 | ((old & 1) ^ 1)));
    } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
        auto& key = me.keys[msg.wParam & 0xFF];
        key.store(static_cast<unsigned char>(key.load() & 1));
    }
}

bool InRange(UINT msg, UINT low, UINT high) {
    // Both bounds zero means no filter; otherwise the range is inclusive, so low above high
    // matches nothing.
    if (low == 0 && high == 0) return true;
    return msg >= low && msg <= high;
}

// The windows a filter on hwnd lets through: it and its descendants.
std::vector<HWND> FilterSet(HWND hwnd) {
    // Empty for a null hwnd, which matches then ignores. A depth-first walk under the model lock;
    // handles not in the model are skipped with their subtrees.
    std::vector<HWND> out;
    if (!hwnd) return out;
    ModelLock lock(ModelMutex());
    std::vector<HWND> todo{hwnd};
    while (!todo.empty()) {
        HWND current = todo.back();
        todo.pop_back();
        WindowRecord* record = Lookup(current);
        if (!record) continue;
        out.push_back(current);
        todo.insert(todo.end(), record->children.begin(), record->children.end());
    }
    return out;
}

// The heart of GetMessage, PeekMessage and the waits: serves sends, then takes a posted message,
// the quit request or a due timer. wait < 0: for ever; 0: not at all; else milliseconds.
bool TakeMessage(MSG* out, HWND hwnd, UINT low, UINT high, UINT remove, int waitMs) {
    ThreadQueue* me = t_holder.queue ? t_holder.queue.get() : CurrentQueue().get();
    // The window set is taken once, so windows created during the wait are not matched.
    std::vector<HWND> allowed = FilterSet(hwnd);
    auto matches = [&](const MSG& msg) {
        if (!InRange(msg.message, low, high)) return false;
        if (!hwnd) return true;
        return std::find(allowed.begin(), allowed.end(), msg.hwnd) != allowed.end();
    };
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
    std::unique_lock<std::mutex> lock(me->mutex);
    for (;;) {
        // Sends are served on every pass, even when a posted message is already waiting.
        ServeIncoming(*me, lock);
        // Settle markers reaching the front are removed and counted: everything posted before them
        // has been taken out.
        while (!me->posted.empty() && me->posted.front().message == kSettleMarker &&
               !me->posted.front().hwnd) {
            me->posted.pop_front();
            ++me->markersTaken;
        }
        for (auto it = me->posted.begin(); it != me->posted.end(); ++it) {
            // Markers further back are skipped, not removed, so they count only once all messages
            // ahead are gone.
            if (it->message == kSettleMarker && !it->hwnd) continue;
            if (!matches(*it)) continue;
            *out = *it;
            // With PM_NOREMOVE the message, key state and message time stay unchanged.
            if (remove & PM_REMOVE) {
                if (it == me->posted.begin()) {
                    me->posted.pop_front();
                } else {
                    me->posted.erase(it);
                }
                UpdateKeys(*me, *out);
                me->messageTime = out->time;
            }
            return true;
        }
        // Quit is a flag, not a queued message, so it comes only after every matching posted
        // message; a second PostQuitMessage replaces the code.
        if (me->quitPosted && InRange(WM_QUIT, low, high)) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(me->quitCode);
            out->time = NowMs();
            if (remove & PM_REMOVE) me->quitPosted = false;
            return true;
        }
        Clock::time_point now = Clock::now();
        Clock::time_point nextDue = Clock::time_point::max();
        // Returns the first matching due timer in list order. Removing it reschedules from now, so
        // a late timer fires once rather than once per missed period; peeking leaves it due.
        for (Timer& timer : me->timers) {
            MSG msg{};
            msg.hwnd = timer.hwnd;
            msg.message = WM_TIMER;
            if (!matches(msg)) continue;
            if (timer.due <= now) {
                msg.wParam = timer.id;
                msg.lParam = reinterpret_cast<LPARAM>(timer.proc);
                msg.time = NowMs();
                *out = msg;
                if (remove & PM_REMOVE) timer.due = now + std::chrono::milliseconds(timer.elapseMs);
                return true;
            }
            // Matching timers not yet due bound the wait through nextDue.
            nextDue = std::min(nextDue, timer.due);
        }
        if (waitMs == 0) return false;
        if (waitMs > 0) {
            if (now >= deadline) return false;
            nextDue = std::min(nextDue, deadline);
        }
        DisplayDriver& driver = Driver();
        // With a driver event loop, the wait is split into Idle slices of at most 10 ms: a timer
        // due in 3 ms gives Idle(3), nothing due gives Idle(10).
        if (driver.HasEventLoop()) {
            // The driver's events run while the thread waits; posts and sends wake it through Wake.
            auto cap = std::chrono::milliseconds(10);
            auto until = nextDue == Clock::time_point::max() ? now + cap : std::min(nextDue, now + cap);
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
            lock.unlock();
            driver.Idle(static_cast<DWORD>(std::max<long long>(ms, 0)));
            lock.lock();
            continue;
        }
        // waiting tells PostTo whether a notify is needed; the loop then rechecks everything
        // whether woken by a post, a send, a due timer or the deadline.
        ++me->waiting;
        if (nextDue == Clock::time_point::max()) {
            me->wake.wait(lock);
        } else {
            me->wake.wait_until(lock, nextDue);
        }
        --me->waiting;
    }
}

bool PostTo(ThreadQueue& queue, const MSG& msg) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        // An ended queue refuses the post; postsMade counts every accepted post, which
        // PostSettleMarker reports.
        if (queue.ended) return false;
        queue.posted.push_back(msg);
        ++queue.postsMade;
        wake = queue.waiting > 0;
    }
    if (wake) queue.wake.notify_all();
    // The driver is woken even when nobody waits on the condition variable, since a thread in Idle
    // is not counted in waiting.
    Driver().Wake(queue.threadId);
    return true;
}

MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG out;
    out.hwnd = hwnd;
    out.message = msg;
    out.wParam = wParam;
    out.lParam = lParam;
    // Stamped when posted, not when taken out.
    out.time = NowMs();
    return out;
}

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueue() {
    // The first call on a thread creates and registers its queue; the display driver is chosen
    // once per process, before the first queue.
    if (!t_holder.queue) {
        static std::once_flag chosen;
        std::call_once(chosen, ChooseDisplayDriverUnlessSet);
        auto queue = std::make_shared<ThreadQueue>();
        queue->threadId = platform::ThreadId();
        std::lock_guard<std::mutex> lock(TheRegistry().mutex);
        TheRegistry().queues[queue->threadId] = queue;
        t_holder.queue = queue;
    }
    return t_holder.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    auto found = TheRegistry().queues.find(threadId);
    return found == TheRegistry().queues.end() ? nullptr : found->second;
}

// Calls the window procedure on the calling thread; an unknown handle is reported and gives 0. The
// procedure is read under the model lock and called after it is released.
LRESULT CallProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) {
            Report(ReportKind::Fault, "message " + MessageText(msg) + " to " + HandleTextLocked(hwnd));
            return 0;
        }
        proc = record->proc.load();
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Runs task on the thread owning hwnd: directly on the same thread, otherwise as a send with no
// time limit. *ok is false for an unknown window or a failed send.
LRESULT RunOnOwner(HWND hwnd, const std::function<LRESULT()>& task, bool* ok) {
    std::shared_ptr<ThreadQueue> target;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) {
            if (ok) *ok = false;
            return 0;
        }
        if (record->queue.get() == t_holder.queue.get()) {
            target = nullptr;
        } else {
            target = record->queue;
        }
    }
    if (!target) {
        if (ok) *ok = true;
        return task();
    }
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->task = task;
    LRESULT result = 0;
    bool sentOk = SendAcross(target, sent, -1, &result);
    if (ok) *ok = sentOk;
    return result;
}

// Returns the marker's number, or 0 for an ended queue; *postsBefore gets postsMade as it was just
// before the marker.
std::uint64_t PostSettleMarker(const std::shared_ptr<ThreadQueue>& queue, std::uint64_t* postsBefore) {
    std::uint64_t number;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (queue->ended) return 0;
        number = ++queue->markersPosted;
        if (postsBefore) *postsBefore = queue->postsMade;
        queue->posted.push_back(MakeMsg(nullptr, kSettleMarker, 0, static_cast<LPARAM>(number)));
    }
    queue->wake.notify_all();
    Driver().Wake(queue->threadId);
    return number;
}

void EnterModalLoop() {
    // Counts nested modal loops; only leaving the outermost one bumps outermostLoopsLeft, under
    // the queue mutex.
    ++CurrentQueue()->modalDepth;
}

void LeaveModalLoop() {
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    if (--me->modalDepth > 0) return;
    std::lock_guard<std::mutex> lock(me->mutex);
    ++me->outermostLoopsLeft;
}

bool TakeDispatchedPosted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The window procedure can claim the posted message being dispatched once, when all four
    // fields match; clearing the pointer makes a second claim fail.
    const MSG* now = t_dispatching;
    if (!now || now->hwnd != hwnd || now->message != msg || now->wParam != wParam || now->lParam != lParam)
        return false;
    t_dispatching = nullptr;
    return true;
}

bool PostTask(DWORD threadId, std::function<void()> task) {
    // The queued message owns the heap task until DispatchMessage runs and frees it or EndQueue
    // deletes it; a failed post deletes it here.
    auto* heap = new std::function<void()>(std::move(task));
    std::shared_ptr<ThreadQueue> queue =
        threadId == GetCurrentThreadId() ? CurrentQueue() : QueueOfThread(threadId);
    if (!queue || !PostTo(*queue, MakeMsg(nullptr, kRunTaskMessage, 0, reinterpret_cast<LPARAM>(heap)))) {
        delete heap;
        return false;
    }
    return true;
}

}  // namespace winsys

using namespace winsys;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    std::shared_ptr<ThreadQueue> target;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) {
            Report(ReportKind::Fault, "SendMessage " + MessageText(msg) + " to " + HandleTextLocked(hwnd));
            return 0;
        }
        if (record->queue.get() == t_holder.queue.get()) {
            proc = record->proc.load();
        } else {
            target = record->queue;
        }
    }
    // On the owning thread the procedure is called directly; a null procedure gives 0 without a
    // report.
    if (!target) return proc ? proc(hwnd, msg, wParam, lParam) : 0;
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->msg = msg;
    sent->wParam = wParam;
    sent->lParam = lParam;
    LRESULT result = 0;
    // Across threads the wait has no limit, and a failed send gives 0.
    return SendAcross(target, sent, -1, &result) ? result : 0;
}

// Returns 1 with the answer in *result, or 0 for an unknown window, an ended thread or a timeout;
// the flags are ignored.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT /*flags*/, UINT timeoutMs,
                           DWORD_PTR* result) {
    std::shared_ptr<ThreadQueue> target;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) {
            Report(ReportKind::Fault,
                   "SendMessageTimeout " + MessageText(msg) + " to " + HandleTextLocked(hwnd));
            return 0;
        }
        target = record->queue;
    }
    LRESULT answer = 0;
    // Unlike SendMessage, the same-thread case goes through CallProcedure, which looks the window
    // up again.
    if (target.get() == t_holder.queue.get()) {
        answer = CallProcedure(hwnd, msg, wParam, lParam);
    } else {
        auto sent = std::make_shared<SentMessage>();
        sent->hwnd = hwnd;
        sent->msg = msg;
        sent->wParam = wParam;
        sent->lParam = lParam;
        // Clamped so a huge timeout such as 0xFFFFFFFF becomes 0x7FFFFFFF rather than a negative
        // value meaning no limit.
        if (!SendAcross(target, sent, static_cast<int>(std::min<UINT>(timeoutMs, 0x7FFFFFFF)), &answer))
            return 0;
    }
    if (result) *result = static_cast<DWORD_PTR>(answer);
    return 1;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null window posts a thread message to the calling thread.
    if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record) {
        Report(ReportKind::Fault, "PostMessage " + MessageText(msg) + " to " + HandleTextLocked(hwnd));
        return FALSE;
    }
    // The post is made while the model lock is held.
    if (!PostTo(*record->queue, MakeMsg(hwnd, msg, wParam, lParam))) {
        Report(ReportKind::Fault, "PostMessage " + MessageText(msg) + " to " + HandleTextLocked(hwnd) +
                                      ": its thread has ended");
        return FALSE;
    }
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> queue =
        threadId == GetCurrentThreadId() ? CurrentQueue() : QueueOfThread(threadId);
    if (!queue || !PostTo(*queue, MakeMsg(nullptr, msg, wParam, lParam))) {
        Report(ReportKind::Fault, "PostThreadMessage " + MessageText(msg) + " to thread " +
                                      std::to_string(threadId) +
                                      ": no such thread with a message queue (never had one, or ended)");
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    {
        std::lock_guard<std::mutex> lock(me->mutex);
        // Only a flag is set; TakeMessage hands out WM_QUIT once no matching posted message
        // remains.
        me->quitPosted = true;
        me->quitCode = exitCode;
    }
    me->wake.notify_all();
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    // Returns -1 for a null msg or an invalid filter window; otherwise blocks until a message
    // arrives and returns FALSE only for WM_QUIT.
    if (!msg) return -1;
    if (hwnd && !IsWindow(hwnd)) {
        Report(ReportKind::Fault, "GetMessage for " + HandleText(hwnd));
        return -1;
    }
    TakeMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE, -1);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    // Never waits; removeFlags decide whether the message is consumed.
    return TakeMessage(msg, hwnd, filterMin, filterMax, removeFlags, 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    int vk = static_cast<int>(msg->wParam & 0xFF);
    bool shift = me->keys[VK_SHIFT].load() & 0x80;
    bool control = me->keys[VK_CONTROL].load() & 0x80;
    WPARAM ch = 0;
    // VK_PACKET carries its character in lParam from bit 16 up; only the listed keys yield a
    // character.
    if (vk == VK_PACKET) {
        ch = static_cast<WPARAM>(static_cast<std::uint64_t>(msg->lParam) >> 16);
    } else if (vk >= 'A' && vk <= 'Z') {
        // With Control, 'A' gives 1; with Shift 'A'; otherwise 'a'.
        ch = control ? static_cast<WPARAM>(vk - 'A' + 1) : static_cast<WPARAM>(shift ? vk : vk - 'A' + 'a');
    } else if (vk >= '0' && vk <= '9') {
        ch = static_cast<WPARAM>(vk);
    } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE) {
        ch = static_cast<WPARAM>(vk == VK_RETURN ? '\r' : vk == VK_SPACE ? ' ' : vk);
    }
    if (!ch) return FALSE;
    // The character message keeps only the low 32 bits of the key's lParam.
    MSG out = MakeMsg(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch,
                      msg->lParam & 0xFFFFFFFF);
    {
        std::lock_guard<std::mutex> lock(me->mutex);
        me->posted.push_front(out);  // before the key's release, as typed
        // No wake is made, as the queue is the calling thread's own.
        ++me->postsMade;
    }
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // Timer callbacks are called directly with the message time as their fourth argument.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    // A run-task message owns its heap task, freed after it runs.
    if (msg->message == kRunTaskMessage && !msg->hwnd && msg->lParam) {
        std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(msg->lParam));
        (*task)();
        return 0;
    }
    if (!msg->hwnd) return 0;  // a thread message
    WNDPROC proc = nullptr;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(msg->hwnd);
        if (!record) return 0;  // left in the queue for a window now gone
        proc = record->proc.load();
    }
    if (!proc) return 0;
    // t_dispatching points at msg only during the call, then the outer value returns.
    const MSG* outer = t_dispatching;
    t_dispatching = msg;
    LRESULT result = proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    t_dispatching = outer;
    return result;
}

BOOL WaitMessage() {
    MSG msg;
    // Blocks until anything is available, leaving it queued; sends are served meanwhile.
    TakeMessage(&msg, nullptr, 0, 0, PM_NOREMOVE, -1);
    return TRUE;
}

DWORD MsgWaitForInput(DWORD timeoutMs) {
    MSG msg;
    // INFINITE waits for ever; other timeouts are clamped to 0x7FFFFFFF, and 0 only checks.
    int wait = timeoutMs == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF));
    if (wait == 0) wait = 0;
    bool got = TakeMessage(&msg, nullptr, 0, 0, PM_NOREMOVE, wait);
    return got ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL InSendMessage() {
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    // True while a send from another thread is being served, nested sends included.
    return me->serving.empty() ? FALSE : TRUE;
}

DWORD InSendMessageEx(LPVOID) {
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    if (me->serving.empty()) return ISMEX_NOSEND;
    // Describes the innermost send; ISMEX_REPLIED follows an earlier ReplyMessage.
    return ISMEX_SEND | (me->serving.back()->replied ? ISMEX_REPLIED : 0);
}

BOOL ReplyMessage(LRESULT result) {
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    // Answers the innermost send early; the sender resumes while the procedure goes on, and its
    // later return value is ignored by Complete.
    if (me->serving.empty() || me->serving.back()->replied) return FALSE;
    Complete(*me->serving.back(), result);
    return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    std::lock_guard<std::mutex> lock(me->mutex);
    DWORD status = 0;
    if (!me->posted.empty()) status |= QS_POSTMESSAGE;
    if (!me->incoming.empty()) status |= QS_SENDMESSAGE;
    if (!me->timers.empty()) status |= QS_TIMER;
    // The same bits appear in both halves: a posted message with QS_POSTMESSAGE requested gives
    // QS_POSTMESSAGE << 16 | QS_POSTMESSAGE. QS_TIMER means a timer exists, due or not.
    return (status & flags) << 16 | (status & flags);
}

LONG GetMessageTime() {
    // The time of the last posted message removed; timers and quit leave it unchanged.
    return static_cast<LONG>(CurrentQueue()->messageTime);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    std::shared_ptr<ThreadQueue> queue;
    if (hwnd) {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        // Window timers can be set only by the window's own thread.
        if (!record || record->queue.get() != t_holder.queue.get()) {
            Report(ReportKind::Fault, "SetTimer for " + HandleTextLocked(hwnd) +
                                          (record ? ": the window belongs to another thread" : ""));
            return 0;
        }
        queue = record->queue;
    } else {
        queue = CurrentQueue();
    }
    // Intervals below 10 ms become 10, so an elapse of 1 fires every 10 ms.
    elapseMs = std::max<UINT>(elapseMs, 10);
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        // Thread timers ignore the given id and take the next number; a matching window and id
        // replaces the old timer and restarts its interval.
        if (!hwnd) id = ++queue->nextThreadTimerId;
        Timer timer{hwnd, id, elapseMs, proc, Clock::now() + std::chrono::milliseconds(elapseMs)};
        auto same = std::find_if(queue->timers.begin(), queue->timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (same != queue->timers.end()) {
            *same = timer;
        } else {
            queue->timers.push_back(timer);
        }
    }
    // Wakes a waiting TakeMessage so it recomputes its next due time.
    queue->wake.notify_all();
    // A window timer with id 0 returns 1.
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    // Only the calling thread's timers are searched; a thread timer is removed by the id SetTimer
    // returned.
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    std::lock_guard<std::mutex> lock(me->mutex);
    auto before = me->timers.size();
    me->timers.erase(std::remove_if(me->timers.begin(), me->timers.end(),
                                    [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                     me->timers.end());
    return me->timers.size() != before ? TRUE : FALSE;
}

UINT RegisterWindowMessage(LPCSTR name) {
    // Null or empty names give 0.
    if (!name || !*name) return 0;
    static std::mutex mutex;
    static std::map<std::string, UINT> numbers;
    std::string key(name);
    // Names compare case-insensitively: "Foo" and "FOO" get the same number.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> lock(mutex);
    auto found = numbers.find(key);
    if (found != numbers.end()) return found->second;
    // The first new name gets 0xC000, the next 0xC001; once past 0xFFFF new names get 0.
    UINT number = 0xC000 + static_cast<UINT>(numbers.size());
    if (number > 0xFFFF) return 0;
    numbers[key] = number;
    return number;
}
