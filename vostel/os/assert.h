// AssertMsg: the assertion report of the library. A failed condition is logged, appended to
// "assert.log" and (unless silenced) shown to the user; the report returns and the caller goes on,
// so reports are diagnostics, not error handling.
#pragma once

#include <functional>
#include <string>

int AssertMsg(int ok, const char* condition, const char* sourcePath, int line, const char* info, int silent);

// What a report carries to the report hook.
struct ASSERTREPORT {
    std::string condition;
    std::string source;   // the short source tag ("strings", "dynarray", ...)
    int line = 0;
    std::string info;
    int silent = 0;
    std::string details;  // the details block as written to "assert.log"
};

namespace halvo {

// A process-wide receiver of assertion reports that show no box (silent, no-assert, or no window
// system). Tests register one to see reports; an empty function removes it. Returns the old hook.
using AssertHook = std::function<void(const ASSERTREPORT&)>;
AssertHook SetAssertHook(AssertHook hook);

// Asks the user whether to continue after a non-silent report: returns 1 to go on, 0 to stop.
// Until the window system provides the Yes/No box, the default treats the report as silent.
using AssertAsker = int (*)(const char* title, const char* message);
AssertAsker SetAssertAsker(AssertAsker asker);

// The application name used in the report's title and in the "assert.log" header.
void SetAppName(const std::string& name);
std::string AppName();

// Scope for code that provokes reports on purpose (tests, fuzz targets): while one lives, every
// report is counted here, treated as silent and kept out of the log and "assert.log".
class AssertCounter {
public:
    AssertCounter();
    ~AssertCounter();
    AssertCounter(const AssertCounter&) = delete;
    AssertCounter& operator=(const AssertCounter&) = delete;
    int Count() const;
    const ASSERTREPORT& Last() const;

private:
    struct State;
    State* state_;
    AssertHook previous_;
};

}  // namespace halvo
