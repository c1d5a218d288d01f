/*
 * Shows the user standard message boxes and "don't show again" boxes. Each plain box goes through
 * Box, which starts the window system, resolves the title through Title and logs before calling
 * MessageBox. DontShowAgainMessage first reads state under key and returns -1 when a non-zero
 * value is stored there. Otherwise it builds the IDD_DONTSHOWAGAIN dialog, lays out its icon,
 * text, check box and buttons from the measured text, runs it, and writes the check box state back
 * under key.
 */
#include "vostel/ui/winhalvo.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/ui/control.h"
#include "vostel/ui/dialog.h"
#include "vostel/ui/library_resources.h"
#include "vostel/ui/resources/library_ids.h"
#include "vostel/ui/ui_start.h"

namespace {

// Shared by the plain boxes; name only labels the log line. A null text shows as an empty message,
// and the MessageBox result is returned unchanged for each caller to map.
int Box(const char* name, HWND owner, const char* title, const char* text, UINT flags) {
    halvo::ui::StartWindowSystem();
    const STRING caption = WINHALVO::Title(title);
    LOGIT("WINHALVO::%s title=%s text=%s\n", name, caption.CStr(), text ? text : "");
    return MessageBox(owner, text ? text : "", caption.CStr(), MB_SETFOREGROUND | flags);
}

// The lines of a message: CR LF and lone CR are line breaks too.
std::vector<std::string> MessageLines(const char* text) {
    // Starts with one empty line so empty or null text still yields one line; each break adds a
    // line. Example: "a\r\nb\rc" gives "a", "b", "c", and a trailing "\n" gives a final empty
    // line.
    std::vector<std::string> lines(1);
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            if (*p == '\r' && p[1] == '\n') ++p;
            lines.emplace_back();
        } else {
            lines.back() += *p;
        }
    }
    return lines;
}

// Width is the widest line but never less than minimumWidth, and height is the sum of the line
// heights. Both are measured with the control's font, or the default GUI font when it has none;
// the old font is selected back before the DC is released.
SIZE MeasureMessage(HWND textControl, const char* text, int minimumWidth) {
    HDC dc = GetDC(textControl);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(textControl, WM_GETFONT, 0, 0));
    if (!font) font = GetStockObject(DEFAULT_GUI_FONT);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE total{minimumWidth, 0};
    for (const std::string& line : MessageLines(text)) {
        // An empty line still takes the height of one.
        const std::string measured = line.empty() ? " " : line;
        SIZE size;
        GetTextExtentPoint32(dc, measured.c_str(), static_cast<int>(measured.size()), &size);
        total.cx = std::max(total.cx, size.cx);
        total.cy += size.cy;
    }
    SelectObject(dc, old);
    ReleaseDC(textControl, dc);
    return total;
}

void Place(HWND control, int x, int y, int cx, int cy) {
    MoveWindow(control, x, y, cx, cy, TRUE);
}

}  // namespace

// A null title falls back to string IDS_APP_TITLE, and an empty STRING is used when that resource
// is null.
STRING WINHALVO::Title(const char* title) {
    if (title) return STRING(title);
    const STRING name = halvo::ui::ResourceText(IDS_APP_TITLE);
    return name.IsNull() ? STRING("") : name;
}

void WINHALVO::InfoMsgBox(HWND owner, const char* title, const char* text) {
    Box("InfoMsgBox", owner, title, text, MB_ICONINFORMATION);
}

void WINHALVO::WarningMsgBox(HWND owner, const char* title, const char* text) {
    Box("WarningMsgBox", owner, title, text, MB_ICONWARNING);
}

void WINHALVO::ErrorMsgBox(HWND owner, const char* title, const char* text) {
    Box("ErrorMsgBox", owner, title, text, MB_ICONERROR);
}

int WINHALVO::YesNoMsgBox(HWND owner, const char* title, const char* text) {
    // Any answer other than Yes gives 0.
    return Box("YesNoMsgBox", owner, title, text, MB_ICONQUESTION | MB_YESNO) == IDYES ? 1 : 0;
}

int WINHALVO::YesNoCancelMsgBox(HWND owner, const char* title, const char* text) {
    switch (Box("YesNoCancelMsgBox", owner, title, text, MB_ICONQUESTION | MB_YESNOCANCEL)) {
        case IDYES:
            return 1;
        case IDNO:
            return 0;
        // Cancel and any other result give -1.
        default:
            return -1;
    }
}

void WINHALVO::InfoMsgBox(HWND owner, const char* title, const char* text, HASH& state, const char* key) {
    DontShowAgainMessage(MB_ICONINFORMATION | MB_OK, owner, title, text, state, key);
}

void WINHALVO::WarningMsgBox(HWND owner, const char* title, const char* text, HASH& state, const char* key) {
    DontShowAgainMessage(MB_ICONWARNING | MB_OK, owner, title, text, state, key);
}

void WINHALVO::ErrorMsgBox(HWND owner, const char* title, const char* text, HASH& state, const char* key) {
    DontShowAgainMessage(MB_ICONERROR | MB_OK, owner, title, text, state, key);
}

int WINHALVO::YesNoMsgBox(HWND owner, const char* title, const char* text, HASH& state, const char* key) {
    return DontShowAgainMessage(MB_ICONQUESTION | MB_YESNO, owner, title, text, state, key);
}

int WINHALVO::DontShowAgainMessage(int style, HWND owner, const char* title, const char* text, HASH& state,
                                   const char* key) {
    halvo::ui::StartWindowSystem();
    AssertMsg(key != nullptr, "pstatekey", "winmisc", __LINE__, text, 0);
    // Only an existing key is read, so looking does not add one.
    if (key && state.CheckKey(key)) {
        const STRING& value = state[key];
        // A value whose atoi is non-zero suppresses the box; a null or zero value lets it show
        // again.
        if (!value.IsNull() && std::atoi(value.CStr()) != 0) return -1;
    }

    DIALOG box(IDD_DONTSHOWAGAIN, owner, halvo::ui::DialogModule(IDD_DONTSHOWAGAIN));
    // When the dialog could not be made, 1 is returned as if OK were pressed, and state is left
    // untouched.
    if (!box.hWnd) return 1;
    box.SetText(Title(title).CStr());
    WINDOW textWindow = box.SubWin(IDC_DSA_TEXT);
    WINDOW icon = box.SubWin(IDC_DSA_ICON);
    CHECKBOX check(box, IDC_DSA_CHECK);
    WINDOW ok = box.SubWin(IDOK), yes = box.SubWin(IDYES), no = box.SubWin(IDNO);
    textWindow.SetText(text ? text : "");

    // Text size with the message font; at least as wide as the check box.
    const SIZE checkSize = check.GetSize();
    const SIZE textSize = MeasureMessage(textWindow.hWnd, text, checkSize.cx);
    const int iconWidth = GetSystemMetrics(SM_CXICON), iconHeight = GetSystemMetrics(SM_CYICON);
    // Icon at x 20, text 10 px right of the icon, and 30 px right margin. Example: a 32 px icon
    // and 200 px text give 292.
    const int width = textSize.cx + iconWidth + 60;
    Place(icon.hWnd, 20, 20, iconWidth, iconHeight);
    Place(textWindow.hWnd, iconWidth + 30, 20, textSize.cx, textSize.cy);
    // f is the bottom of the text (top 20 plus its height). The check box goes 20 px below f and
    // the buttons 20 px below the check box: text height 48 gives f 68, check at 88 and, for a 17
    // px check, buttons at 125.
    int f = textSize.cy + 20;
    if (f < iconHeight) f += iconHeight;
    Place(check.hWnd, (width - checkSize.cx) / 2, f + 20, checkSize.cx, checkSize.cy);
    const int buttonsY = f + checkSize.cy + 40;
    int buttonHeight = ok.GetSize().cy;
    // The low four bits of style are the button code: MB_OK is 0 and MB_YESNO is 4.
    const int buttons = style & 0x0F;
    AssertMsg(buttons == MB_OK || buttons == MB_YESNO, "FALSE", "winmisc", __LINE__, STRING(style).CStr(), 0);
    if (buttons == MB_YESNO) {
        const SIZE yesSize = yes.GetSize(), noSize = no.GetSize();
        // Yes and No are centred as a pair with 10 px between them. Example: width 292 and two 75
        // px buttons give left (292 - 160) / 2 = 66.
        const int left = (width - (yesSize.cx + 10 + noSize.cx)) / 2;
        Place(yes.hWnd, left, buttonsY, yesSize.cx, yesSize.cy);
        Place(no.hWnd, left + yesSize.cx + 10, buttonsY, noSize.cx, noSize.cy);
        buttonHeight = std::max(yesSize.cy, noSize.cy);
        ok.Hide();
        // Yes is the answer Enter gives.
        CONTROL(box, IDYES).MakeDefaultButton();
    } else {
        // Every other button code shows the OK box, so the question can still be answered.
        const SIZE okSize = ok.GetSize();
        Place(ok.hWnd, (width - okSize.cx) / 2, buttonsY, okSize.cx, okSize.cy);
        yes.Hide();
        no.Hide();
    }
    // The window around a client area of that size, centred in the work area.
    const RECT outer = box.GetRect(), inner = box.GetClientRect();
    // The frame is the window rectangle minus the client one, so the client area becomes width by
    // the buttons' bottom plus 20.
    const int frameX = (outer.right - outer.left) - (inner.right - inner.left);
    const int frameY = (outer.bottom - outer.top) - (inner.bottom - inner.top);
    box.Size(width + frameX, buttonsY + buttonHeight + 20 + frameY);
    box.CenterOver(nullptr);

    // The system's icon and sound for the icon bits of the style.
    const UINT icons = static_cast<UINT>(style) & MB_ICONMASK;
    // In Windows MB_ICONERROR, MB_ICONWARNING and MB_ICONINFORMATION equal HAND, EXCLAMATION and
    // ASTERISK, so the icons the wrappers pass map to a stock icon. Other icon bits set no icon
    // but still beep.
    const unsigned stockIcon = icons == MB_ICONHAND          ? IDI_HAND
                               : icons == MB_ICONQUESTION    ? IDI_QUESTION
                               : icons == MB_ICONEXCLAMATION ? IDI_EXCLAMATION
                               : icons == MB_ICONASTERISK    ? IDI_ASTERISK
                                                             : 0;
    if (stockIcon)
        SendMessage(icon.hWnd, STM_SETICON,
                    reinterpret_cast<WPARAM>(LoadIcon(nullptr, MAKEINTRESOURCE(stockIcon))), 0);
    if (icons) MessageBeep(icons);
    const int result = box.Process(0);
    const int ticked = check.GetCheck();
    if (key) {
        // The write is wrapped so that a first-time key can be added. AllowNewKeys(0) follows only
        // when AllowNewKeys(1) returned non-zero.
        const int locked = state.AllowNewKeys(1);
        // Stored as STRING(ticked), which atoi reads back at the next call, so a ticked box
        // suppresses later ones.
        state[key] = STRING(ticked);
        if (locked) state.AllowNewKeys(0);
    }
    LOGIT("WINHALVO::DontShowAgainMessage key=%s result=%d ticked=%d\n", key ? key : "<null>", result,
          ticked);
    // Only IDNO gives 0; any other result gives 1.
    return result == IDNO ? 0 : 1;
}
