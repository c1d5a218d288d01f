/*
 * Turns a failed condition into a report. AssertMsg builds a details block in German or English,
 * logs it and appends it to "assert.log", then either hands it to the hook or asks the user
 * through the asker, and ends the process when the user declines. Hook, asker and application name
 * live in one process-wide AssertState, which the setters change under its mutex. AssertCounter
 * swaps in a counting hook and raises the state's counter, so reports inside its scope stay silent
 * and unlogged. Scopes must end in reverse order of creation, because each destructor puts back
 * the hook it replaced.
 */
#include "vostel/os/assert.h"

#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/process.h"
#include "platform/system_error.h"
#include "vostel/os/clock_text.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"

namespace {

// The value HALVOAPP::GetLanguage() returns for German; every other value selects the English
// texts.
constexpr int kGerman = 7;

// The mutex guards hook, asker and appName; counters is atomic and is read without the mutex.
struct AssertState {
    std::mutex mutex;
    halvo::AssertHook hook;
    halvo::AssertAsker asker = nullptr;
    std::string appName;
    std::atomic<int> counters{0};  // live AssertCounter scopes
};

AssertState& State() {
    // Allocated once and never deleted, so reports and setters still find it while static objects
    // are being destroyed.
    static AssertState* state = new AssertState;
    return *state;
}

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Measures with a copy of the argument list, because a va_list can be consumed only once, then
// formats into a string of that length. size()+1 lets vsnprintf write its terminator into the slot
// std::string keeps after the text. A formatting error (negative length) gives an empty string.
std::string Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    va_end(args);
    return text;
}

// Keeps what follows the last '/', '\\' or ':'; "C:\\src\\dynarray.cpp" gives "dynarray.cpp".
std::string SourceTag(const char* path) {
    if (!path) return "<null>";
    const char* tag = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') tag = p + 1;
    }
    return tag;
}

const char kMessageEnglish[] =
    "Unexpected condition encountered!\n\nPlease contact us via our web site and \nprovide the following "
    "information (logged \nin assert.log file in the program's \ninstallation folder):\n\n%s\nDo you want to "
    "try to continue with the program?";
const char kMessageGerman[] =
    "Es ist eine unerwartete Situation aufgetreten!\n\nBitte melden Sie die Umst\xC3\xA4nde des Fehlers und die "
    "folgenden\nInformationen an uns (siehe auch Datei assert.log im Ordner,\nin dem das Programm installiert "
    "wurde):\n\n%s\nWollen Sie jetzt versuchen mit dem Programm fortzufahren?";

// The relative name resolves against the current directory. A file that cannot be opened drops the
// entry without any report. It is called without the state lock held, since AppName takes that
// lock.
void AppendToAssertLog(const std::string& details) {
    std::FILE* log = std::fopen("assert.log", "ab");
    if (!log) return;
    std::string header = Printf("--- %s --- %s %s ---\r\n\r\n", halvo::AppName().c_str(),
                                halvo::CurrentDateLocalizedText().c_str(),
                                halvo::CurrentTimeLocalizedText().c_str());
    std::fputs(header.c_str(), log);
    std::fputs(details.c_str(), log);
    std::fputs("\r\n\r\n", log);
    std::fclose(log);
}

}  // namespace

int AssertMsg(int ok, const char* condition, const char* sourcePath, int line, const char* info, int silent) {
    if (ok) return 1;
    // Saved first and restored on each return, so logging and file output don't change the errno
    // the caller sees.
    int savedErrno = errno;
    AssertState& s = State();

    // Read before any text or file is built, since those calls may overwrite the last error; a
    // code of 0 leaves the error text empty.
    int code = platform::LastError();
    std::string errorText = code ? platform::ErrorText(code) : std::string();
    ASSERTREPORT report;
    report.condition = condition ? condition : "<null>";
    report.source = SourceTag(sourcePath);
    report.line = line;
    report.info = info ? info : "<null>";
    report.silent = silent;

    bool german = HALVOAPP::GetLanguage() == kGerman;
    report.details =
        german ? Printf("    Bedingung: %s\r\n    Datei: %s Zeile %d\r\n    Code : %dL (%s)\r\n    Info : %s\r\n",
                        report.condition.c_str(), report.source.c_str(), line, code, errorText.c_str(),
                        report.info.c_str())
               : Printf("    Condition: %s\r\n    Location : %s line %d\r\n    Last Err.: %dL (%s)\r\n"
                        "    Add. Info: %s\r\n",
                        report.condition.c_str(), report.source.c_str(), line, code, errorText.c_str(),
                        report.info.c_str());

    // Reports provoked on purpose under an AssertCounter stay out of the log and "assert.log".
    bool counted = s.counters > 0;
    if (!counted) {
        LOGIT("*** ASSERTION FAILED: \r\n%s\n", report.details.c_str());
        AppendToAssertLog(report.details);
    }

    // Copied under the lock and called only after it is released, so a hook or asker may call
    // SetAssertHook or AppName without blocking on the non-recursive mutex.
    halvo::AssertAsker asker;
    halvo::AssertHook hook;
    {
        std::lock_guard lock(s.mutex);
        asker = s.asker;
        hook = s.hook;
    }
    // While no asker is set, every report takes this path and counts as silent; the hook sees the
    // report either way.
    if (counted || halvo::NoAssert() || silent || !asker) {
        if (hook) hook(report);
        errno = savedErrno;
        return 1;
    }

    std::string message = Printf(german ? kMessageGerman : kMessageEnglish, report.details.c_str());
    std::string title = halvo::AppName() + " / " + halvo::CurrentTimeLocalizedText();
    // A non-zero answer lets the program go on, and the report returns 1 as on every other return.
    if (asker(title.c_str(), message.c_str())) {
        errno = savedErrno;
        return 1;
    }
    // The user chose to stop: without a debugger to break into, end the process in order.
    LOGIT("AssertMsg: program stopped at the user's request\n");
    LOGITARG("/LOGITCLOSE");
    // std::exit does not unwind this frame, so the log switch above runs first.
    std::exit(EXIT_FAILURE);
}

namespace halvo {

// Swaps under the lock and returns the replaced hook, so a caller can put it back later.
AssertHook SetAssertHook(AssertHook hook) {
    std::lock_guard lock(State().mutex);
    std::swap(State().hook, hook);
    return hook;
}

AssertAsker SetAssertAsker(AssertAsker asker) {
    std::lock_guard lock(State().mutex);
    std::swap(State().asker, asker);
    return asker;
}

void SetAppName(const std::string& name) {
    std::lock_guard lock(State().mutex);
    State().appName = name;
}

// Derived once from the executable path when no name was set: "/opt/tool/bin/app" gives "app". A
// path without '/' is kept whole, since npos+1 wraps to 0.
std::string AppName() {
    std::lock_guard lock(State().mutex);
    if (State().appName.empty()) {
        std::string exe = platform::ExecutablePath();
        State().appName = exe.substr(exe.find_last_of('/') + 1);
    }
    return State().appName;
}

struct AssertCounter::State {
    std::mutex mutex;
    int count = 0;
    ASSERTREPORT last;
};

// The hook captures the raw state pointer, and the destructor restores the previous hook before it
// deletes that state.
AssertCounter::AssertCounter() : state_(new State) {
    State* state = state_;
    previous_ = SetAssertHook([state](const ASSERTREPORT& report) {
        std::lock_guard lock(state->mutex);
        ++state->count;
        state->last = report;
    });
    ::State().counters++;
}

// The counting hook is put back before the state it points to is freed.
AssertCounter::~AssertCounter() {
    ::State().counters--;
    SetAssertHook(previous_);
    delete state_;
}

int AssertCounter::Count() const {
    std::lock_guard lock(state_->mutex);
    return state_->count;
}

// The reference outlives the lock. It stays valid until the counter ends, but each later report
// overwrites it; before any report it holds a default ASSERTREPORT.
const ASSERTREPORT& AssertCounter::Last() const {
    std::lock_guard lock(state_->mutex);
    return state_->last;
}

}  // namespace halvo
