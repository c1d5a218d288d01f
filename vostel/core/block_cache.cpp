// A fixed stack of pointers under a FASTMUTEX. The mutex and the stack are constant-initialised,
// so strings made and destroyed during static initialisation and destruction are safe.
#include "vostel/core/block_cache.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "vostel/os/fastmutex.h"

namespace halvo {
namespace {

struct Cache {
    FASTMUTEX lock;
    char* areas[kMaxCachedBlocks] = {};
    int count = 0;
    std::atomic<bool> off{false};
};

constinit Cache cache;

class Hold {
public:
    Hold() { cache.lock.Obtain(); }
    ~Hold() { cache.lock.Release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

}  // namespace

char* BlockNew(int size) {
    if (size <= 0) return nullptr;
    if (size == kCachedBlockSize && !cache.off.load(std::memory_order_acquire)) {
        Hold hold;
        if (!cache.off.load(std::memory_order_relaxed) && cache.count > 0) {
            char* p = cache.areas[--cache.count];
            std::memset(p, 0, kCachedBlockSize);
            return p;
        }
    }
    // Large areas come from the system already cleared, so calloc saves a pass over them.
    return static_cast<char*>(std::calloc(1, static_cast<std::size_t>(size)));
}

void BlockDelete(char* p, int size) {
    if (p == nullptr) return;
    if (size == kCachedBlockSize && !cache.off.load(std::memory_order_acquire)) {
        Hold hold;
        if (!cache.off.load(std::memory_order_relaxed) && cache.count < kMaxCachedBlocks) {
            cache.areas[cache.count++] = p;
            return;
        }
    }
    std::free(p);
}

void BlockCacheFlush() {
    if (cache.off.load(std::memory_order_acquire)) return;
    Hold hold;
    cache.off.store(true, std::memory_order_release);
    while (cache.count > 0) std::free(cache.areas[--cache.count]);
}

int BlockCacheCount() {
    if (cache.off.load(std::memory_order_acquire)) return 0;
    Hold hold;
    return cache.count;
}

}  // namespace halvo
