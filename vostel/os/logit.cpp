#include "vostel/os/logit.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/disk.h"
#include "platform/process.h"
#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"
#include "vostel/os/clock_text.h"

namespace {

// Longest log line, prefix and CR LF included, as the original's 8192-byte line area allows.
constexpr std::size_t kMaxLine = 8191;

enum class OpenMode { Replace, Keep, Hard };

struct LogState {
    std::recursive_mutex mutex;  // serialises lines; recursive because a report may log
    std::FILE* file = nullptr;
    bool ownsFile = false;  // false for the standard streams
    bool hard = false;      // every line goes through to the disk
    std::atomic<bool> fileOpen{false};
    std::atomic<bool> debug{false};
    std::atomic<std::uint32_t> level{0};
    std::atomic<bool> noAssert{false};
    std::int64_t timeBase = -1;
};

// Never destroyed: threads and static destructors may log until the very end of the process.
LogState& State() {
    static LogState* state = new LogState;
    return *state;
}

bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

void WriteRaw(LogState& s, const char* data, std::size_t n) {
    if (s.file) {
        std::fwrite(data, 1, n, s.file);
        std::fflush(s.file);
        if (s.hard) platform::FlushToDisk(s.file);
    }
    if (s.debug) platform::DebugOutput(std::string(data, n));
}

// Formats and writes one line with its prefix; the caller has checked that logging is on.
void WriteLine(const char* fmt, va_list args) {
    LogState& s = State();
    bool tooLong = false;
    {
        std::lock_guard lock(s.mutex);
        std::int64_t now = platform::NowMilliseconds();
        if (s.timeBase < 0) s.timeBase = now;
        char line[kMaxLine + 2];  // room for the CR before a final LF
        int prefix = std::snprintf(line, kMaxLine + 1, "[%04u.%02d:%03x] ",
                                   static_cast<unsigned>((now - s.timeBase) / 1000),
                                   static_cast<int>(now % 1000 / 10), platform::ThreadId() & 0xFFFu);
        std::size_t room = kMaxLine + 1 - static_cast<std::size_t>(prefix);
        std::size_t textLen;
        if (std::strchr(fmt, '%')) {
            int n = std::vsnprintf(line + prefix, room, fmt, args);
            textLen = n < 0 ? 0 : static_cast<std::size_t>(n);
        } else {
            textLen = std::strlen(fmt);
            std::memcpy(line + prefix, fmt, std::min(textLen, room - 1));
        }
        if (textLen >= room) {
            tooLong = true;
            textLen = room - 1;
        }
        std::size_t len = static_cast<std::size_t>(prefix) + textLen;
        if (len > 0 && line[len - 1] == '\n') {
            line[len - 1] = '\r';
            line[len++] = '\n';
        }
        WriteRaw(s, line, len);
    }
    // Reported outside the lock: the report itself writes a log line.
    if (tooLong) AssertMsg(0, "howmany < sizeof(buf)", "logit", __LINE__, nullptr, 1);
}

void WriteLineF(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    WriteLine(fmt, args);
    va_end(args);
}

void CloseLog(LogState& s) {
    std::lock_guard lock(s.mutex);
    if (s.file && s.ownsFile) std::fclose(s.file);
    s.file = nullptr;
    s.ownsFile = false;
    s.hard = false;
    s.fileOpen = false;
}

std::string UniqueLogName() {
    std::int64_t ms = platform::NowMilliseconds();
    char name[96];
    std::snprintf(name, sizeof name, "LOGIT_%lu_%d_%X.log", static_cast<unsigned long>(ms / 1000),
                  static_cast<int>(ms % 1000), platform::ProcessId());
    return name;
}

void OpenLog(const std::string& target, OpenMode mode) {
    LogState& s = State();
    CloseLog(s);
    std::lock_guard lock(s.mutex);
    if (EqualsNoCase(target, "STDERR")) {
        s.file = stderr;
    } else if (EqualsNoCase(target, "CONSOLE")) {
        // No console window to open here: the process's standard output takes its place.
        s.file = stdout;
    } else {
        std::string path = target.empty()                   ? "logit.log"
                           : EqualsNoCase(target, "UNIQUE") ? UniqueLogName()
                                                            : target;
        s.file = std::fopen(path.c_str(), mode == OpenMode::Keep ? "ab" : "wb");
        s.ownsFile = s.file != nullptr;
    }
    if (!s.file) return;
    s.hard = mode == OpenMode::Hard;
    s.fileOpen = true;
    if (mode == OpenMode::Keep) WriteRaw(s, "\r\n", 2);

    WriteLineF("START LOGGING at %s %s\n", halvo::CurrentDateLocalizedText().c_str(),
               halvo::CurrentTimeText().c_str());
    std::string exe = platform::ExecutablePath();
    std::int64_t size = -1, mtime = 0;
    platform::FileSizeAndTime(exe, size, mtime);
    std::time_t modified = static_cast<std::time_t>(mtime);
    char when[64] = "\n";
    ctime_r(&modified, when);
    WriteLineF("Running as %s %ld bytes, %s", exe.c_str(), static_cast<long>(size), when);
}

// Writes the line when it is selected and logging is on; returns whether it was written (for a
// null format, whether it would have been).
int WriteIfOn(bool selected, const char* fmt, va_list args) {
    LogState& s = State();
    if (!selected || (!s.fileOpen && !s.debug)) return 0;
    if (fmt) WriteLine(fmt, args);
    return 1;
}

}  // namespace

int LOGIT(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int written = WriteIfOn(true, fmt, args);
    va_end(args);
    return written;
}

int LOGIF(int level, const char* fmt, ...) {
    std::uint32_t current = State().level;
    std::uint32_t wanted = static_cast<std::uint32_t>(level);
    bool selected = (current & 0xF) >= (wanted & 0xF) && (level < 16 || (wanted & ~0xFu & current) != 0);
    va_list args;
    va_start(args, fmt);
    int written = WriteIfOn(selected, fmt, args);
    va_end(args);
    return written;
}

int LOGITARG(const char* arg) {
    if (!arg || (arg[0] != '/' && arg[0] != '-')) return 0;
    std::string body(arg + 1);
    std::size_t colon = body.find(':');
    std::string name = body.substr(0, colon);
    bool hasValue = colon != std::string::npos;
    std::string value = hasValue ? body.substr(colon + 1) : std::string();
    LogState& s = State();

    if (EqualsNoCase(name, "LOGIT")) {
        OpenLog(value, OpenMode::Replace);
    } else if (EqualsNoCase(name, "LOGITKEEP")) {
        OpenLog(value, OpenMode::Keep);
    } else if (EqualsNoCase(name, "LOGITHARD")) {
        OpenLog(value, OpenMode::Hard);
    } else if (EqualsNoCase(name, "LOG") && hasValue) {
        s.level |= static_cast<std::uint32_t>(std::atoi(value.c_str()));
        if (!s.fileOpen) OpenLog("", OpenMode::Replace);
        LOGIT("LogitLevel %08x\n", static_cast<unsigned>(s.level));
    } else if (EqualsNoCase(name, "D") && hasValue) {
        s.level |= static_cast<std::uint32_t>(std::atoi(value.c_str()));
    } else if (!hasValue && (EqualsNoCase(name, "LOGDEBUG") || EqualsNoCase(name, "LOGDBG"))) {
        s.debug = true;
    } else if (!hasValue && EqualsNoCase(name, "LOGITCLOSE")) {
        CloseLog(s);
    } else if (!hasValue && EqualsNoCase(name, "NOASSERT")) {
        s.noAssert = !s.noAssert;
    } else {
        return 0;
    }
    return 1;
}

namespace {

// One beep of the hot keys, 100 ms long.
void Tone(DWORD frequency) {
    Beep(frequency, 100);
}

}  // namespace

// Hot keys for the log in list views: Ctrl+Shift with F5 opens it, F6 opens it written through
// to the disk, F7 sends it to a console, F8 closes it. The beeps tell which one was taken.
void LOGITKEY(unsigned long msg, unsigned long, unsigned long lParam) {
    if (msg != WM_NOTIFY || lParam == 0) return;
    const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
    if (key->hdr.code != LVN_KEYDOWN) return;
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_SHIFT) >= 0) return;
    struct HOTKEY {
        int key;
        const char* arg;
        DWORD tones[3];
    };
    static constexpr HOTKEY kHotKeys[] = {
        {0x74, "/LOGIT", {880, 0, 0}},              // F5
        {0x75, "/LOGITHARD", {880, 880, 0}},        // F6
        {0x76, "/LOGIT:CONSOLE", {880, 880, 880}},  // F7
        {0x77, "/LOGITCLOSE", {880, 660, 440}},     // F8
    };
    for (const HOTKEY& hot : kHotKeys) {
        if (key->wVKey != hot.key) continue;
        LOGITARG(hot.arg);
        for (DWORD tone : hot.tones) {
            if (tone) Tone(tone);
        }
        return;
    }
}

// There is no debug allocator to hook into on this platform: breaks are accepted and ignored.
int HalvoAllocHook(int, void*, std::size_t, int, long, const unsigned char*, int) {
    return 1;
}
void HalvoAllocHookBreak(long, int, int) {}
void HalvoAllocHookSequenceBreak(int*) {}

namespace halvo {

std::uint32_t LogitLevel() {
    return State().level;
}
bool NoAssert() {
    return State().noAssert;
}
bool LoggingOn() {
    return State().fileOpen || State().debug;
}

}  // namespace halvo
