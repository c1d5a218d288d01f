/*
 * Wraps a window handle with its id, geometry, style, timers and stored placement, and adds a wait
 * that serves messages. Subclassing keeps a map from window to object under one mutex.
 * SubclassWindow swaps in SubclassProcedure, which looks up the object and hands each message to
 * its WinProc. The entry goes at WM_NCDESTROY or when the object is destroyed. An id comes from
 * the control id, a hidden "IDW#" child or a private message that WinProc answers. Placement is
 * saved in the registry as four screen coordinates, and restored only while it overlaps the work
 * area.
 */
#include "vostel/ui/window.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/os/registry.h"
#include "vostel/ui/ui_start.h"

namespace {

// These are the child id whose text carries "IDW#<number>", and the message that WinProc answers
// with the object's id through the int pointer in wParam.
constexpr int kIdWindowId = 65534;
constexpr UINT kMsgGetId = 1091;

// The objects whose windows were subclassed, by window: the procedure finds its object here.
std::mutex subclassMutex;
std::map<HWND, WINDOW*>& Subclassed() {
    // The map is allocated once and never deleted, so it stays usable while other static objects
    // are destroyed.
    static auto* objects = new std::map<HWND, WINDOW*>;
    return *objects;
}

WINDOW* SubclassedObject(HWND window) {
    std::lock_guard lock(subclassMutex);
    auto it = Subclassed().find(window);
    return it == Subclassed().end() ? nullptr : it->second;
}

// The number behind "IDW#" in a text of bounded length; 0 when the text is not of that form.
int IdFromIdwText(const char* text) {
    // Examples: "IDW#42" gives 42; "IDW#", "IDW#4x" and values above 0x7FFFFFFF give 0.
    if (std::strncmp(text, "IDW#", 4) != 0) return 0;
    long value = 0;
    const char* p = text + 4;
    if (*p < '0' || *p > '9') return 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFF) return 0;
    }
    return *p == 0 ? static_cast<int>(value) : 0;
}

STRING PositionKey(const char* appKey) {
    STRING key("Software\\Halvo");
    // A null or empty appKey gives the base key alone.
    if (appKey && *appKey) key << "\\" << appKey;
    return key;
}

}  // namespace

// The id is taken once at construction, and later given out by WinProc.
WINDOW::WINDOW(HWND window) : hWnd(window), id(IdOf(window)) {
    halvo::ui::StartWindowSystem();
}

WINDOW::~WINDOW() {
    // A subclassed window must not call into an object that is gone: give it its procedure back.
    if (!hWnd) return;
    std::lock_guard lock(subclassMutex);
    auto it = Subclassed().find(hWnd);
    // Only the object the map points at restores the procedure; an object replaced by a later
    // SubclassWindow leaves the entry alone.
    if (it != Subclassed().end() && it->second == this) {
        if (IsWindow(hWnd)) SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
        Subclassed().erase(it);
    }
}

int WINDOW::IdOf(HWND window) {
    if (!window || !IsWindow(window)) return 0;
    // The order is the control's own id, then the number in the "IDW#" child, then the private
    // message; a window that ignores the message leaves 0.
    if (int own = GetDlgCtrlID(window)) return own;
    if (HWND idw = GetDlgItem(window, kIdWindowId)) {
        char text[32] = {};
        GetWindowText(idw, text, sizeof text);
        if (int number = IdFromIdwText(text)) return number;
    }
    int asked = 0;
    SendMessage(window, kMsgGetId, reinterpret_cast<WPARAM>(&asked), 0);
    return asked;
}

LRESULT WINDOW::WinProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgGetId) {
        if (wParam) *reinterpret_cast<int*>(wParam) = id;
        return 1;
    }
    // Messages go on to the procedure that was in place before subclassing only while this object
    // is the window's registered one; otherwise the result is 0.
    if (SubclassProc && SubclassedObject(hWnd) == this)
        return CallWindowProc(SubclassProc, hWnd, message, wParam, lParam);
    return 0;
}

LRESULT WINDOW::SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WINDOW* self = SubclassedObject(window);
    // A window with no registered object gets default processing.
    if (!self) return DefWindowProc(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message. The previous procedure is saved before the entry is
        // erased, and the lock is dropped before calling it, so a re-entry into SubclassedObject
        // cannot block on the same mutex.
        const WNDPROC previous = self->SubclassProc;
        {
            std::lock_guard lock(subclassMutex);
            Subclassed().erase(window);
        }
        // The object no longer refers to the window, so its destructor does nothing with it.
        self->hWnd = nullptr;
        return CallWindowProc(previous, window, message, wParam, lParam);
    }
    return self->WinProc(message, wParam, lParam);
}

int WINDOW::SubclassWindow() {
    const bool alive = hWnd && IsWindow(hWnd);
    AssertMsg(alive, "this->hWnd", "windows", __LINE__, "SubclassWindow", 0);
    if (!alive) return 0;
    std::lock_guard lock(subclassMutex);
    auto& objects = Subclassed();
    if (objects.count(hWnd)) {
        // Already ours: just point it at this object.
        objects[hWnd] = this;
        return 1;
    }
    // The current procedure is kept so WinProc and the destructor can pass messages to it and put
    // it back.
    SubclassProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(hWnd, GWLP_WNDPROC));
    objects[hWnd] = this;
    SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WINDOW::SubclassProcedure));
    return 1;
}

void WINDOW::Show() {
    ShowWindow(hWnd, SW_SHOW);
}
void WINDOW::Hide() {
    ShowWindow(hWnd, SW_HIDE);
}
void WINDOW::Enable() {
    EnableWindow(hWnd, TRUE);
}
void WINDOW::Disable() {
    EnableWindow(hWnd, FALSE);
}
int WINDOW::IsVisible() const {
    return IsWindowVisible(hWnd) ? 1 : 0;
}
int WINDOW::IsEnabled() const {
    return IsWindowEnabled(hWnd) ? 1 : 0;
}

void WINDOW::Move(int x, int y) {
    SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WINDOW::Size(int cx, int cy) {
    SetWindowPos(hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WINDOW::Move(int x, int y, int cx, int cy) {
    MoveWindow(hWnd, x, y, cx, cy, TRUE);
}

RECT WINDOW::GetRect() const {
    RECT rect;
    GetWindowRect(hWnd, &rect);
    return rect;
}

RECT WINDOW::GetClientRect() const {
    RECT rect;
    ::GetClientRect(hWnd, &rect);
    return rect;
}

SIZE WINDOW::GetSize() const {
    const RECT rect = GetRect();
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void WINDOW::SetText(const char* text) {
    SetWindowText(hWnd, text ? text : "");
}

STRING WINDOW::GetText() const {
    if (!hWnd) return STRING();
    return STRING(GetWindowTextString(hWnd).c_str());
}

WINDOW WINDOW::GetParent() const {
    if (!hWnd) return WINDOW();
    // The parent of a child; a top-level window has none here (its owner is GetOwner).
    if (!(GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD)) return WINDOW();
    return WINDOW(::GetParent(hWnd));
}

WINDOW WINDOW::GetOwner() const {
    return hWnd ? WINDOW(GetWindow(hWnd, GW_OWNER)) : WINDOW();
}

WINDOW WINDOW::SubWin(int childId) const {
    return hWnd ? WINDOW(GetDlgItem(hWnd, childId)) : WINDOW();
}

int WINDOW::IsClass(const char* className) const {
    char name[128] = {};
    if (!hWnd || !className || GetClassName(hWnd, name, sizeof name) <= 0) return 0;
    // Class names compare without case, so "button" matches WC_BUTTON.
    return strcasecmp(name, className) == 0 ? 1 : 0;
}

int WINDOW::IsPushbutton() const {
    if (!IsClass(WC_BUTTON)) return 0;
    // BS_TYPEMASK keeps only the button-type bits, so flags such as BS_CENTER don't change the
    // test.
    const DWORD type = static_cast<DWORD>(GetWindowLongPtr(hWnd, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ? 1 : 0;
}

int WINDOW::IsRadiobutton() const {
    if (!IsClass(WC_BUTTON)) return 0;
    const DWORD type = static_cast<DWORD>(GetWindowLongPtr(hWnd, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ? 1 : 0;
}

void WINDOW::AddStyle(DWORD bits) {
    SetWindowLongPtr(hWnd, GWL_STYLE, GetWindowLongPtr(hWnd, GWL_STYLE) | static_cast<LONG_PTR>(bits));
}

void WINDOW::RemoveStyle(DWORD bits) {
    SetWindowLongPtr(hWnd, GWL_STYLE, GetWindowLongPtr(hWnd, GWL_STYLE) & ~static_cast<LONG_PTR>(bits));
}

void WINDOW::AddStyleEx(DWORD bits) {
    SetWindowLongPtr(hWnd, GWL_EXSTYLE, GetWindowLongPtr(hWnd, GWL_EXSTYLE) | static_cast<LONG_PTR>(bits));
}

void WINDOW::CenterOver(HWND other) {
    if (!hWnd) return;
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    RECT over = work;
    if (other && IsWindow(other) && IsWindowVisible(other)) GetWindowRect(other, &over);
    const SIZE size = GetSize();
    // Example: a 400x300 window, on a 1920x1040 work area at the origin with no visible other,
    // goes to (760, 370).
    int x = over.left + (over.right - over.left - size.cx) / 2;
    int y = over.top + (over.bottom - over.top - size.cy) / 2;
    // Never off the work area, and its top-left corner always on it.
    x = std::max<int>(work.left, std::min<int>(x, work.right - size.cx));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - size.cy));
    POINT place{x, y};
    // A child window is moved in its parent's client coordinates, so the screen point is converted
    // first.
    if (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD) ScreenToClient(::GetParent(hWnd), &place);
    Move(place.x, place.y);
}

int WINDOW::StoreWindowPos(const char* appKey, const char* name) const {
    if (!hWnd || !name) return 0;
    const RECT r = GetRect();
    STRING text;
    // Stored as "left,top,right,bottom" in screen coordinates, for example "100,50,900,650".
    text.Format("%d,%d,%d,%d", static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                static_cast<int>(r.bottom));
    REGISTRY key(HKEY_CURRENT_USER, PositionKey(appKey).CStr(), nullptr, REGISTRY_CREATE);
    return key.Write(name, text);
}

int WINDOW::RestoreWindowPos(const char* appKey, const char* name) {
    if (!hWnd || !name) return 0;
    REGISTRY key(HKEY_CURRENT_USER, PositionKey(appKey).CStr(), nullptr, REGISTRY_READ);
    const STRING text(key.Read(name));
    if (text.IsNull()) return 0;
    long v[4];
    const char* p = text.CStr();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        v[i] = std::strtol(p, &end, 10);
        // Each number must be followed by a comma, and the last by the end, so "100,50,900,650"
        // reads back and "100,50,900" fails.
        if (end == p || (i < 3 && *end != ',') || (i == 3 && *end != 0)) return 0;
        p = end + 1;
    }
    // From the example: width 800 and height 600, moved to (100, 50).
    const long width = v[2] - v[0], height = v[3] - v[1];
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // A stored place that is empty or lies off the work area (another screen then) is not used.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || v[2] <= work.left ||
        v[0] >= work.right || v[3] <= work.top || v[1] >= work.bottom)
        return 0;
    Move(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(width), static_cast<int>(height));
    return 1;
}

void WINDOW::SetTopmost(int on) {
    SetWindowPos(hWnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void WINDOW::SetTransparency(int alpha) {
    if (!hWnd) return;
    AddStyleEx(WS_EX_LAYERED);
    // Values are clamped, so 300 gives 255 (opaque) and -1 gives 0.
    SetLayeredWindowAttributes(hWnd, 0, static_cast<BYTE>(std::clamp(alpha, 0, 255)), LWA_ALPHA);
}

HFONT WINDOW::LoadFont(const char* face, int pointSize, int weight) {
    // The font is returned, not deleted. WM_SETFONT doesn't take it over, so it has to outlive the
    // window's use of it.
    HFONT font = CreatePointFont(face ? face : "MS Shell Dlg", pointSize, weight, FALSE);
    if (font && hWnd) SendMessage(hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return font;
}

int WINDOW::StartTimer(UINT_PTR timerId, UINT ms) {
    // With no timer procedure, each tick arrives as WM_TIMER for the window.
    return hWnd && SetTimer(hWnd, timerId, ms, nullptr) ? 1 : 0;
}

void WINDOW::StopTimer(UINT_PTR timerId) {
    if (hWnd) KillTimer(hWnd, timerId);
}

STRING WINDOW::BrowseFolder(HWND owner, const char* title, const char* startFolder) {
    halvo::ui::StartWindowSystem();
    LOGIT("WINDOW::BrowseFolder title=%s start=%s\n", title ? title : "", startFolder ? startFolder : "");
    const std::optional<std::string> chosen =
        winsys::BrowseForFolder(owner, title ? title : "", startFolder ? startFolder : "");
    if (!chosen || chosen->empty()) return STRING("");
    std::string path = *chosen;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return STRING(path.c_str());
}

int WINDOW::WinProcessMessages() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Not ours to act on: put it back for the loop that owns the thread.
            PostQuitMessage(static_cast<int>(msg.wParam));
            // 0 tells the caller that a quit is pending.
            return 0;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 1;
}

int WINDOW::WinWaitForSingleObject(const std::function<int(int)>& attempt, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // Messages are served between short waits, so a sender never waits for long either.
    constexpr int kSliceMs = 5;
    // A negative timeout waits without limit; the deadline is only read when timeoutMs is 0 or
    // more.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    bool quitSeen = false;
    for (;;) {
        int rc = attempt(0);
        if (rc != 0) return rc;
        // Once a quit has been seen, messages are no longer served, because the reposted WM_QUIT
        // would be found again on every pass.
        if (!quitSeen) quitSeen = WinProcessMessages() == 0;
        int slice = kSliceMs;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return 0;
            // Example: timeoutMs 12 gives waits of at most 5, 5 and then about 2 ms between polls,
            // and then 0 unless attempt succeeds.
            slice = static_cast<int>(std::min<long long>(left, kSliceMs));
        }
        rc = attempt(slice);
        if (rc != 0) return rc;
    }
}

int WINDOW::RegClass(const char* className, WNDPROC proc, UINT style, int extraBytes) {
    halvo::ui::StartWindowSystem();
    WNDCLASS wc;
    wc.style = style;
    // A null procedure registers the class with default processing.
    wc.lpfnWndProc = proc ? proc : &DefWindowProc;
    wc.cbWndExtra = extraBytes;
    wc.lpszClassName = className;
    return RegisterClass(&wc) ? 1 : 0;
}
