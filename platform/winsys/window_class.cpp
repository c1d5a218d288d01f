// Window classes: the built-in ones (dialog and the controls) and those the application
// registers. Names compare without case, as the original's class atoms do.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/winsys/dialog.h"
#include "platform/winsys/model.h"
#include "platform/winsys/report.h"
#include "platform/winsys/window.h"

namespace winsys {
namespace {

// Class keys are folded byte by byte to ASCII lower case, so "Button" and "BUTTON" find the same
// entry.
std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The map is allocated once and never freed, so it stays valid even during static destruction;
// every caller shown here touches it while holding the model lock.
std::map<std::string, std::shared_ptr<const ClassRecord>>& Classes() {
    static auto* classes = new std::map<std::string, std::shared_ptr<const ClassRecord>>;
    return *classes;
}

// An entry with the same folded name is replaced, not kept.
void AddBuiltin(const char* name, WNDPROC proc, BuiltinClass kind, int extra = 0) {
    auto record = std::make_shared<ClassRecord>();
    record->name = name;
    record->proc = proc;
    record->builtin = kind;
    record->cbWndExtra = extra;
    Classes()[Folded(name)] = record;
}

}  // namespace

// call_once fills the built-in names a single time per process; RegisterClass and GetClassInfo
// call it first, so an application class can never take a built-in name.
void EnsureBuiltinClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        ModelLock lock(ModelMutex());
        AddBuiltin(WC_DIALOG, DefDlgProc, BuiltinClass::Dialog, DLGWINDOWEXTRA);
        AddBuiltin("#32768", DefDlgProc, BuiltinClass::Dialog, DLGWINDOWEXTRA);  // popup menus
        AddBuiltin(WC_BUTTON, ButtonProc, BuiltinClass::Button);
        AddBuiltin(WC_EDIT, EditProc, BuiltinClass::Edit);
        AddBuiltin(WC_STATIC, StaticProc, BuiltinClass::Static);
        AddBuiltin(WC_LISTBOX, ListBoxProc, BuiltinClass::ListBox);
        AddBuiltin(WC_COMBOBOX, ComboBoxProc, BuiltinClass::ComboBox);
        AddBuiltin(WC_SCROLLBAR, ScrollBarProc, BuiltinClass::ScrollBar);
        AddBuiltin(PROGRESS_CLASS, ProgressProc, BuiltinClass::Progress);
        AddBuiltin(UPDOWN_CLASS, UpDownProc, BuiltinClass::UpDown);
        AddBuiltin(WC_TREEVIEW, TreeViewProc, BuiltinClass::TreeView);
        AddBuiltin(WC_LISTVIEW, ListViewProc, BuiltinClass::ListView);
        AddBuiltin(WC_TABCONTROL, TabControlProc, BuiltinClass::TabControl);
        AddBuiltin(STATUSCLASSNAME, StatusBarProc, BuiltinClass::StatusBar);
    });
}

// This returns null for an unknown name; the shared pointer keeps a record alive for its holders
// even after UnregisterClass erases it from the map.
std::shared_ptr<const ClassRecord> FindClass(const std::string& name) {
    auto found = Classes().find(Folded(name));
    return found == Classes().end() ? nullptr : found->second;
}

}  // namespace winsys

using namespace winsys;

ATOM RegisterClass(const WNDCLASS* wc) {
    EnsureBuiltinClasses();
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
        Report(ReportKind::Fault, "RegisterClass: a class needs a name and a window procedure");
        return 0;
    }
    // cbWndExtra must lie between 0 and 40000 inclusive; anything outside that range reports a
    // fault and registers nothing.
    if (wc->cbWndExtra < 0 || wc->cbWndExtra > 40000) {
        Report(ReportKind::Fault,
               std::string("RegisterClass \"") + wc->lpszClassName + "\": extra bytes out of range");
        return 0;
    }
    ModelLock lock(ModelMutex());
    std::string key = Folded(wc->lpszClassName);
    // A name that differs only in case from an existing class is taken as well, and the call
    // returns 0 without a report.
    if (Classes().count(key)) return 0;  // taken, as the original answers
    auto record = std::make_shared<ClassRecord>();
    record->name = wc->lpszClassName;
    record->proc = wc->lpfnWndProc;
    record->style = wc->style;
    record->cbWndExtra = wc->cbWndExtra;
    record->instance = wc->hInstance;
    record->background = wc->hbrBackground;
    record->icon = wc->hIcon;
    Classes()[key] = record;
    // The atom counts the built-in classes too; with the 14 built-ins, the first application class
    // makes the map size 15 and so gets 0xC00F.
    return static_cast<ATOM>(0xC000 + Classes().size());
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    if (!className) return FALSE;
    ModelLock lock(ModelMutex());
    auto found = Classes().find(Folded(className));
    // Built-in classes and unknown names both give FALSE.
    if (found == Classes().end() || found->second->builtin != BuiltinClass::None) return FALSE;
    // Any live window still of this class blocks the removal.
    for (WindowRecord* record : LiveRecords()) {
        if (record->cls == found->second) return FALSE;  // still in use
    }
    Classes().erase(found);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* wc) {
    EnsureBuiltinClasses();
    if (!className || !wc) return FALSE;
    ModelLock lock(ModelMutex());
    auto record = FindClass(className);
    if (!record) return FALSE;
    *wc = WNDCLASS{};
    wc->style = record->style;
    wc->lpfnWndProc = record->proc;
    wc->cbWndExtra = record->cbWndExtra;
    wc->hInstance = record->instance;
    wc->hbrBackground = record->background;
    wc->hIcon = record->icon;
    wc->lpszClassName = record->name.c_str();  // lives as long as the class
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) return 0;
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record) {
        buffer[0] = 0;
        return 0;
    }
    // The name is cut to fit the buffer, so "Button" with a 4-byte buffer gives "But" and a return
    // of 3.
    std::size_t length =
        std::min<std::size_t>(record->cls->name.size(), static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(buffer, record->cls->name.data(), length);
    buffer[length] = 0;
    return static_cast<int>(length);
}
