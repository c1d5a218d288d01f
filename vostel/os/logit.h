// The diagnostic log: LOGIT and LOGIF write prefixed lines when logging is on; LOGITARG acts on
// the logging switches ("/LOGIT", "/LOGITKEEP", "/LOGITHARD", "/LOG:", "/D:", "/LOGDEBUG",
// "/LOGITCLOSE", "/NOASSERT"). All state is process-wide; lines from all threads are serialised.
#pragma once

#include <cstdint>

int LOGIT(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int LOGIF(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int LOGITARG(const char* arg);
void LOGITKEY(unsigned long msg, unsigned long wParam, unsigned long lParam);

// The allocation hook of the debug allocator. There is no such allocator here, so registering
// breaks is recorded but never triggers; the hook always lets the allocation proceed.
int HalvoAllocHook(int allocType, void* userData, std::size_t size, int blockType, long request,
                   const unsigned char* file, int line);
void HalvoAllocHookBreak(long request, int size, int window);
void HalvoAllocHookSequenceBreak(int* sizes);

namespace halvo {

// Current verbosity and category mask (low 4 bits: verbosity; higher bits: categories).
std::uint32_t LogitLevel();
// The no-assert flag that "/NOASSERT" toggles.
bool NoAssert();
// True while a log is open or debug output is on.
bool LoggingOn();

}  // namespace halvo
