// The window system's message machinery against references: posting, taking and dispatching
// messages on one thread beside Qt's postEvent + processEvents with the same number of events; a
// SendMessage round trip to another thread beside a bare mutex and condition-variable ping-pong;
// creating and destroying a dialog of 100 controls from its template on the null driver.
#include "platform/winsys/winsys.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#ifdef HALVO_HAVE_QT
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#endif

namespace {

// Each iteration handles kBatch messages or events, and items processed count them.
constexpr int kBatch = 1000;

// Both handlers add to it, so every dispatch does the same small amount of work.
long g_handled = 0;

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_USER) {
        // Posted messages carry 1 in wParam and sent ones 0.
        g_handled += static_cast<long>(w);
        return 1;
    }
    return DefWindowProc(hwnd, msg, w, l);
}

const char* CountingClass() {
    // The static lambda registers the class once per process; every later call only returns its
    // name.
    static bool once = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = "BenchCounting";
        RegisterClass(&wc);
        return true;
    }();
    (void)once;
    return "BenchCounting";
}

void BM_PostGetDispatch(benchmark::State& state) {
    HWND hwnd =
        CreateWindowEx(0, CountingClass(), "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) PostMessage(hwnd, WM_USER, 1, 0);
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    DestroyWindow(hwnd);
}
BENCHMARK(BM_PostGetDispatch);

#ifdef HALVO_HAVE_QT
class Counter : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++g_handled;
            return true;
        }
        return QObject::event(e);
    }
};

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "bench_winsys";
    static char* argv[] = {name, nullptr};
    // The application object is created once and never deleted, and its argc and argv are static
    // because Qt requires them to stay valid as long as the application exists.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

void BM_QtPostEventProcessEvents(benchmark::State& state) {
    App();
    Counter receiver;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_QtPostEventProcessEvents);
#endif

void BM_CrossThreadSendMessage(benchmark::State& state) {
    // The window must exist before SendMessage, so the benchmark waits on this future until the
    // owner thread has created it.
    std::promise<std::pair<HWND, DWORD>> made;
    std::thread owner([&made] {
        HWND hwnd = CreateWindowEx(0, CountingClass(), "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr,
                                   nullptr, nullptr);
        made.set_value({hwnd, GetCurrentThreadId()});
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
        DestroyWindow(hwnd);
    });
    auto [hwnd, thread] = made.get_future().get();
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(hwnd, WM_USER, 0, 0));
    // WM_QUIT goes to the owner thread's queue, so join can return.
    PostThreadMessage(thread, WM_QUIT, 0, 0);
    owner.join();
}
BENCHMARK(BM_CrossThreadSendMessage)->UseRealTime();

void BM_MutexConditionPingPong(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable wake;
    // All three flags are guarded by mutex; one condition variable serves both directions, hence
    // notify_all.
    bool request = false, reply = false, stop = false;
    std::thread other([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // The predicate covers spurious wakeups and a request made before this thread started
            // waiting.
            wake.wait(lock, [&] { return request || stop; });
            if (stop) return;
            request = false;
            reply = true;
            wake.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(mutex);
        request = true;
        wake.notify_all();
        wake.wait(lock, [&] { return reply; });
        reply = false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Setting stop under the lock keeps it from landing between the other thread's check and
        // its wait.
        stop = true;
    }
    wake.notify_all();
    other.join();
}
BENCHMARK(BM_MutexConditionPingPong)->UseRealTime();

platform::DialogTemplate HundredControls() {
    platform::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.hasCaption = true;
    t.caption = "Hundred";
    t.hasFont = true;
    t.pointSize = 8;
    t.cx = 400, t.cy = 300;
    const char* classes[] = {WC_STATIC, WC_EDIT, WC_BUTTON, WC_LISTBOX, WC_COMBOBOX};
    for (int i = 0; i < 100; ++i) {
        platform::DialogControl c;
        c.className = classes[i % 5];
        c.text = "Item " + std::to_string(i);
        c.id = 1000 + i;
        c.style = WS_VISIBLE | WS_TABSTOP | (c.className == WC_BUTTON ? BS_AUTOCHECKBOX : 0);
        // A 10 × 10 grid: for i = 23, x = 114, y = 56, and the class is WC_LISTBOX.
        c.x = (i % 10) * 38, c.y = (i / 10) * 28, c.cx = 36, c.cy = 14;
        t.controls.push_back(c);
    }
    return t;
}

INT_PTR QuietDialog(HWND, UINT msg, WPARAM, LPARAM) {
    // Returns nonzero only for WM_INITDIALOG, leaving every other message to the default handling.
    return msg == WM_INITDIALOG;
}

void BM_Dialog100Controls(benchmark::State& state) {
    platform::DialogTemplate t = HundredControls();
    for (auto _ : state) {
        HWND dialog = CreateDialogIndirectParam(nullptr, &t, nullptr, QuietDialog, 0);
        DestroyWindow(dialog);
    }
    // Any messages still queued after the destroyed dialogs are drained here, outside the timing.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}
BENCHMARK(BM_Dialog100Controls)->Unit(benchmark::kMicrosecond);

}  // namespace
