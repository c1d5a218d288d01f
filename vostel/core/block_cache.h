// The process-wide cache of small buffer areas under BINARY: released 96-byte areas wait on a
// stack for the next small string, so short texts come and go without touching the heap.
#pragma once

namespace halvo {

inline constexpr int kCachedBlockSize = 96;  // the only area size the cache keeps
inline constexpr int kMaxCachedBlocks = 127;

// A zero-filled area of size bytes, or nullptr when the heap has none. Areas of any other size
// than kCachedBlockSize are plain calloc blocks, which BINARY may grow with realloc.
char* BlockNew(int size);

// Releases an area that BlockNew gave out with the same size.
void BlockDelete(char* p, int size);

// Frees the cached areas and switches the cache off for good; from then on every area comes
// from and goes to the heap directly.
void BlockCacheFlush();

// How many areas wait in the cache (for tests and diagnostics).
int BlockCacheCount();

}  // namespace halvo
