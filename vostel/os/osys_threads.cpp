// OSYS: threads with handles that can be waited for with a time limit, and the error texts.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/handles.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"

namespace {

// The original asks for 32 KB, but only as the first commitment of a stack that may grow to the
// program's default reserve of 1 MB; the reserve is what a thread can rely on.
constexpr std::size_t kThreadStack = 1024 * 1024;

// Shared by the handle and the running thread, so it lives until both are gone. started and done
// only ever change from false to true, each under mutex, and each change is followed by a notify
// on changed.
struct ThreadState {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    unsigned tid = 0;
};

struct ThreadHandle {
    std::shared_ptr<ThreadState> state;
    // A value from NewHandleValue that is only written to log lines.
    unsigned number = 0;
};

// Heap block handed through pthread_create's argument. ThreadMain takes ownership of it.
struct ThreadStart {
    std::shared_ptr<ThreadState> state;
    std::function<void()> body;
};

void* ThreadMain(void* arg) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    const auto state = start->state;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // tid is stored before started is set, so once Start's wait returns, Tid reads the real
        // thread id.
        state->tid = platform::ThreadId();
        state->started = true;
    }
    state->changed.notify_all();
    start->body();
    // The body and its captures are destroyed before done is set. A waiter that then deletes the
    // handle therefore finds nothing of the thread's start block left.
    start.reset();
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
    }
    state->changed.notify_all();
    return nullptr;
}

// Starts body on a detached thread: the handle's state tells when it has ended, so a thread
// nobody waits for leaves nothing behind.
ThreadHandle* Start(std::function<void()> body) {
    auto handle = std::make_unique<ThreadHandle>();
    handle->state = std::make_shared<ThreadState>();
    handle->number = platform::NewHandleValue();
    auto start = std::make_unique<ThreadStart>(ThreadStart{handle->state, std::move(body)});

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kThreadStack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, ThreadMain, start.get());
    pthread_attr_destroy(&attr);
    // If the thread could not be created, start and handle are still owned here and both are freed
    // on return.
    if (rc != 0) return nullptr;
    start.release();  // the thread owns it now
    std::unique_lock<std::mutex> lock(handle->state->mutex);
    // Start returns only after the new thread has recorded its id.
    handle->state->changed.wait(lock, [&] { return handle->state->started; });
    return handle.release();
}

unsigned Tid(const ThreadHandle* handle) {
    if (!handle) return 0;
    std::lock_guard<std::mutex> lock(handle->state->mutex);
    return handle->state->tid;
}

}  // namespace

void* OSYS::CreateThread(void (*fn)(unsigned long), unsigned long param) {
    // A null function gives a null handle without starting anything. The logged number and tid are
    // then 0.
    ThreadHandle* handle = fn ? Start([fn, param] { fn(param); }) : nullptr;
    LOGIT("OSYS::CreateThread returned %08x, tid= %04x\n", handle ? handle->number : 0u, Tid(handle));
    return handle;
}

void* OSYS::CreateThread2(int (*fn)(unsigned long), unsigned long param) {
    // The function's int result is discarded.
    ThreadHandle* handle = fn ? Start([fn, param] { fn(param); }) : nullptr;
    LOGIT("OSYS::CreateThread2 returned hthread= %08x, tid= %04x\n", handle ? handle->number : 0u,
          Tid(handle));
    return handle;
}

void* OSYS::CreateThread3(int (*fn)(unsigned long), unsigned long a, unsigned long b) {
    auto* block = static_cast<THREADPARAM3*>(std::malloc(sizeof(THREADPARAM3)));
    AssertMsg(block != nullptr, "pparm", "osys", __LINE__, "", 0);
    if (!block) return nullptr;
    *block = THREADPARAM3{kThreadParamMarker, a, b};
    ThreadHandle* handle =
        fn ? Start([fn, block] { fn(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(block))); })
           : nullptr;
    // The block is freed here only when no thread was started; once a thread runs, this code never
    // frees it.
    if (!handle) std::free(block);
    LOGIT("OSYS::CreateThread3 returned %08x, tid= %04x\n", handle ? handle->number : 0u, Tid(handle));
    return handle;
}

// Returns 1 and deletes the handle once the thread has ended. Returns 0 on a timeout, leaving the
// handle usable for a later wait.
int OSYS::WaitThread(void* thread, int timeoutMs) {
    AssertMsg(thread != nullptr, "hThread!=NULL", "osys", __LINE__, "", 0);
    if (!thread) return 0;
    auto* handle = static_cast<ThreadHandle*>(thread);
    if (timeoutMs != 0) LOGIT("OSYS::WaitThread hThread=%08x, timeout= %d\n", handle->number, timeoutMs);
    bool done;
    {
        std::unique_lock<std::mutex> lock(handle->state->mutex);
        const auto ended = [&] { return handle->state->done; };
        // A positive timeout waits at most that many milliseconds. Zero or a negative value waits
        // without limit.
        if (timeoutMs > 0) {
            done = handle->state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
        } else {
            handle->state->changed.wait(lock, ended);
            done = true;
        }
    }
    if (!done) {
        LOGIT("OSYS::WaitThread hThread=%08x timeout= %d failed\n", handle->number, timeoutMs);
        return 0;
    }
    // After a successful wait the handle is freed and must not be passed again.
    delete handle;
    return 1;
}

int OSYS::GetCurrentThreadId() {
    return static_cast<int>(platform::ThreadId());
}

void OSYS::Sleep(int ms) {
    // Negative times become 0.
    platform::SleepMilliseconds(ms > 0 ? static_cast<unsigned>(ms) : 0);
}

unsigned long OSYS::GetLastError() {
    return static_cast<unsigned long>(platform::LastError());
}

STRING OSYS::GetLastErrorString(unsigned long code) {
    // -4711 stands for the current last error, in either width of the argument.
    if (code == static_cast<unsigned long>(-4711L) || code == 0xFFFFEDA1ul) code = GetLastError();
    // Codes above 0x7FFFFFFF would turn negative as int, so they get no text. Such codes, and
    // numbers strerrordesc_np does not know, produce "<no error>".
    const char* text = code <= 0x7FFFFFFFul ? strerrordesc_np(static_cast<int>(code)) : nullptr;
    if (!text) return STRING("<no error>");
    STRING out(text);
    // The text is cut to 255 characters before trailing CR and LF are trimmed.
    if (out.Length() > 255) out.Cut(255);
    out.TrimCrLf();
    return out;
}
