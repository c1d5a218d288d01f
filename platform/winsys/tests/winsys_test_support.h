// Test support for the window system: a window procedure that records what it sees (sent or
// posted, parameters), expected sequences written as data with entries that may be absent,
// in-memory dialog templates, and a sink that keeps the model's reports.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/winsys/automation.h"
#include "platform/winsys/report.h"
#include "platform/winsys/winsys.h"

namespace winsys_test {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool posted;
    UINT code;       // WM_NOTIFY: the notification code
    bool focusNote;  // WM_COMMAND telling of a control's focus (EN_SETFOCUS, CBN_KILLFOCUS, ...)
};

enum class How { Sent, Posted, Any };

struct Expect {
    UINT msg;
    How how = How::Sent;
    std::optional<WPARAM> wParam;
    std::optional<LPARAM> lParam;
    bool optional = false;
    std::optional<UINT> code;  // WM_NOTIFY's notification code
};

inline Expect Sent(UINT msg, std::optional<WPARAM> w = std::nullopt, std::optional<LPARAM> l = std::nullopt) {
    return Expect{msg, How::Sent, w, l, false, std::nullopt};
}
inline Expect Posted(UINT msg, std::optional<WPARAM> w = std::nullopt,
                     std::optional<LPARAM> l = std::nullopt) {
    return Expect{msg, How::Posted, w, l, false, std::nullopt};
}
inline Expect Notify(UINT code) {
    return Expect{WM_NOTIFY, How::Sent, std::nullopt, std::nullopt, false, code};
}
inline Expect Maybe(Expect e) {
    e.optional = true;
    return e;
}

const char* MessageName(UINT msg);

// Records the messages of every window whose procedure (or dialog procedure) is wired to it.
class Recorder {
public:
    void Add(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
        bool posted = winsys::TakeDispatchedPosted(hwnd, msg, w, l);
        UINT code = msg == WM_NOTIFY && l ? reinterpret_cast<const NMHDR*>(l)->code : 0;
        bool focusNote = msg == WM_COMMAND && IsFocusNote(reinterpret_cast<HWND>(l), HIWORD(w));
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(Seen{hwnd, msg, w, l, posted, code, focusNote});
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.clear();
    }
    // The recorded messages of one window (null: all) among the numbers listed.
    std::vector<Seen> Of(HWND hwnd, const std::vector<UINT>& wanted, bool withFocusNotes = false) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Seen> out;
        for (const Seen& s : seen_) {
            if (hwnd && s.hwnd != hwnd) continue;
            if (s.focusNote && !withFocusNotes) continue;
            if (std::find(wanted.begin(), wanted.end(), s.msg) == wanted.end()) continue;
            out.push_back(s);
        }
        return out;
    }
    // Compares the recorded messages of hwnd whose numbers the expectation names with it.
    // Focus notifications are left out unless asked for.
    ::testing::AssertionResult Matches(HWND hwnd, const std::vector<Expect>& expected,
                                       bool withFocusNotes = false) const;
    static bool IsFocusNote(HWND control, UINT code);

private:
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

Recorder& TheRecorder();

// A window procedure and a dialog procedure that record, then do the default.
LRESULT RecordingWindowProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR RecordingDialogProc(HWND, UINT, WPARAM, LPARAM);

platform::DialogControl Control(const char* cls, const char* text, int id, DWORD style, int x = 10,
                                int y = 10, int cx = 50, int cy = 14);
platform::DialogTemplate Template(const char* caption, std::vector<platform::DialogControl> controls,
                                  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                                DS_SETFONT);

// Records what a control's own procedure sees (it is subclassed; the original still answers).
void RecordControl(HWND control);

// Keeps the model's reports while it lives.
class ReportCatcher {
public:
    ReportCatcher();
    ~ReportCatcher();
    std::vector<std::string> Faults() const;
    std::vector<std::string> Logs() const;
    bool FaultContains(const std::string& part) const;

private:
    winsys::ReportSink previous_;
};

// Runs the calling thread's messages until none are left (a modeless dialog's loop).
void RunPending(HWND dialog = nullptr);

}  // namespace winsys_test
