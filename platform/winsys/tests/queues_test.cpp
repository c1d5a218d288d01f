// Per-thread queues: sends within and across threads (also two threads sending to each other),
// posts, quit, timers, and what happens to messages for destroyed windows and ended threads.

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "winsys_test_support.h"

namespace winsys_test {
namespace {

constexpr UINT kAsk = WM_USER + 1;    // answers wParam + lParam and remembers the thread
constexpr UINT kRelay = WM_USER + 2;  // sends kAsk to the window in wParam and answers that plus 100
constexpr UINT kQuery = WM_USER + 3;  // answers InSendMessage()

// Atomic because WorkerProc writes it on whichever thread serves the window, and the test thread
// reads it.
std::atomic<DWORD> g_askedOn{0};

LRESULT WorkerProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    TheRecorder().Add(hwnd, msg, w, l);
    switch (msg) {
        case kAsk:
            g_askedOn = GetCurrentThreadId();
            return static_cast<LRESULT>(w) + l;
        case kRelay:
            // Inner send kAsk(1, 2) answers 3; adding 100 gives the 103 the tests expect.
            return SendMessage(reinterpret_cast<HWND>(w), kAsk, 1, 2) + 100;
        case kQuery:
            return InSendMessage();
        default:
            return DefWindowProc(hwnd, msg, w, l);
    }
}

const char* WorkerClass() {
    // A static local is initialised once even under concurrent first calls, so the class is
    // registered once whichever thread makes the first window. RegisterClass's result is not
    // checked.
    static bool once = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = WorkerProc;
        wc.lpszClassName = "QueueTestWindow";
        RegisterClass(&wc);
        return true;
    }();
    (void)once;
    return "QueueTestWindow";
}

// The window belongs to the calling thread, and only that thread serves messages sent to it.
HWND MakeWindow() {
    return CreateWindowEx(0, WorkerClass(), "worker", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
}

// A thread that owns one window and runs its messages until WM_QUIT.
class WindowThread {
public:
    // The constructor blocks on the future until the new thread has made its window, so hwnd() and
    // id() are valid as soon as construction ends.
    WindowThread() {
        std::promise<std::pair<HWND, DWORD>> made;
        auto ready = made.get_future();
        thread_ = std::thread([&made] {
            HWND hwnd = MakeWindow();
            made.set_value({hwnd, GetCurrentThreadId()});
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
            // The window is destroyed on the thread that owns it, after the loop ends.
            DestroyWindow(hwnd);
        });
        std::tie(hwnd_, id_) = ready.get();
    }
    // Stop joins the thread, so calling Stop explicitly leaves nothing for the destructor to do.
    ~WindowThread() {
        if (thread_.joinable()) Stop();
    }
    void Stop() {
        PostThreadMessage(id_, WM_QUIT, 0, 0);
        PostMessage(hwnd_, WM_NULL, 0, 0);
        thread_.join();
    }
    HWND hwnd() const { return hwnd_; }
    DWORD id() const { return id_; }

private:
    std::thread thread_;
    HWND hwnd_ = nullptr;
    DWORD id_ = 0;
};

TEST(Queues, ASendToAnotherThreadRunsThereAndReturnsItsAnswer) {
    WindowThread worker;
    // 40 + 2 is computed on the worker thread and returned to this blocked sender.
    EXPECT_EQ(SendMessage(worker.hwnd(), kAsk, 40, 2), 42);
    EXPECT_EQ(g_askedOn.load(), worker.id());
    EXPECT_EQ(SendMessage(worker.hwnd(), kQuery, 0, 0), TRUE);  // the receiver knows another thread waits
    HWND mine = MakeWindow();
    EXPECT_EQ(SendMessage(mine, kQuery, 0, 0), FALSE);  // a send within the thread is a call
    DestroyWindow(mine);
}

TEST(Queues, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    WindowThread worker;
    HWND mine = MakeWindow();
    // The worker, inside our send, sends back to our window: we serve it while we wait.
    EXPECT_EQ(SendMessage(worker.hwnd(), kRelay, reinterpret_cast<WPARAM>(mine), 0), 103);
    // kAsk ran on this thread, which shows that our window was served while we waited inside
    // SendMessage.
    EXPECT_EQ(g_askedOn.load(), GetCurrentThreadId());
    // Many rounds from both sides at once.
    std::atomic<int> failures{0};
    // A second sender asks kAsk(i, 1) and expects i + 1, while this thread relays at the same
    // time, so the worker interleaves sends from two threads.
    std::thread other([&] {
        for (int i = 0; i < 200; ++i) {
            if (SendMessage(worker.hwnd(), kAsk, static_cast<WPARAM>(i), 1) != i + 1) ++failures;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Each relay makes the worker send back to mine, which this thread must serve while it is
        // blocked.
        if (SendMessage(worker.hwnd(), kRelay, reinterpret_cast<WPARAM>(mine), 0) != 103) ++failures;
    }
    other.join();
    EXPECT_EQ(failures.load(), 0);
    DestroyWindow(mine);
}

TEST(Queues, PostsArriveInOrderAndQuitComesAfterThem) {
    HWND hwnd = MakeWindow();
    PostMessage(hwnd, kAsk, 1, 0);
    PostThreadMessage(GetCurrentThreadId(), kAsk, 2, 0);
    // Quit is posted before the third message, yet it is expected after it: the test requires
    // WM_QUIT to come only once the queue holds nothing else.
    PostQuitMessage(7);
    PostMessage(hwnd, kAsk, 3, 0);
    std::vector<WPARAM> order;
    MSG msg;
    BOOL got;
    while ((got = GetMessage(&msg, nullptr, 0, 0)) > 0) order.push_back(msg.wParam);
    // GetMessage returns FALSE for WM_QUIT, and wParam carries the exit code given to
    // PostQuitMessage.
    EXPECT_EQ(got, FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3}));
    // Nothing remains in the queue after the quit.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(hwnd);
}

TEST(Queues, PeekFiltersByWindowAndRange) {
    HWND a = MakeWindow(), b = MakeWindow();
    PostMessage(a, kAsk, 1, 0);
    PostMessage(b, kRelay, 2, 0);
    MSG msg;
    // Filtering by window b skips a's message, which was posted earlier.
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    // b's kRelay is already gone and a's message is kAsk, so a range of only kRelay finds nothing.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, kRelay, kRelay, PM_REMOVE));
    // PM_NOREMOVE leaves the message in place, so the next PM_REMOVE returns the same one, a's.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    DestroyWindow(a);
    DestroyWindow(b);
}

int g_threadTimerTicks = 0;
void CountTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_threadTimerTicks;
}

TEST(Queues, TimersTickUntilKilled) {
    HWND hwnd = MakeWindow();
    // With a window, SetTimer returns the id it was given, 5.
    ASSERT_EQ(SetTimer(hwnd, 5, 10, nullptr), 5u);
    // With no window, a nonzero id is chosen, and CountTick runs when the WM_TIMER is dispatched.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, CountTick);
    ASSERT_NE(threadTimer, 0u);
    int ticks = 0;
    MSG msg;
    // Waits for at least 3 window ticks and 2 callback ticks. Every message is dispatched so that
    // the callback timer runs.
    while (ticks < 3 || g_threadTimerTicks < 2) {
        ASSERT_GT(GetMessage(&msg, nullptr, 0, 0), 0);
        if (msg.message == WM_TIMER && msg.hwnd == hwnd) {
            EXPECT_EQ(msg.wParam, 5u);
            ++ticks;
        }
        DispatchMessage(&msg);
    }
    EXPECT_TRUE(KillTimer(hwnd, 5));
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
    // The timer is already killed, so a second kill fails.
    EXPECT_FALSE(KillTimer(hwnd, 5));
    // With both timers killed, no input should arrive within 40 ms.
    EXPECT_EQ(MsgWaitForInput(40), WAIT_TIMEOUT);
    DestroyWindow(hwnd);
}

TEST(Queues, WaitForInputWakesForAPostFromAnotherThread) {
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the other thread posts
    DWORD me = GetCurrentThreadId();
    std::thread poster([me] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostThreadMessage(me, kAsk, 9, 0);
    });
    // 5000 ms is only an upper bound; the post comes after about 20 ms.
    EXPECT_EQ(MsgWaitForInput(5000), WAIT_OBJECT_0);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 9u);
    poster.join();
}

TEST(Queues, ADestroyedHandleIsRecognisedAndNeverAliased) {
    ReportCatcher reports;
    HWND old = MakeWindow();
    DestroyWindow(old);
    std::vector<HWND> fresh;
    for (int i = 0; i < 50; ++i) fresh.push_back(MakeWindow());
    // None of 50 new windows may reuse the destroyed window's handle.
    for (HWND hwnd : fresh) EXPECT_NE(hwnd, old);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(SendMessage(old, kAsk, 1, 1), 0);
    EXPECT_FALSE(PostMessage(old, kAsk, 1, 1));
    EXPECT_FALSE(DestroyWindow(old));
    EXPECT_FALSE(SetWindowText(old, "x"));
    char text[8] = "keep";
    // The call fails and also empties the buffer, which held "keep" before.
    EXPECT_EQ(GetWindowText(old, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(GetParent(old), nullptr);
    // At least one of the calls on the stale handle reports a fault mentioning "no such window".
    EXPECT_TRUE(reports.FaultContains("no such window"));
    for (HWND hwnd : fresh) DestroyWindow(hwnd);
}

TEST(Queues, ASendToAThreadThatEndedReturnsZeroWithAReport) {
    ReportCatcher reports;
    HWND orphan = nullptr;
    std::thread([&] { orphan = MakeWindow(); }).join();  // the thread's end takes its window along
    EXPECT_FALSE(IsWindow(orphan));
    EXPECT_EQ(SendMessage(orphan, kAsk, 1, 1), 0);

    // A send still waiting when the thread ends is answered with 0, not left hanging.
    std::promise<HWND> made;
    // The quitter never pumps messages. It waits until the sender is about to send, sleeps 30 ms
    // and ends, so the send is still pending when its thread ends.
    std::atomic<bool> sent{false};
    std::thread quitter([&] {
        HWND hwnd = MakeWindow();
        made.set_value(hwnd);
        while (!sent) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    });
    HWND hwnd = made.get_future().get();
    std::thread sender([&] {
        // Set just before the send; the quitter's 30 ms sleep covers the gap.
        sent = true;
        EXPECT_EQ(SendMessage(hwnd, kAsk, 1, 1), 0);
    });
    quitter.join();
    sender.join();
    EXPECT_TRUE(reports.FaultContains("ended"));
}

TEST(Queues, SendMessageTimeoutGivesUpOnABusyThread) {
    std::promise<HWND> made;
    std::atomic<bool> release{false};
    std::thread busy([&] {
        HWND hwnd = MakeWindow();
        made.set_value(hwnd);
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        DestroyWindow(hwnd);
    });
    HWND hwnd = made.get_future().get();
    DWORD_PTR result = 99;
    // After 30 ms the call returns 0 and leaves the result untouched, still 99.
    EXPECT_EQ(SendMessageTimeout(hwnd, kAsk, 1, 1, SMTO_NORMAL, 30, &result), 0);
    EXPECT_EQ(result, 99u);
    // Once released, the thread drains whatever is pending and then destroys its window.
    release = true;
    busy.join();
}

TEST(Queues, ReentrantSendsRunAtOnce) {
    HWND a = MakeWindow(), b = MakeWindow();
    // Both windows belong to this thread, so the inner send to b runs as a direct call: 1 + 2 +
    // 100.
    EXPECT_EQ(SendMessage(a, kRelay, reinterpret_cast<WPARAM>(b), 0), 103);
    DestroyWindow(a);
    DestroyWindow(b);
}

}  // namespace
}  // namespace winsys_test
