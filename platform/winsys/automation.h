// Automation: finds windows and drives them with exactly the input a person gives (a click is
// WM_LBUTTONDOWN and WM_LBUTTONUP through the control's thread queue, keys are WM_KEYDOWN,
// WM_CHAR and WM_KEYUP to the focus window), reads their state, and waits for windows with a
// timeout. Tests drive dialogs from their own thread while the window thread sits in a modal
// loop; unattended runs give scripted answers ("when a box titled X appears, press Yes").
//
// Every action waits (up to the session's timeout) until the window's thread has taken the input
// it caused and what that input posted in turn (a dismissal the dialog posts itself, a close
// request turned into Cancel); on the window's own thread it runs that thread's messages itself
// until none are left. Input that ends the thread's outermost modal loop (OK of a modal dialog, a
// message box's button) counts as taken once the thread has left that loop: the dialog is hidden
// by then (a dialog box of the model destroyed and its owner enabled again), but what the thread
// does after its loop (values written back, the next window) may still be under way. Wait for that
// window, or for the thread, before reading its results.
// Every failure is an Outcome with a message naming what was expected and what is on screen.
#pragma once

#include <string>
#include <vector>

#include "platform/winsys/win_defs.h"

namespace winsys::automation {

inline constexpr int kAnyId = -0x7FFFFFFF;

// One step of a search: every given part must fit. Texts compare exactly, after dropping the "&"
// of a mnemonic; class names compare without case.
struct Match {
    int id = kAnyId;
    std::string className;
    std::string text;

    static Match Id(int id);
    static Match Class(std::string className);
    static Match Text(std::string text);
    static Match ClassText(std::string className, std::string text);
    std::string Describe() const;  // e.g. [class "Button" text "OK" id 1]
};
// A path: the first step names a top-level window, each further step a descendant of the window
// found so far (at any depth).
using Path = std::vector<Match>;
std::string Describe(const Path& path);

struct Found {
    HWND hwnd = nullptr;
    std::string message;  // why nothing was found
    explicit operator bool() const { return hwnd != nullptr; }
};

struct Outcome {
    bool ok = true;
    std::string message;
    explicit operator bool() const { return ok; }
    static Outcome Fail(std::string message) { return Outcome{false, std::move(message)}; }
};

// While a session lives, modal questions wait for answers instead of answering themselves
// ("someone is there"). Sessions nest and may live on any thread.
class Session {
public:
    explicit Session(int timeoutMs = 5000);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    int TimeoutMs() const { return timeoutMs_; }

private:
    int timeoutMs_;
};
bool Attached();
// The wait of actions and of WaitFor* when no timeout is given (the innermost session's, else 5 s).
int DefaultTimeoutMs();

// ---- Finding
Found Find(const Path& path);
Found FindIn(HWND root, const Path& path);
// Waits until the path is found and its window visible; a timeout fails with "expected ... within
// N ms; on screen: ..." listing the visible top-level windows.
Found WaitForWindow(const Path& path, int timeoutMs = -1);
// Waits until the window is gone (destroyed or hidden).
Outcome WaitForClose(HWND hwnd, int timeoutMs = -1);
// The visible top-level windows, one description each (class, caption, id, handle).
std::vector<std::string> OnScreen();
std::string Describe(HWND hwnd);

// ---- Input (each ends when the window's thread has taken it; see above)
Outcome Click(HWND control);
// A click at a point of the control's client area (an up-down's upper or lower arrow, ...).
Outcome ClickAt(HWND control, int x, int y);
Outcome DoubleClick(HWND control);
// Clicks a check box or radio button until it shows the state (BST_*); refuses other buttons.
Outcome SetCheck(HWND button, UINT state);
// Clicks the entry: list box (with Ctrl for another entry of a multiple selection when add is
// set), combo box (opens, picks, closes), tab control (the tab), tree view (the item by its text
// path "a/b/c"), list view (the row).
Outcome Select(HWND control, int index, bool add = false);
Outcome Select(HWND control, const std::string& text, bool add = false);
// Clicks into the field, selects its text and types (WM_CHAR per character) over it.
Outcome TypeText(HWND field, const std::string& text);
// A key to the focus window of the window's thread (hwnd: any window of that thread).
inline constexpr unsigned kShift = 1, kControl = 2, kAlt = 4;
Outcome PressKey(HWND anyWindowOfThread, int virtualKey, unsigned modifiers = 0);
// The system's close request (WM_SYSCOMMAND SC_CLOSE) to the top-level window of hwnd.
Outcome Close(HWND hwnd);
// Runs the thread's messages (own thread) or waits until it took everything posted so far.
Outcome Settle(HWND anyWindowOfThread, int timeoutMs = -1);

// ---- Reading (safe from any thread; never waits for the window's thread)
std::string Text(HWND hwnd);
std::string ClassName(HWND hwnd);
UINT CheckState(HWND button);
bool Enabled(HWND hwnd);
bool Visible(HWND hwnd);
bool Focused(HWND hwnd);  // the focus window of its thread
// Entries of a list or combo box, tabs of a tab control, a tree's items as "a/b/c" paths in
// order, a list view's rows (columns joined with "\t"), a status bar's parts.
std::vector<std::string> Items(HWND control);
std::vector<int> Selection(HWND control);  // selected indexes (a tree: index in Items)
int Value(HWND control);                   // progress, up-down, scroll bar position

// ---- Scripted answers for unattended runs: when a top-level window fitting `window` appears
// (a message box, a dialog, a file question), its actions run as input, in order.
struct Action {
    enum class Kind { Click, Check, Uncheck, Select, Type, Key, Close };
    Kind kind = Kind::Click;
    Path target;  // below the window; empty: the window itself
    std::string text;
    int number = 0;  // Select: index when text is empty; Key: virtual key
    static Action ClickOn(Path target);
    static Action TypeInto(Path target, std::string text);
    static Action SelectIn(Path target, std::string item);
    static Action CheckOn(Path target, bool checked);
    static Action PressKey(int virtualKey);
    static Action CloseWindow();
};
struct ScriptedAnswer {
    Match window;  // usually Match::Text(title)
    std::vector<Action> actions;
    bool repeat = false;  // answer every such window, not just the first
};
void AddScriptedAnswer(ScriptedAnswer answer);
void ClearScriptedAnswers();
// Fails listing every answer that was never used and what is on screen.
Outcome VerifyScriptedAnswersUsed();
// Whether an unused (or repeating) scripted answer fits a window titled so.
bool HasScriptedAnswerFor(const std::string& title);

}  // namespace winsys::automation
