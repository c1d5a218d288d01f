// CONTROL and the simple control kinds: a child window found by its id in a parent. Setting a
// check box or radio button tells the parent as a click would (WM_COMMAND, code 0), so dialogs
// that follow their controls see code and user changes alike.
#pragma once

#include "vostel/ui/window.h"

class CONTROL : public WINDOW {
public:
    CONTROL() = default;
    CONTROL(HWND parent, int controlId);
    CONTROL(const WINDOW& parent, int controlId) : CONTROL(parent.hWnd, controlId) {}

    // The parent dialog's default push button becomes this one.
    void MakeDefaultButton();
    // BM_SETSTYLE with redraw.
    void SetButtonStyle(DWORD style);
    // The elevation shield on a push button.
    void SetShieldSymbol(int on = 1);

protected:
    // Tells the parent (WM_COMMAND with this control's id and the code), as user input would.
    void NotifyParent(UINT code) const;
};

class CHECKBOX : public CONTROL {
public:
    using CONTROL::CONTROL;
    void Check(int on = 1);
    void UnCheck() { Check(0); }
    int GetCheck() const;
};

class RADIOBUTTON : public CONTROL {
public:
    using CONTROL::CONTROL;
    // Checks this button and clears the others of its group, as a click does.
    void Check(int on = 1);
    void UnCheck() { Check(0); }
    int GetCheck() const;
};

class ENTRYFIELD : public CONTROL {
public:
    using CONTROL::CONTROL;
    // The most characters the field accepts.
    void SetTextLength(int length);
};

// Up-down control.
class SPINBUTTON : public CONTROL {
public:
    using CONTROL::CONTROL;
    void SetMinMax(int minimum, int maximum);
    void SetValue(int value);
    int GetValue() const;
};

class SCROLLBAR : public CONTROL {
public:
    using CONTROL::CONTROL;
    void SetRange(int minimum, int maximum);
    void SetPos(int pos);
    int GetPos() const;
};

class PROGRESSBAR : public CONTROL {
public:
    using CONTROL::CONTROL;
    void SetRange(int minimum, int maximum);
    void SetPos(int pos);
    int GetPos() const;
};

// Status bar; made at the bottom of the parent when the parent has no child with the id.
class STATUSBAR : public CONTROL {
public:
    STATUSBAR() = default;
    STATUSBAR(HWND parent, int controlId);
    STATUSBAR(const WINDOW& parent, int controlId) : STATUSBAR(parent.hWnd, controlId) {}
    // Parts by their right edges in pixels (-1: to the end); at most 256.
    void SetParts(int count, const int* rightEdges);
    void SetText(int part, const char* text);
    using WINDOW::SetText;
    // Follows the parent's size (call on the parent's WM_SIZE).
    void Resize();
};
