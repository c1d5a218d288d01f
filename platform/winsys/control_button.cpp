// The Button class: push buttons (plain and default), check boxes (two and three states, plain and
// automatic), radio buttons (plain and automatic) and group boxes. A click (mouse or space bar)
// toggles automatic kinds and tells the parent with WM_COMMAND BN_CLICKED; BM_SETCHECK changes the
// state silently, as the original does.

#include "platform/winsys/controls.h"

namespace winsys {
namespace {

// Implements the button window procedure over a per-window ButtonState holding the check mark, the
// pressed look, the focus flag and an image handle. A press (left mouse button or space key) only
// sets the pushed flag. The matching release calls Clicked, which flips automatic check boxes,
// cycles automatic three-state boxes or moves the mark within a radio group, and then sends
// BN_CLICKED to the parent. SetCheckState and SetPushed update the state and then tell the driver
// so it can redraw. Group boxes take no input, and BM_SETCHECK and BM_SETSTATE change state
// without telling the parent.
struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    LPARAM image = 0;
    UINT Check() const override { return check; }
};

// The low four bits of the style select the button kind; the higher bits (BS_NOTIFY and window
// styles) are ignored here.
DWORD Kind(DWORD style) {
    return style & BS_TYPEMASK;
}

bool IsCheckKind(DWORD kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

bool IsRadioKind(DWORD kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// The other automatic radio buttons of the group the button is in: siblings from the group's first
// (WS_GROUP) control up to the next group.
std::vector<HWND> RadioGroup(HWND button) {
    // The scan runs with the model lock held, so the sibling list cannot change while it is read.
    std::vector<HWND> group;
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(button);
    WindowRecord* parent = record ? Lookup(record->parent) : nullptr;
    if (!parent) return group;
    const auto& siblings = parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), button);
    if (at == siblings.end()) return group;
    // Walks back from the button until a WS_GROUP sibling or the first child. With siblings
    // A(WS_GROUP), B, C, D(WS_GROUP) and button C, first stops at A and the forward loop collects
    // A..C, stopping at D.
    auto first = at;
    while (first != siblings.begin()) {
        WindowRecord* item = Lookup(*first);
        if (item && (item->style & WS_GROUP)) break;
        --first;
    }
    for (auto it = first; it != siblings.end(); ++it) {
        WindowRecord* item = Lookup(*it);
        if (!item) continue;
        // The first entry may itself carry WS_GROUP, so the flag only ends the group on later
        // siblings. The button itself is collected too when it is an automatic radio button, which
        // is why Clicked skips it.
        if (it != first && (item->style & WS_GROUP)) break;
        if (item->cls->builtin == BuiltinClass::Button && Kind(item->style) == BS_AUTORADIOBUTTON)
            group.push_back(*it);
    }
    return group;
}

void SetCheckState(HWND button, UINT check) {
    // The driver is told only after the state update has returned.
    WithState<ButtonState>(button, [&](ButtonState& state, WindowRecord&) { state.check = check; });
    Driver().StateChanged(button);
}

// What a completed click does: automatic kinds change state, then the parent hears of it.
void Clicked(HWND button) {
    DWORD kind = Kind(StyleOf(button));
    // The current check is read before any change so the automatic kinds below can compute the
    // next state from it.
    UINT check = WithState<ButtonState>(button, [](ButtonState& s, WindowRecord&) { return s.check; });
    if (kind == BS_AUTOCHECKBOX) {
        SetCheckState(button, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else if (kind == BS_AUTO3STATE) {
        // Three-state boxes cycle unchecked, checked, indeterminate and back to unchecked.
        SetCheckState(button, check == BST_UNCHECKED ? BST_CHECKED
                              : check == BST_CHECKED ? BST_INDETERMINATE
                                                     : BST_UNCHECKED);
    } else if (kind == BS_AUTORADIOBUTTON) {
        // Other members are cleared before this one is checked, so the group never shows two marks
        // once this runs.
        for (HWND other : RadioGroup(button)) {
            if (other != button) SetCheckState(other, BST_UNCHECKED);
        }
        SetCheckState(button, BST_CHECKED);
    }
    // Every kind reports the click, including plain check boxes and radio buttons whose state did
    // not change.
    NotifyParentCommand(button, BN_CLICKED);
}

void SetPushed(HWND button, bool pushed) {
    WithState<ButtonState>(button, [&](ButtonState& state, WindowRecord&) { state.pushed = pushed; });
    Driver().StateChanged(button);
}

bool Pushed(HWND button) {
    return WithState<ButtonState>(button, [](ButtonState& s, WindowRecord&) { return s.pushed; });
}

// Tests a client-area point packed in lParam. BM_CLICK sends lParam 0, which decodes to (0,0) and
// counts as inside whenever the client area is at least 1x1.
bool Inside(HWND button, LPARAM point) {
    SIZE size = ClientSize(button);
    int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
    return x >= 0 && y >= 0 && x < size.cx && y < size.cy;
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The style is read once per message. After BM_SETSTYLE the new kind takes effect from the
    // next message.
    DWORD style = StyleOf(hwnd);
    DWORD kind = Kind(style);
    switch (msg) {
        case WM_NCCREATE:
            InstallState<ButtonState>(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE:
            if (kind == BS_GROUPBOX) return DLGC_STATIC;
            if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (kind == BS_PUSHBUTTON || kind == BS_PUSHBOX || kind == BS_OWNERDRAW || kind == BS_USERBUTTON)
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (IsRadioKind(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            return DLGC_BUTTON;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (kind == BS_GROUPBOX) return 0;
            // Takes focus before drawing the pressed look, so focus handling runs first.
            if (GetFocus() != hwnd) SetFocus(hwnd);
            SetPushed(hwnd, true);
            return 0;
        case WM_LBUTTONUP:
            // A release without a matching press does nothing. WM_KILLFOCUS clears pushed, so
            // losing focus between press and release also cancels the click.
            if (kind == BS_GROUPBOX || !Pushed(hwnd)) return 0;
            SetPushed(hwnd, false);
            // Releasing outside the client area only restores the look; no click is reported.
            if (Inside(hwnd, lParam)) Clicked(hwnd);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && kind != BS_GROUPBOX) SetPushed(hwnd, true);
            return 0;
        case WM_KEYUP:
            // Only a space release after a space (or mouse) press counts; other keys never set
            // pushed.
            if (wParam == VK_SPACE && Pushed(hwnd)) {
                SetPushed(hwnd, false);
                Clicked(hwnd);
            }
            return 0;
        case WM_CHAR:
            // Characters are consumed so typed keys, including the space that drives the click,
            // never reach default handling.
            return 0;
        case WM_SETFOCUS:
            WithState<ButtonState>(hwnd, [](ButtonState& s, WindowRecord&) { s.focused = true; });
            if (style & BS_NOTIFY) NotifyParentCommand(hwnd, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            WithState<ButtonState>(hwnd, [](ButtonState& s, WindowRecord&) {
                s.focused = false;
                // Clearing pushed here cancels a press in progress, so the later release does not
                // click.
                s.pushed = false;
            });
            if (style & BS_NOTIFY) NotifyParentCommand(hwnd, BN_KILLFOCUS);
            return 0;
        case BM_CLICK:
            // Simulates a full press and release at (0,0), which Inside accepts, so Clicked runs
            // unless the button is a group box.
            SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
            return 0;
        case BM_GETCHECK:
            if (!IsCheckKind(kind) && !IsRadioKind(kind)) return BST_UNCHECKED;
            return WithState<ButtonState>(
                hwnd, [](ButtonState& s, WindowRecord&) { return static_cast<LRESULT>(s.check); });
        case BM_SETCHECK: {
            if (!IsCheckKind(kind) && !IsRadioKind(kind)) return 0;
            UINT check = static_cast<UINT>(wParam);
            // A two-state box cannot hold the indeterminate state, so that request is turned into
            // checked. Any value above indeterminate, such as 5, also becomes checked.
            if (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE) check = BST_CHECKED;
            if (check > BST_INDETERMINATE) check = BST_CHECKED;
            SetCheckState(hwnd, check);
            return 0;
        }
        case BM_GETSTATE:
            return WithState<ButtonState>(hwnd, [](ButtonState& s, WindowRecord&) {
                // The check value occupies the low bits (0 to 2), and the pushed and focus flags
                // are ORed above it.
                return static_cast<LRESULT>(s.check | (s.pushed ? BST_PUSHED : 0) |
                                            (s.focused ? BST_FOCUS : 0));
            });
        case BM_SETSTATE:
            SetPushed(hwnd, wParam != 0);
            return 0;
        case BM_SETSTYLE: {
            {
                ModelLock lock(ModelMutex());
                if (WindowRecord* record = Lookup(hwnd))
                    record->style = (record->style & 0xFFFF0000) | (static_cast<DWORD>(wParam) & 0xFFFF);
            }
            // The lock scope above ends first, so the driver is called without the model lock.
            Driver().StateChanged(hwnd);
            return 0;
        }
        case BM_SETIMAGE:
            return WithState<ButtonState>(hwnd, [&](ButtonState& s, WindowRecord&) {
                // Returns the previous image handle, or 0 when none was set.
                LPARAM old = s.image;
                s.image = lParam;
                return static_cast<LRESULT>(old);
            });
        case BM_GETIMAGE:
            return WithState<ButtonState>(
                hwnd, [](ButtonState& s, WindowRecord&) { return static_cast<LRESULT>(s.image); });
        case BCM_SETSHIELD:
            return 1;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys
