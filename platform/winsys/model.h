// The model's own records, shared by the window system's sources and no one else: the window
// record behind each handle, the table that hands out handles, and the one lock that guards
// every record. Procedures and driver hooks are never called while the lock is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/winsys/display_driver.h"
#include "platform/winsys/win_constants.h"
#include "platform/winsys/win_defs.h"

namespace winsys {

struct ThreadQueue;

// Which built-in procedure a class has; None for classes the application registered.
enum class BuiltinClass {
    None,
    Dialog,
    Button,
    Edit,
    Static,
    ListBox,
    ComboBox,
    ScrollBar,
    Progress,
    UpDown,
    TreeView,
    ListView,
    TabControl,
    StatusBar
};

struct ClassRecord {
    std::string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    int cbWndExtra = 0;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    HICON icon = nullptr;
    BuiltinClass builtin = BuiltinClass::None;
};

// The state a control keeps beyond the window record. Read by automation under the model lock.
struct ControlState {
    virtual ~ControlState() = default;
    virtual std::vector<std::string> Items() const { return {}; }
    virtual std::vector<int> Selection() const { return {}; }
    virtual int Value() const { return 0; }
    virtual UINT Check() const { return 0; }
};

// What a dialog adds to its window (the dialog procedure and its results live in the extra
// bytes at DWLP_*, as the original keeps them).
struct DialogState {
    FontFace font;
    HFONT fontHandle = nullptr;
    SIZE baseUnits{6, 13};
    int defId = 0;  // DM_SETDEFID's id; 0: the template's BS_DEFPUSHBUTTON
    HWND lastFocus = nullptr;
    bool ended = false;
    bool modal = false;
    HWND disabledOwner = nullptr;  // the owner a modal loop disabled, enabled again when it ends
    INT_PTR result = 0;
};

struct WindowRecord {
    std::uint64_t generation = 0;
    bool alive = false;
    bool destroying = false;
    std::shared_ptr<const ClassRecord> cls;
    std::atomic<WNDPROC> proc{nullptr};
    std::shared_ptr<ThreadQueue> queue;
    DWORD threadId = 0;
    HWND self = nullptr;
    HWND parent = nullptr;       // WS_CHILD windows
    HWND owner = nullptr;        // top-level windows
    std::vector<HWND> children;  // z-order, top first
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::string text;
    RECT rect;  // relative to the parent's client area; screen for top-level windows
    HFONT font = nullptr;
    BYTE alpha = 255;  // SetLayeredWindowAttributes
    COLORREF colourKey = 0;
    DWORD layeredFlags = 0;
    std::vector<unsigned char> extra;
    std::unique_ptr<ControlState> control;
    std::unique_ptr<DialogState> dialog;
};

// The lock over every record, the class list and the fonts.
std::mutex& ModelMutex();
using ModelLock = std::lock_guard<std::mutex>;

// Under the lock: the live record of a handle, or null (never a record that was reused).
WindowRecord* Lookup(HWND hwnd);
// Under the lock: a fresh record with its new handle.
WindowRecord& AllocateRecord();
// Under the lock: the record is dead; its slot goes to the back of the free list.
void ReleaseRecord(WindowRecord& record);
// Under the lock: every live record, in the order of their slots.
std::vector<WindowRecord*> LiveRecords();

// Under the lock: the state of a control kind, or null.
template <class State>
State* StateOf(WindowRecord* record) {
    return record ? dynamic_cast<State*>(record->control.get()) : nullptr;
}

// A handle's name in reports: "window 0x10000003 (Button "OK" id 1)".
std::string HandleText(HWND hwnd);
std::string HandleTextLocked(HWND hwnd);  // with the lock held

// Helpers over records, with the lock held.
RECT ScreenRectLocked(const WindowRecord& record);
RECT ClientRectLocked(const WindowRecord& record);
bool IsVisibleLocked(const WindowRecord& record);  // itself and every parent
HWND TopLevelLocked(HWND hwnd);

// Calls a window's procedure on the calling thread (which must own it); 0 for a dead handle.
LRESULT CallProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Sends WM_COMMAND / WM_NOTIFY to the parent of a control.
LRESULT NotifyParentCommand(HWND control, UINT code);
LRESULT NotifyParent(HWND control, NMHDR& header, UINT code);

// Fonts: what a handle stands for (the dialog font when unknown).
FontFace FontOf(HFONT font);
FontFace WindowFont(HWND hwnd);
// Drops a destroyed window's drawing.
void ForgetDrawing(HWND hwnd);

// Built-in class procedures.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StatusBarProc(HWND, UINT, WPARAM, LPARAM);

// Registers the built-in classes once.
void EnsureBuiltinClasses();
std::shared_ptr<const ClassRecord> FindClass(const std::string& name);

// The driver HALVO_DISPLAY asks for, unless a program installed one already (first use).
void ChooseDisplayDriverUnlessSet();

// Called by the model when a top-level window becomes visible (scripted answers look at it).
void TopLevelShown(HWND hwnd);

}  // namespace winsys
