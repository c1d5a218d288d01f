// Test support for the windowing classes: a sandbox with the registry and HOME in the test's
// folder, a thread that drives dialogs through automation while the test's thread sits in a
// modal loop, and a recording dialog whose messages are compared with expected sequences given
// as data (message, sent or posted, parameters, may be absent).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/winsys/automation.h"
#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/tests/os_sandbox.h"
#include "vostel/ui/dialog.h"
#include "vostel/ui/ui_start.h"

namespace uitest {

namespace au = winsys::automation;

// Runs driver on a thread of its own (the person at the screen) while work runs here.
template <class WORK>
auto WithDriver(std::function<void()> driver, WORK&& work) {
    auto person = std::async(std::launch::async, std::move(driver));
    auto result = work();
    person.get();
    return result;
}

// Waits for a top-level window and fails the test with automation's message when it never comes.
inline HWND Await(const au::Path& path, int timeoutMs = 5000) {
    const au::Found found = au::WaitForWindow(path, timeoutMs);
    EXPECT_TRUE(found) << found.message;
    return found.hwnd;
}

inline HWND Item(HWND dialog, int id) {
    const au::Found found = au::FindIn(dialog, {au::Match::Id(id)});
    EXPECT_TRUE(found) << found.message;
    return found.hwnd;
}

// How long automation waits for a window's thread to take an input.
inline constexpr int kSessionMs = 1000;

inline void Ok(const au::Outcome& outcome) {
    EXPECT_TRUE(outcome) << outcome.message;
}

enum class Via { Sent, Posted };
inline constexpr LPARAM kAny = static_cast<LPARAM>(0x7E57A11);

struct MESSAGE {
    UINT msg = 0;
    Via via = Via::Sent;
    int target = 0;  // control id of the window it went to; 0: the dialog itself
    WPARAM wParam = static_cast<WPARAM>(kAny);
    LPARAM lParam = kAny;
};

struct EXPECTED : MESSAGE {
    bool mayBeAbsent = false;
};

inline std::string Describe(const MESSAGE& m) {
    std::ostringstream out;
    out << "0x" << std::hex << m.msg << (m.via == Via::Posted ? " posted" : " sent") << std::dec << " to "
        << m.target;
    if (m.wParam != static_cast<WPARAM>(kAny)) out << " w=0x" << std::hex << m.wParam << std::dec;
    if (m.lParam != kAny) out << " l=" << m.lParam;
    return out.str();
}

// A dialog that writes down the messages of interest: those its procedure gets (sent, unless it
// is the dispatch of the queued message just seen) and those its modal loop takes from the queue
// (posted).
class RECORDINGDIALOG : public DIALOG {
public:
    using DIALOG::DIALOG;
    std::vector<MESSAGE> log;
    std::set<UINT> watched{WM_INITDIALOG,      WM_COMMAND,     WM_HELP,  WM_CLOSE,
                           WM_DESTROY,         WM_KEYDOWN,     WM_CHAR,  WM_LBUTTONDOWN,
                           WM_LBUTTONUP,       WM_SYSCOMMAND,  WM_TIMER, WM_DIALOG_DISMISS,
                           WM_DIALOG_INITDONE, WM_WINDOW_GETID};

    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (watched.count(message)) {
            const bool dispatch = pendingDispatch_ && lastPosted_.msg == message && lastPosted_.target == 0 &&
                                  lastPosted_.wParam == wParam && lastPosted_.lParam == lParam;
            if (dispatch) {
                pendingDispatch_ = false;
            } else {
                log.push_back(MESSAGE{message, Via::Sent, 0, wParam, lParam});
            }
        }
        return DIALOG::DlgProc(message, wParam, lParam);
    }

    // Takes the thread's queued messages as a modal loop would, without one (for steps the test
    // takes on its own thread).
    void Pump() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (PreProcessMessage(&msg)) continue;
            if (msg.message == WM_DIALOG_DISMISS) continue;
            if (hWnd && IsDialogMessage(hWnd, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

protected:
    int PreProcessMessage(MSG* msg) override {
        if (watched.count(msg->message)) {
            const int target = msg->hwnd == hWnd ? 0 : GetDlgCtrlID(msg->hwnd);
            lastPosted_ = MESSAGE{msg->message, Via::Posted, target, msg->wParam, msg->lParam};
            pendingDispatch_ = true;
            log.push_back(lastPosted_);
        }
        return 0;
    }

private:
    MESSAGE lastPosted_;
    bool pendingDispatch_ = false;
};

// Whether the recorded messages follow the expected ones; the explanation lists both.
inline ::testing::AssertionResult Follows(const std::vector<MESSAGE>& recorded,
                                          const std::vector<EXPECTED>& expected) {
    std::size_t r = 0;
    std::string why;
    for (const EXPECTED& e : expected) {
        const bool fits = r < recorded.size() && recorded[r].msg == e.msg && recorded[r].via == e.via &&
                          recorded[r].target == e.target &&
                          (e.wParam == static_cast<WPARAM>(kAny) || recorded[r].wParam == e.wParam) &&
                          (e.lParam == kAny || recorded[r].lParam == e.lParam);
        if (fits) {
            ++r;
        } else if (!e.mayBeAbsent) {
            why = "expected " + Describe(e) + " at " + std::to_string(r);
            break;
        }
    }
    if (why.empty() && r == recorded.size()) return ::testing::AssertionSuccess();
    if (why.empty()) why = "more messages than expected from " + std::to_string(r);
    std::string all = why + "\nrecorded:";
    for (const MESSAGE& m : recorded) all += "\n  " + Describe(m);
    return ::testing::AssertionFailure() << all;
}

// The sandbox for every windowing test: registry, HOME and the shell inside the test's folder,
// reports of the window system counted, and nobody's answers guessed.
class UiTest : public OsSandboxTest {
protected:
    void SetUp() override {
        OsSandboxTest::SetUp();
        halvo::ui::StartWindowSystem();
        winsys::SetUnansweredPolicy(winsys::UnansweredPolicy::Guess);
        HALVOAPP::SetLanguage(9);
    }
    void TearDown() override {
        au::ClearScriptedAnswers();
        OsSandboxTest::TearDown();
    }
};

}  // namespace uitest
