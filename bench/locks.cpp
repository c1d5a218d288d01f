// Uncontended obtain/release of the library's locks against the standard library's recursive
// mutexes; every DYNARRAY operation pays for one MUTEXSEM round trip, the block cache for one
// FASTMUTEX round trip.
#include <benchmark/benchmark.h>

#include <mutex>

#include "vostel/os/fastmutex.h"
#include "vostel/os/mutexsem.h"

static void BM_FastMutex(benchmark::State& state) {
    FASTMUTEX lock;
    for (auto _ : state) {
        lock.Obtain();
        lock.Release();
    }
}
BENCHMARK(BM_FastMutex);

static void BM_StdRecursiveMutex(benchmark::State& state) {
    std::recursive_mutex lock;
    for (auto _ : state) {
        lock.lock();
        lock.unlock();
    }
}
BENCHMARK(BM_StdRecursiveMutex);

static void BM_MutexSem(benchmark::State& state) {
    MUTEXSEM lock;
    for (auto _ : state) {
        lock.Obtain(-1);
        lock.Release();
    }
}
BENCHMARK(BM_MutexSem);

static void BM_StdRecursiveTimedMutex(benchmark::State& state) {
    std::recursive_timed_mutex lock;
    for (auto _ : state) {
        lock.lock();
        lock.unlock();
    }
}
BENCHMARK(BM_StdRecursiveTimedMutex);

// Contended: threads take turns on one lock.
static void BM_MutexSemContended(benchmark::State& state) {
    static MUTEXSEM lock;
    for (auto _ : state) {
        lock.Obtain(-1);
        benchmark::DoNotOptimize(&lock);
        lock.Release();
    }
}
BENCHMARK(BM_MutexSemContended)->Threads(2);

static void BM_FastMutexContended(benchmark::State& state) {
    static FASTMUTEX lock;
    for (auto _ : state) {
        lock.Obtain();
        benchmark::DoNotOptimize(&lock);
        lock.Release();
    }
}
BENCHMARK(BM_FastMutexContended)->Threads(2);
