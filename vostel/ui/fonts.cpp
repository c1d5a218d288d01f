/*
 * Creates fonts and sets them on a window or on one dialog item; each object holds one font handle
 * at a time and deletes it when the font is replaced or the object ends.
 */
#include "vostel/ui/fonts.h"

#include "platform/winsys/winsys.h"

WINDOWFONT::WINDOWFONT(HWND window, const char* face, int pointSize, int weight, int italic) {
    SetFont(window, face, pointSize, weight, italic);
}

WINDOWFONT::~WINDOWFONT() {
    if (hFont) DeleteObject(hFont);
}

int WINDOWFONT::SetFont(HWND window, const char* face, int pointSize, int weight, int italic) {
    // A null face falls back to "MS Shell Dlg". If creation fails, 0 is returned and the previous
    // font stays in place.
    HFONT font = CreatePointFont(face ? face : "MS Shell Dlg", pointSize, weight, italic ? TRUE : FALSE);
    if (!font) return 0;
    if (window) SendMessage(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The new font is set on the window before the old one is deleted, so the window never points
    // at a deleted font.
    if (hFont) DeleteObject(hFont);
    hFont = font;
    return 1;
}

DIALOGITEMFONT::DIALOGITEMFONT(HWND dialog, int itemId, const char* face, int pointSize, int weight,
                               int italic) {
    SetFont(dialog, itemId, face, pointSize, weight, italic);
}

int DIALOGITEMFONT::SetFont(HWND dialog, int itemId, const char* face, int pointSize, int weight,
                            int italic) {
    // Returns 0, leaving any current font unchanged, when the dialog is null or has no item with
    // that id.
    HWND item = dialog ? GetDlgItem(dialog, itemId) : nullptr;
    return item ? WINDOWFONT::SetFont(item, face, pointSize, weight, italic) : 0;
}
