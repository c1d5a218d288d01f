/*
 * Builds the colour and font choosers as in-memory dialog templates and runs them. Each public
 * function lays out a 180-unit-wide frame with labelled edit fields and OK and Cancel, then offers
 * the display driver's own chooser when only a person can answer. When that chooser is not shown,
 * the template runs through DialogBoxIndirectParam with a procedure that reaches the caller's
 * working value through DWLP_USER. The procedures fill the controls at WM_INITDIALOG and write
 * back only on OK, and the public functions copy the working value out only on success.
 */
#include "vostel/ui/choosers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/winsys/display_driver.h"
#include "platform/winsys/winsys.h"
#include "vostel/core/string.h"
#include "vostel/ui/datadialog.h"

namespace {

using halvo::ui::ValueAsNumber;

// Shared by both choosers: a fixed width of 180 dialog units and a per-chooser height. The caption
// is also the name that winsys uses to look for someone to answer.
platform::DialogTemplate ChooserFrame(const char* title, int height) {
    platform::DialogTemplate frame;
    frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    frame.cx = 180;
    frame.cy = height;
    frame.hasCaption = true;
    frame.caption = title;
    frame.hasFont = true;
    frame.fontName = "MS Shell Dlg";
    frame.pointSize = 8;
    frame.weight = 400;
    return frame;
}

// WS_CHILD and WS_VISIBLE are added to every control, so callers pass only the class-specific
// bits. Labels use id -1 because nothing reads them.
void AddControl(platform::DialogTemplate& frame, const char* className, const char* text, int id, DWORD style,
                int x, int y, int cx, int cy) {
    platform::DialogControl control;
    control.className = className;
    control.text = text;
    control.id = id;
    control.style = WS_CHILD | WS_VISIBLE | style;
    control.x = x, control.y = y, control.cx = cx, control.cy = cy;
    frame.controls.push_back(control);
}

// OK at x=68 and Cancel at x=123, each 50 wide, so Cancel ends at 173, 7 units inside the 180-wide
// frame. OK is the default push button, so Enter confirms.
void AddButtons(platform::DialogTemplate& frame, int y) {
    AddControl(frame, WC_BUTTON, "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 68, y, 50, 14);
    AddControl(frame, WC_BUTTON, "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 123, y, 50, 14);
}

// Reads the control's text and converts it with ValueAsNumber. Callers clamp the result to their
// own range.
int ItemNumber(HWND dialog, int id) {
    return ValueAsNumber(STRING(GetWindowTextString(GetDlgItem(dialog, id)).c_str()));
}

// Runs a chooser: the procedure fills the controls at WM_INITDIALOG and reads them on OK.
bool RunChooser(HWND owner, const platform::DialogTemplate& frame, DLGPROC proc, void* state) {
    // With nobody to answer, the window system logs the chooser as cancelled and no dialog is
    // created, so the caller sees false.
    if (!winsys::SomeoneToAnswer(frame.caption)) {
        winsys::NobodyToAnswer("chooser", frame.caption, "", "Cancel");
        return false;
    }
    // The state pointer travels as the init parameter that StateOf stores. Only an IDOK end counts
    // as success.
    return DialogBoxIndirectParam(nullptr, &frame, owner, proc, reinterpret_cast<LPARAM>(state)) == IDOK;
}

// The pointer is stored at WM_INITDIALOG. Messages that arrive before it find no pointer, and both
// procedures return FALSE for them.
template <class STATE>
STATE* StateOf(HWND dialog, UINT message, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtr(dialog, DWLP_USER, lParam);
    return reinterpret_cast<STATE*>(GetWindowLongPtr(dialog, DWLP_USER));
}

INT_PTR ColourProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* colour = StateOf<COLORREF>(dialog, message, lParam);
    if (!colour) return FALSE;
    if (message == WM_INITDIALOG) {
        // A COLORREF holds red in the low byte, green in bits 8-15 and blue in bits 16-23. For
        // example, 0x336699 shows red 153, green 102 and blue 51.
        SetDlgItemInt(dialog, halvo::ui::kColorRedId, *colour & 0xFF, FALSE);
        SetDlgItemInt(dialog, halvo::ui::kColorGreenId, (*colour >> 8) & 0xFF, FALSE);
        SetDlgItemInt(dialog, halvo::ui::kColorBlueId, (*colour >> 16) & 0xFF, FALSE);
        return TRUE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        // Each field is clamped to 0..255, so a typed 300 becomes 255 rather than spilling into
        // the next channel.
        auto part = [&](int id) { return static_cast<BYTE>(std::clamp(ItemNumber(dialog, id), 0, 255)); };
        *colour =
            RGB(part(halvo::ui::kColorRedId), part(halvo::ui::kColorGreenId), part(halvo::ui::kColorBlueId));
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Points and the pixel heights of a logical font at 96 dots per inch.
int PointsOf(LONG height) {
    // Positive and negative heights are treated alike by taking their magnitude. Pixels are
    // converted with rounding: -16 gives (16*72+48)/96 = 12 points. A zero height shows 8.
    const LONG pixels = height < 0 ? -height : height;
    return pixels == 0 ? 8 : static_cast<int>((pixels * 72 + 48) / 96);
}

INT_PTR FontProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* font = StateOf<LOGFONT>(dialog, message, lParam);
    if (!font) return FALSE;
    if (message == WM_INITDIALOG) {
        // lfFaceName may fill its whole array with no terminating zero. Copying into a zeroed
        // buffer one byte larger keeps the text sent to the control terminated.
        char face[sizeof font->lfFaceName + 1] = {};
        std::memcpy(face, font->lfFaceName, sizeof font->lfFaceName);
        SetDlgItemText(dialog, halvo::ui::kFontFaceId, face);
        SetDlgItemInt(dialog, halvo::ui::kFontSizeId, static_cast<UINT>(PointsOf(font->lfHeight)), FALSE);
        CheckDlgButton(dialog, halvo::ui::kFontBoldId, font->lfWeight >= 700 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, halvo::ui::kFontItalicId, font->lfItalic ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        const std::string face = GetWindowTextString(GetDlgItem(dialog, halvo::ui::kFontFaceId));
        // The font must exist: an empty face name is no font.
        if (face.empty()) return TRUE;
        // An empty face returned TRUE without EndDialog, so the dialog stayed open. Here the old
        // face is cleared and the new one is cut short enough to keep at least one zero at the
        // end.
        std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
        std::memcpy(font->lfFaceName, face.data(), std::min(face.size(), sizeof font->lfFaceName - 1));
        // Points become a negative character height with rounding: 12 points gives -((1152+36)/72)
        // = -16. PointsOf turns that back into 12.
        const int points = std::clamp(ItemNumber(dialog, halvo::ui::kFontSizeId), 1, 1638);
        font->lfHeight = -static_cast<LONG>((points * 96 + 36) / 72);
        // Only 700 and 400 are written. Because the check box is set from lfWeight >= 700, a
        // weight of 600 shows unchecked and becomes 400 on OK.
        font->lfWeight = IsDlgButtonChecked(dialog, halvo::ui::kFontBoldId) == BST_CHECKED ? 700 : 400;
        font->lfItalic = IsDlgButtonChecked(dialog, halvo::ui::kFontItalicId) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

namespace halvo::ui {

bool ChooseColour(HWND owner, COLORREF initial, COLORREF* chosen) {
    platform::DialogTemplate frame = ChooserFrame("Color", 80);
    AddControl(frame, WC_STATIC, "&Red:", -1, 0, 7, 9, 40, 8);
    AddControl(frame, WC_EDIT, "", kColorRedId, WS_TABSTOP | WS_BORDER | ES_NUMBER, 50, 7, 40, 12);
    AddControl(frame, WC_STATIC, "&Green:", -1, 0, 7, 25, 40, 8);
    AddControl(frame, WC_EDIT, "", kColorGreenId, WS_TABSTOP | WS_BORDER | ES_NUMBER, 50, 23, 40, 12);
    AddControl(frame, WC_STATIC, "&Blue:", -1, 0, 7, 41, 40, 8);
    AddControl(frame, WC_EDIT, "", kColorBlueId, WS_TABSTOP | WS_BORDER | ES_NUMBER, 50, 39, 40, 12);
    AddButtons(frame, 59);
    // The high byte is masked off, so only the three colour bytes reach either chooser.
    COLORREF colour = initial & 0xFFFFFF;
    // A person at the screen gets the display's own chooser; automation answers the model's.
    winsys::NativeAnswer native = winsys::OnlyAPersonAnswers(frame.caption)
                                      ? winsys::Driver().AskColour(owner, &colour)
                                      : winsys::NativeAnswer::NotShown;
    // Cancelled stops here. NotShown falls back to the template dialog. Any other answer keeps the
    // value the native chooser left in colour.
    if (native == winsys::NativeAnswer::Cancelled) return false;
    if (native == winsys::NativeAnswer::NotShown && !RunChooser(owner, frame, &ColourProc, &colour))
        return false;
    // chosen may be null. The call still returns true to report that a colour was accepted.
    if (chosen) *chosen = colour;
    return true;
}

bool ChooseFontRecord(HWND owner, LOGFONT* font) {
    if (!font) return false;
    platform::DialogTemplate frame = ChooserFrame("Font", 96);
    AddControl(frame, WC_STATIC, "&Font:", -1, 0, 7, 9, 40, 8);
    AddControl(frame, WC_EDIT, "", kFontFaceId, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 7, 120, 12);
    AddControl(frame, WC_STATIC, "&Size:", -1, 0, 7, 25, 40, 8);
    AddControl(frame, WC_EDIT, "", kFontSizeId, WS_TABSTOP | WS_BORDER | ES_NUMBER, 50, 23, 40, 12);
    AddControl(frame, WC_BUTTON, "&Bold", kFontBoldId, WS_TABSTOP | BS_AUTOCHECKBOX, 50, 41, 60, 10);
    AddControl(frame, WC_BUTTON, "&Italic", kFontItalicId, WS_TABSTOP | BS_AUTOCHECKBOX, 50, 55, 60, 10);
    AddButtons(frame, 75);
    // Both choosers work on this copy, so a cancelled chooser leaves *font as it was.
    LOGFONT working = *font;
    winsys::NativeAnswer native = winsys::OnlyAPersonAnswers(frame.caption)
                                      ? winsys::Driver().AskFont(owner, &working)
                                      : winsys::NativeAnswer::NotShown;
    if (native == winsys::NativeAnswer::Cancelled) return false;
    if (native == winsys::NativeAnswer::NotShown && !RunChooser(owner, frame, &FontProc, &working))
        return false;
    *font = working;
    return true;
}

}  // namespace halvo::ui
