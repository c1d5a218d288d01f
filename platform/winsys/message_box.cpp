// MessageBox as a dialog of the model: the icon, the text (a static with id kMessageBoxTextId),
// one push button per answer with the answer's ID* as its id, the default button of
// MB_DEFBUTTONn, Escape and closing only where the box has Cancel (or only OK), Help telling the
// owner with WM_HELP. Nobody to answer: the default button's answer, logged.

#include <algorithm>

#include "platform/winsys/common_questions.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/report.h"

namespace winsys {
namespace {

// Pairs the button id that EndDialog returns with the button's caption; a '&' marks the mnemonic
// letter and is stripped before the label is logged.
struct Answer {
    int id;
    const char* label;
};

// Picks the buttons from the MB_TYPEMASK bits in left-to-right order, which MB_DEFBUTTONn indexes
// into; any type not listed, MB_OK included, gives a single OK.
std::vector<Answer> AnswersFor(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        case MB_CANCELTRYCONTINUE:
            return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
        default:
            return {{IDOK, "OK"}};
    }
}

// Shared by MessageBox and BoxProc through the dialog's init parameter and DWLP_USER; it lives on
// MessageBox's stack, which outlasts the modal dialog. ids lists every button so WM_COMMAND can
// tell answers from other commands.
struct BoxState {
    UINT type = 0;
    HWND owner = nullptr;
    std::vector<int> ids;
    int defaultId = IDOK;
};

INT_PTR BoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* state =
        reinterpret_cast<BoxState*>(msg == WM_INITDIALOG ? lParam : GetWindowLongPtr(box, DWLP_USER));
    // Until WM_INITDIALOG stores the pointer, DWLP_USER holds zero, so any earlier message gets
    // the default handling.
    if (!state) return FALSE;
    switch (msg) {
        case WM_INITDIALOG: {
            SetWindowLongPtr(box, DWLP_USER, lParam);
            UINT icon = state->type & MB_ICONMASK;
            if (icon) {
                // Any other nonzero icon value, MB_ICONASTERISK included, gets the asterisk icon.
                unsigned stock = icon == MB_ICONHAND          ? IDI_HAND
                                 : icon == MB_ICONQUESTION    ? IDI_QUESTION
                                 : icon == MB_ICONEXCLAMATION ? IDI_EXCLAMATION
                                                              : IDI_ASTERISK;
                SendDlgItemMessage(box, kMessageBoxIconId, STM_SETICON,
                                   reinterpret_cast<WPARAM>(LoadIcon(nullptr, MAKEINTRESOURCE(stock))), 0);
            }
            // Focus goes to the default button, and returning FALSE keeps the dialog manager from
            // moving it elsewhere.
            if (HWND button = GetDlgItem(box, state->defaultId)) SetFocus(button);
            MessageBeep(state->type & MB_ICONMASK);
            return FALSE;
        }
        case WM_DESTROY:
            // A box without an icon has no picture to ask.
            if (HWND picture = GetDlgItem(box, kMessageBoxIconId))
                DestroyIcon(reinterpret_cast<HICON>(SendMessage(picture, STM_GETICON, 0, 0)));
            return FALSE;
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            // Help never closes the box; WM_HELP goes to the owner with the box as item handle,
            // and without an owner the click is simply consumed.
            if (id == IDHELP && (state->type & MB_HELP)) {
                HELPINFO info;
                info.iContextType = HELPINFO_WINDOW;
                info.iCtrlId = IDHELP;
                info.hItemHandle = box;
                if (state->owner) SendMessage(state->owner, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
                return TRUE;
            }
            // Escape and the close box arrive as IDCANCEL even when no Cancel button exists.
            bool known = std::find(state->ids.begin(), state->ids.end(), id) != state->ids.end();
            // Without a Cancel button, IDCANCEL is ignored, except in a lone OK box.
            if (id == IDCANCEL && !known) {
                if ((state->type & MB_TYPEMASK) == MB_OK)
                    EndDialog(box, IDOK);  // a lone OK box closes with OK
                return TRUE;
            }
            // Ids that are not among the answers are consumed without closing the box.
            if (known) EndDialog(box, id);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Converts pixels to dialog units, rounding up: 100 pixels at base 7 with 4 units per base gives
// (400 + 6) / 7 = 58.
LONG Dlu(LONG pixels, LONG base, LONG units) {
    return (pixels * units + base - 1) / base;
}

}  // namespace
}  // namespace winsys

using namespace winsys;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // A null text becomes empty and a null caption becomes "Error".
    std::string body = text ? text : "";
    std::string title = caption ? caption : "Error";
    std::vector<Answer> answers = AnswersFor(type);
    // Help is appended last, so MB_DEFBUTTONn can also select it.
    if (type & MB_HELP) answers.push_back({IDHELP, "Help"});
    // MB_DEFBUTTON1 to 4 are 0x000 to 0x300, so the shift gives index 0 to 3; an index past the
    // last button falls back to the first, e.g. MB_DEFBUTTON3 on MB_YESNO picks Yes.
    std::size_t defaultIndex = (type & MB_DEFMASK) >> 8;
    if (defaultIndex >= answers.size()) defaultIndex = 0;
    BoxState state;
    state.type = type;
    state.owner = owner;
    state.defaultId = answers[defaultIndex].id;
    for (const Answer& answer : answers) state.ids.push_back(answer.id);

    // With nobody to answer, no dialog is built: the default button's label, '&' removed, is
    // reported and its id returned.
    if (!SomeoneToAnswer(title)) {
        std::string label = answers[defaultIndex].label;
        label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
        NobodyToAnswer("message box", title, body, label);
        return state.defaultId;
    }

    FontFace font;
    FontMetrics metrics = Driver().MeasureFont(font);
    LONG textWidth = 0, lines = 0;
    std::string line;
    // i runs one past the end so the last line counts without a trailing newline, and a trailing
    // '\r' is dropped so CRLF text measures like LF text; "a\nbb" gives two lines as wide as "bb",
    // an empty body one empty line.
    for (std::size_t i = 0; i <= body.size(); ++i) {
        if (i == body.size() || body[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            textWidth = std::max(textWidth, Driver().MeasureText(font, line).cx);
            ++lines;
            line.clear();
        } else {
            line += body[i];
        }
    }
    LONG bx = metrics.averageWidth, by = metrics.height;
    bool icon = (type & MB_ICONMASK) != 0;
    // Horizontal units are 4 per average character width, vertical units 8 per line height, so
    // three lines give textH = 24.
    int textX = icon ? 38 : 10, textW = static_cast<int>(Dlu(textWidth, bx, 4)),
        textH = static_cast<int>(Dlu(lines * by, by, 8));
    // Each button is 50 units wide with a 4-unit gap: two buttons need 104.
    int buttonsW = static_cast<int>(answers.size()) * 54 - 4;
    // The buttons sit 10 units below the text or below the icon's bottom at 30, whichever is
    // lower; one line with an icon gives max(18, 30) + 10 = 40.
    int row = std::max(10 + textH, icon ? 30 : 0) + 10;

    platform::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.exStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    t.hasCaption = true;
    t.caption = title;
    t.hasFont = true;
    t.fontName = font.faceName;
    t.pointSize = static_cast<unsigned>(font.pointSize);
    // Wide enough for the text with its margins, or for the button row with 10 units on each side.
    t.cx = std::max(textX + textW + 10, buttonsW + 20);
    // Room for the 14-unit button row and an 8-unit bottom margin.
    t.cy = row + 14 + 8;
    if (icon) {
        platform::DialogControl picture;
        picture.className = WC_STATIC;
        picture.id = kMessageBoxIconId;
        picture.style = SS_ICON | WS_VISIBLE;
        picture.x = 10, picture.y = 10, picture.cx = 21, picture.cy = 20;
        t.controls.push_back(picture);
    }
    platform::DialogControl message;
    message.className = WC_STATIC;
    message.text = body;
    message.id = kMessageBoxTextId;
    message.style = SS_LEFT | SS_NOPREFIX | WS_VISIBLE | WS_GROUP;
    message.x = textX, message.y = 10, message.cx = textW, message.cy = textH;
    t.controls.push_back(message);
    // Centres the button row; with two buttons and the minimum width of 124 it starts at 10.
    int x = (t.cx - buttonsW) / 2;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        platform::DialogControl button;
        button.className = WC_BUTTON;
        button.text = answers[i].label;
        button.id = answers[i].id;
        // The first button starts the group, so arrow keys move among the buttons.
        button.style = (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | WS_VISIBLE |
                       (i == 0 ? WS_GROUP : 0);
        button.x = x + static_cast<int>(i) * 54, button.y = row, button.cx = 50, button.cy = 14;
        t.controls.push_back(button);
    }
    INT_PTR result = DialogBoxIndirectParam(nullptr, &t, owner, BoxProc, reinterpret_cast<LPARAM>(&state));
    // A negative result from DialogBoxIndirectParam is returned as 0.
    return result < 0 ? 0 : static_cast<int>(result);
}
