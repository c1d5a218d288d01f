// The dialog item helpers: texts, numbers, check states and messages of a dialog's controls by id.

#include <cstdio>
#include <cstdlib>

#include "platform/winsys/controls.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/report.h"

namespace winsys {
namespace {

// Finds a dialog control by id. When there is none, it reports a Fault naming the calling
// function, the id and the dialog, and returns null.
HWND Item(const char* what, HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        Report(ReportKind::Fault, std::string(what) + ": no control with id " + std::to_string(id) + " in " +
                                      HandleText(dialog));
    return item;
}

}  // namespace
}  // namespace winsys

using namespace winsys;

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    HWND item = Item("SetDlgItemText", dialog, id);
    return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int bufferSize) {
    HWND item = Item("GetDlgItemText", dialog, id);
    if (!item) {
        // A missing control still leaves an empty string in a usable buffer.
        if (buffer && bufferSize > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, buffer, bufferSize));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char text[24];
    if (isSigned) {
        // With isSigned the bits are printed as int, so 4294967295 shows as -1.
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    } else {
        std::snprintf(text, sizeof text, "%u", value);
    }
    return SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Cleared first, so every failing return leaves *translated FALSE.
    if (translated) *translated = FALSE;
    HWND item = Item("GetDlgItemInt", dialog, id);
    if (!item) return 0;
    std::string text = GetWindowTextString(item);
    std::size_t start = text.find_first_not_of(' ');
    // Empty text, or text of spaces only, fails with 0.
    if (start == std::string::npos) return 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str() + start, &end, 10);
    while (end && *end == ' ') ++end;
    if (!end || *end || end == text.c_str() + start) return 0;
    // Signed values must fit int and unsigned ones must fit UINT. "-1" is accepted only when
    // signed, and it comes back as 0xFFFFFFFF.
    if (isSigned ? (value < -2147483648LL || value > 2147483647LL) : (value < 0 || value > 4294967295LL))
        return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(value);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND item = Item("SendDlgItemMessage", dialog, id);
    return item ? SendMessage(item, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = Item("CheckDlgButton", dialog, id);
    if (!item) return FALSE;
    SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    // Unlike the other helpers, this one reports no Fault: a missing id simply gives 0.
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    // Covers ids from firstId to lastId inclusive. Missing ids are skipped, and the result is
    // always TRUE.
    for (int id = firstId; id <= lastId; ++id) {
        if (HWND item = GetDlgItem(dialog, id))
            SendMessage(item, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}
