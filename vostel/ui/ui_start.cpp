#include "vostel/ui/ui_start.h"

#include <mutex>
#include <string>

#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/os/mutexsem.h"
#include "vostel/ui/window.h"

namespace halvo::ui {

namespace {

int WaitServingMessages(const std::function<int(int)>& attempt, int timeoutMs) {
    return WINDOW::WinWaitForSingleObject(attempt, timeoutMs);
}

// Misuse the window system refuses (a destroyed handle, a bad template, ...) is an assertion
// report of its own, silent as such failures are; its diagnostic lines go to the log.
void RouteReport(winsys::ReportKind kind, const std::string& text) {
    if (kind == winsys::ReportKind::Fault) {
        AssertMsg(0, text.c_str(), "winsys", 0, nullptr, 1);
    } else {
        LOGIT("%s\n", text.c_str());
    }
}

}  // namespace

int AskAssertYesNo(const char* title, const char* message) {
    return MessageBox(nullptr, message, title, MB_YESNO | MB_ICONERROR | MB_SETFOREGROUND) == IDYES ? 1 : 0;
}

void StartWindowSystem() {
    static std::once_flag started;
    std::call_once(started, [] {
        if (AssertAsker previous = SetAssertAsker(&AskAssertYesNo)) SetAssertAsker(previous);
        SetWinWaitHook(&WaitServingMessages);
        winsys::SetReportSink(&RouteReport);
    });
}

}  // namespace halvo::ui
