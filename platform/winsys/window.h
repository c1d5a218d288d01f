// Windows of the window system: classes, creation and destruction, the tree of parents, children
// and owners, texts, styles, state (shown, enabled, focus), places in pixels, and the window
// procedures. Handles are never handed out again soon after a window is destroyed, so a stale
// handle is recognised (IsWindow is FALSE, calls on it fail with a report) and never aliases a
// newer window. A window belongs to the thread that created it; its procedure runs only there.
#pragma once

#include <string>

#include "platform/winsys/gdi.h"
#include "platform/winsys/win_constants.h"
#include "platform/winsys/win_defs.h"

// ---- Classes
// Registers an application class; 0 when the name is taken (also by a built-in class) or missing.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* wc);
// The class name as registered; returns the length copied (without the terminating zero).
int GetClassName(HWND hwnd, LPSTR buffer, int bufferSize);

// ---- Creation and destruction
// parent: the parent of a WS_CHILD window, else the owner. menu carries a child's id.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance,
                          param);
}
// Destroys the window, its children and the windows it owns (WM_DESTROY parent first, then
// WM_NCDESTROY children first). Only on the window's own thread.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// ---- Tree
HWND GetParent(HWND hwnd);  // the parent of a child window, else the owner
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);  // GW_OWNER, GW_CHILD, GW_HWNDNEXT, ...
HWND GetTopWindow(HWND hwnd);         // first child; null: the first top-level window
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
// Children (and their children) in z-order; stops when proc returns FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
// Top-level windows of every thread / of one thread.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
HWND FindWindow(LPCSTR className, LPCSTR windowName);  // top-level; a null argument matches all
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
DWORD GetCurrentThreadId();

// ---- Long values: GWL_STYLE, GWL_EXSTYLE, GWLP_ID, GWLP_USERDATA, GWLP_WNDPROC, GWLP_HWNDPARENT,
// and for dialogs DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER. Setting the style sends
// WM_STYLECHANGING/WM_STYLECHANGED as the original does.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
inline LONG GetWindowLong(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}
inline LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

// ---- Texts (UTF-8). Get/Set send WM_GETTEXT/WM_SETTEXT on the window's own thread; from another
// thread GetWindowText reads the stored caption without a send, as the original does.
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int bufferSize);
int GetWindowTextLength(HWND hwnd);
std::string GetWindowTextString(HWND hwnd);  // the whole text, however long

// ---- State
BOOL ShowWindow(HWND hwnd, int cmd);        // returns whether it was visible before
BOOL IsWindowVisible(HWND hwnd);            // visible itself and every parent
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
HWND SetFocus(HWND hwnd);  // on the calling thread's windows; returns the previous focus
HWND GetFocus();           // the calling thread's focus window
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL BringWindowToTop(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);  // asks the driver to redraw
BOOL UpdateWindow(HWND hwnd);

// ---- Places: window rectangles in screen pixels, client rectangles from (0,0).
// A child's position is relative to its parent's client area.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
int GetSystemMetrics(int index);
BOOL SystemParametersInfo(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);  // SPI_GETWORKAREA
// A top-level window's opacity (LWA_ALPHA) or colour key (LWA_COLORKEY), kept for the driver.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);

// ---- Procedures
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The default handling: texts, WM_CLOSE destroys, WM_GETDLGCODE 0, ...
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Keyboard state of the calling thread, as input messages left it (high bit: down).
short GetKeyState(int virtualKey);
short GetAsyncKeyState(int virtualKey);

// ---- The beep of a message box (an MB_ICON* value or MB_BEEP_SIMPLE), through the display driver.
BOOL MessageBeep(UINT type);
// A tone of the given pitch and length, through the display driver (the null driver records it).
BOOL Beep(DWORD frequencyHz, DWORD durationMs);
