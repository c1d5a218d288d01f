// WINDOW: a thin object over a window handle. Copies refer to the same window and an object owns
// its window only when it made it (DIALOG). WinProc is the object's own message handling, reached
// through SubclassWindow or, for dialogs, message 1091.
#pragma once

#include <functional>

#include "platform/winsys/win_defs.h"
#include "vostel/core/string.h"

class WINDOW {
public:
    HWND hWnd = nullptr;
    int id = 0;
    unsigned long Reserved = 0;
    WNDPROC SubclassProc = nullptr;  // the window's own procedure once subclassed; a dialog's hook

    WINDOW() = default;
    // A window with id 0 (a dialog) is known by its hidden "IDW#" child, else by asking it (1091).
    explicit WINDOW(HWND window);
    WINDOW(const WINDOW&) = default;
    WINDOW& operator=(const WINDOW&) = default;
    virtual ~WINDOW();

    // The object's own handling: 1091 writes the id to the int at the first parameter; everything
    // else goes to the window's procedure from before SubclassWindow (0 when there is none).
    virtual LRESULT WinProc(UINT message, WPARAM wParam, LPARAM lParam);

    void Show();
    void Hide();
    void Enable();
    void Disable();
    void Enable(int enable) { enable ? Enable() : Disable(); }
    int IsVisible() const;
    int IsEnabled() const;
    // Position in the parent's client area (screen for top-level windows), size in pixels.
    void Move(int x, int y);
    void Size(int cx, int cy);
    void Move(int x, int y, int cx, int cy);
    RECT GetRect() const;        // screen coordinates
    RECT GetClientRect() const;  // client coordinates (left and top 0)
    SIZE GetSize() const;
    void SetText(const char* text);
    STRING GetText() const;
    int GetId() const { return id; }
    HWND GetHandle() const { return hWnd; }
    WINDOW GetParent() const;
    WINDOW GetOwner() const;
    // The child with the control id.
    WINDOW SubWin(int childId) const;
    // Whether the window's class is className (case ignored).
    int IsClass(const char* className) const;
    int IsPushbutton() const;
    int IsRadiobutton() const;
    void AddStyle(DWORD bits);
    void RemoveStyle(DWORD bits);
    void AddStyleEx(DWORD bits);
    // Centres the window over another (the work area when none).
    void CenterOver(HWND other);
    // Keep the window's place and size under HKEY_CURRENT_USER "Software\Halvo\<appKey>", value
    // name; RestoreWindowPos returns 1 when a stored place was applied.
    int StoreWindowPos(const char* appKey, const char* name) const;
    int RestoreWindowPos(const char* appKey, const char* name);
    void SetTopmost(int on);
    // 0 (invisible) to 255 (opaque).
    void SetTransparency(int alpha);
    // A font by face name and point size (bold when weight >= 700) set on the window; the caller
    // deletes it (WINDOWFONT does that for it).
    HFONT LoadFont(const char* face, int pointSize, int weight = 400);
    // A WM_TIMER every ms milliseconds; 1 when started.
    int StartTimer(UINT_PTR timerId, UINT ms);
    void StopTimer(UINT_PTR timerId);
    // The window's messages go to WinProc from now on; 1 when done.
    int SubclassWindow();

    // The folder browser: the chosen folder without a trailing separator, or an empty STRING.
    static STRING BrowseFolder(HWND owner, const char* title, const char* startFolder);
    // Dispatches the calling thread's waiting messages; 0 once WM_QUIT was seen (it is posted
    // again for the loop that owns it), else 1.
    static int WinProcessMessages();
    // Waits for an object while the thread's messages keep flowing: attempt(ms) gives 1 when
    // the object was obtained, 0 when not yet, -1 on failure. Returns 1, 0 (timeout) or -1.
    static int WinWaitForSingleObject(const std::function<int(int timeoutMs)>& attempt, int timeoutMs);
    // Registers an application window class whose windows use the default procedure (or proc).
    static int RegClass(const char* className, WNDPROC proc = nullptr, UINT style = 0, int extraBytes = 0);

    bool operator==(const WINDOW& other) const { return hWnd == other.hWnd; }

protected:
    // The id of a window: its control id; for 0 the "IDW#" child's number, else what 1091 gives.
    static int IdOf(HWND window);
    static LRESULT SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
