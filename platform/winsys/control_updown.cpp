// The up-down control (msctls_updown32): a range, a position and an optional buddy window whose
// text shows the position (UDS_SETBUDDYINT). A click on an arrow asks the parent first
// (WM_NOTIFY UDN_DELTAPOS; a non-zero answer refuses), then moves, writes the buddy and tells the
// parent with WM_VSCROLL (WM_HSCROLL for UDS_HORZ) SB_THUMBPOSITION.

#include <cstdlib>

#include "platform/winsys/controls.h"

namespace winsys {
namespace {

// Per-window state of one up-down control, reached only through WithState under the model lock.
// minimum may be larger than maximum, so every range test takes the smaller bound as low and the
// larger as high.
struct UpDownState : ControlState {
    int minimum = 100;  // the original's default range runs from 100 down to 0
    int maximum = 0;
    int position = 0;
    HWND buddy = nullptr;
    // Only 10 or 16 are ever stored, because UDM_SETBASE refuses any other value. 16 makes
    // WriteBuddy print hexadecimal.
    UINT base = 10;
    UINT accelCount = 1;
    int Value() const override { return position; }
};

// Width in pixels of the strip that AttachBuddy takes from the buddy's rectangle for this control.
constexpr int kUpDownWidth = 16;

void WriteBuddy(HWND hwnd) {
    HWND buddy = nullptr;
    int position = 0;
    UINT base = 10;
    // The fields are copied out here, so the model lock is already released when SetWindowText
    // sends WM_SETTEXT to the buddy.
    WithState<UpDownState>(hwnd, [&](UpDownState& s, WindowRecord&) {
        buddy = s.buddy;
        position = s.position;
        base = s.base;
    });
    if (!buddy || !(StyleOf(hwnd) & UDS_SETBUDDYINT) || !IsWindow(buddy)) return;
    char text[32];
    // Base 16 prints the bits as unsigned, so 255 becomes "0xFF" and -1 becomes "0xFFFFFFFF". Base
    // 10 keeps the sign.
    if (base == 16) {
        std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(position));
    } else {
        std::snprintf(text, sizeof text, "%d", position);
    }
    SetWindowText(buddy, text);
}

// The position as the buddy's text gives it (UDS_SETBUDDYINT); false when the text is no number
// in range.
bool ReadBuddy(HWND hwnd, bool* error) {
    HWND buddy = nullptr;
    WithState<UpDownState>(hwnd, [&](UpDownState& s, WindowRecord&) { buddy = s.buddy; });
    *error = false;
    if (!buddy || !(StyleOf(hwnd) & UDS_SETBUDDYINT) || !IsWindow(buddy)) return true;
    std::string text;
    // Commas, periods and spaces are dropped before parsing, so "1,000" reads as 1000.
    for (char c : GetWindowTextString(buddy)) {
        if (c != ',' && c != '.' && c != ' ') text += c;
    }
    char* end = nullptr;
    // Base 0 lets strtol read "0x1F" as hexadecimal, which is the form WriteBuddy writes in base
    // 16. A leading 0 makes the number octal.
    long value = std::strtol(text.c_str(), &end, 0);
    // The whole remaining text must be used up. "12a" stops at 'a' and counts as no number, and
    // empty text does too.
    bool number = !text.empty() && end && *end == 0;
    return WithState<UpDownState>(hwnd, [&](UpDownState& s, WindowRecord&) {
        // A failed read leaves the stored position unchanged, and callers such as Step and
        // UDM_GETPOS go on with it.
        if (!number || value < std::min(s.minimum, s.maximum) || value > std::max(s.minimum, s.maximum)) {
            *error = true;
            return false;
        }
        s.position = static_cast<int>(value);
        return true;
    });
}

// Records the buddy. With UDS_ALIGNRIGHT or UDS_ALIGNLEFT it then splits the buddy's rectangle:
// the buddy keeps its height but loses kUpDownWidth pixels, and the control fills that strip.
// Example: a buddy from 10 to 110, right-aligned, ends up at 10 with width 84, and the control
// sits at 94 with width 16.
void AttachBuddy(HWND hwnd, HWND buddy) {
    // The buddy is stored before the early returns. A null buddy therefore detaches, and a buddy
    // without alignment styles still becomes the target of WriteBuddy and ReadBuddy.
    WithState<UpDownState>(hwnd, [&](UpDownState& s, WindowRecord&) { s.buddy = buddy; });
    DWORD style = StyleOf(hwnd);
    if (!buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    RECT rect{};
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(buddy);
        if (!record) return;
        rect = record->rect;
    }
    // A buddy narrower than kUpDownWidth gives a negative width. The clamp to 0 collapses the
    // buddy and puts the control at the buddy's own left edge.
    int width = rect.right - rect.left - kUpDownWidth;
    if (style & UDS_ALIGNRIGHT) {
        MoveWindow(buddy, rect.left, rect.top, std::max(width, 0), rect.bottom - rect.top, TRUE);
        MoveWindow(hwnd, rect.left + std::max(width, 0), rect.top, kUpDownWidth, rect.bottom - rect.top,
                   TRUE);
    } else {
        MoveWindow(buddy, rect.left + kUpDownWidth, rect.top, std::max(width, 0), rect.bottom - rect.top,
                   TRUE);
        MoveWindow(hwnd, rect.left, rect.top, kUpDownWidth, rect.bottom - rect.top, TRUE);
    }
}

// One step up (+1) or down (-1) as a person's arrow gives it.
void Step(HWND hwnd, int direction) {
    bool error = false;
    // The buddy is read first, so a number typed into it becomes the base of the step. A bad text
    // keeps the stored position.
    ReadBuddy(hwnd, &error);
    NMUPDOWN change;
    bool wrap = StyleOf(hwnd) & UDS_WRAP;
    WithState<UpDownState>(hwnd, [&](UpDownState& s, WindowRecord&) {
        change.iPos = s.position;
        // With a reversed range, such as the default minimum 100 and maximum 0, the sign flips, so
        // the up arrow lowers the number.
        change.iDelta = s.maximum >= s.minimum ? direction : -direction;
    });
    // The parent receives &change.hdr, and a non-zero answer refuses the step. iDelta is read back
    // from change afterwards. NotifyParent answers 0 for a non-child control, so such a step goes
    // ahead.
    if (NotifyParent(hwnd, change.hdr, UDN_DELTAPOS)) return;
    bool moved = WithState<UpDownState>(hwnd, [&](UpDownState& s, WindowRecord&) {
        int low = std::min(s.minimum, s.maximum), high = std::max(s.minimum, s.maximum);
        // Worked in long long so that position plus delta cannot overflow int at the ends of the
        // range.
        long long next = static_cast<long long>(s.position) + change.iDelta;
        // Example with the default range (low 0, high 100), position 0 and delta -1: next is -1.
        // Without UDS_WRAP it becomes 0, nothing changed and nothing is sent. With UDS_WRAP it
        // becomes 100.
        if (next > high) next = wrap ? low : high;
        if (next < low) next = wrap ? high : low;
        bool changed = next != s.position;
        s.position = static_cast<int>(next);
        return changed;
    });
    if (!moved) return;
    WriteBuddy(hwnd);
    Driver().StateChanged(hwnd);
    HWND parent = GetParent(hwnd);
    int position = WithState<UpDownState>(hwnd, [](UpDownState& s, WindowRecord&) { return s.position; });
    UINT msg = (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    // Only the low 16 bits of the position travel in the high word of wParam, so 70000 arrives as
    // 4464.
    if (parent)
        SendMessage(parent, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)),
                    reinterpret_cast<LPARAM>(hwnd));
}

}  // namespace

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            // The state is installed before WM_CREATE, so every later message, AttachBuddy
            // included, finds it.
            InstallState<UpDownState>(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_CREATE:
            if (StyleOf(hwnd) & UDS_AUTOBUDDY) {
                // UDS_AUTOBUDDY takes the sibling just before this control in the parent's window
                // order.
                HWND previous = GetWindow(hwnd, GW_HWNDPREV);
                if (previous) AttachBuddy(hwnd, previous);
            }
            return 0;
        case WM_GETDLGCODE:
            // Asking for arrows makes IsDialogMessage pass arrow keys on to WM_KEYDOWN here
            // instead of moving the focus within the group.
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN: {
            SIZE size = ClientSize(hwnd);
            bool horizontal = StyleOf(hwnd) & UDS_HORZ;
            // Vertically the top half means up: with a height of 20, y 9 steps up and y 10 steps
            // down. Horizontally the right half means up.
            bool up = horizontal ? GET_X_LPARAM(lParam) >= size.cx / 2 : GET_Y_LPARAM(lParam) < size.cy / 2;
            Step(hwnd, up ? 1 : -1);
            return 0;
        }
        case WM_LBUTTONUP: {
            // SB_ENDSCROLL goes to the parent on every button release, whether or not the press
            // moved the position.
            HWND parent = GetParent(hwnd);
            int position =
                WithState<UpDownState>(hwnd, [](UpDownState& s, WindowRecord&) { return s.position; });
            UINT scroll = (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
            if (parent)
                SendMessage(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(position)),
                            reinterpret_cast<LPARAM>(hwnd));
            return 0;
        }
        case WM_KEYDOWN:
            if (StyleOf(hwnd) & UDS_ARROWKEYS) {
                if (wParam == VK_UP || wParam == VK_RIGHT) Step(hwnd, 1);
                if (wParam == VK_DOWN || wParam == VK_LEFT) Step(hwnd, -1);
            }
            return 0;
        case UDM_SETRANGE:
        case UDM_SETRANGE32: {
            WithState<UpDownState>(hwnd, [&](UpDownState& s, WindowRecord&) {
                if (msg == UDM_SETRANGE) {
                    // The 16-bit form packs maximum in the low word and minimum in the high word.
                    // The short casts sign-extend, so 0xFFFF becomes -1.
                    s.maximum = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
                    s.minimum = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
                } else {
                    s.minimum = static_cast<int>(wParam);
                    s.maximum = static_cast<int>(lParam);
                }
                // The position is pulled into the new range whichever bound is larger. The buddy
                // text is not rewritten here.
                s.position =
                    std::clamp(s.position, std::min(s.minimum, s.maximum), std::max(s.minimum, s.maximum));
            });
            Driver().StateChanged(hwnd);
            return 0;
        }
        case UDM_GETRANGE:
            return WithState<UpDownState>(hwnd, [](UpDownState& s, WindowRecord&) {
                // Each bound is cut to 16 bits, so values outside the short range come back
                // altered.
                return MAKELRESULT(static_cast<WORD>(s.maximum), static_cast<WORD>(s.minimum));
            });
        case UDM_GETRANGE32:
            WithState<UpDownState>(hwnd, [&](UpDownState& s, WindowRecord&) {
                if (wParam) *reinterpret_cast<int*>(wParam) = s.minimum;
                if (lParam) *reinterpret_cast<int*>(lParam) = s.maximum;
            });
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            // UDM_SETPOS sign-extends the low word of lParam, while UDM_SETPOS32 takes lParam
            // whole. The value is then clamped into the range, and the previous position is
            // returned.
            int wanted = msg == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)))
                                           : static_cast<int>(lParam);
            LRESULT old = WithState<UpDownState>(hwnd, [&](UpDownState& s, WindowRecord&) -> LRESULT {
                LRESULT previous = s.position;
                s.position =
                    std::clamp(wanted, std::min(s.minimum, s.maximum), std::max(s.minimum, s.maximum));
                return previous;
            });
            // The buddy is rewritten and the driver told even when the clamped value equals the
            // old one. The parent gets no scroll message.
            WriteBuddy(hwnd);
            Driver().StateChanged(hwnd);
            return old;
        }
        case UDM_GETPOS:
        case UDM_GETPOS32: {
            bool error = false;
            // The buddy text is read back first, so a valid number typed into it becomes the
            // position returned.
            ReadBuddy(hwnd, &error);
            int position =
                WithState<UpDownState>(hwnd, [](UpDownState& s, WindowRecord&) { return s.position; });
            if (msg == UDM_GETPOS32) {
                // On a bad buddy text the stored position is still returned. The error goes in
                // *lParam for the 32-bit form and in the high word for the 16-bit form.
                if (lParam) *reinterpret_cast<BOOL*>(lParam) = error ? TRUE : FALSE;
                return position;
            }
            return MAKELRESULT(static_cast<WORD>(position), error ? 1 : 0);
        }
        case UDM_SETBUDDY: {
            HWND old = WithState<UpDownState>(hwnd, [](UpDownState& s, WindowRecord&) { return s.buddy; });
            AttachBuddy(hwnd, reinterpret_cast<HWND>(wParam));
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(
                WithState<UpDownState>(hwnd, [](UpDownState& s, WindowRecord&) { return s.buddy; }));
        case UDM_SETBASE:
            return WithState<UpDownState>(hwnd, [&](UpDownState& s, WindowRecord&) -> LRESULT {
                // A base other than 10 or 16 is refused with 0 and leaves the base unchanged. The
                // buddy is not rewritten here, so a new base shows at the next WriteBuddy.
                if (wParam != 10 && wParam != 16) return 0;
                LRESULT old = s.base;
                s.base = static_cast<UINT>(wParam);
                return old;
            });
        case UDM_GETBASE:
            return WithState<UpDownState>(hwnd,
                                          [](UpDownState& s, WindowRecord&) -> LRESULT { return s.base; });
        case UDM_SETACCEL:
            WithState<UpDownState>(
                hwnd, [&](UpDownState& s, WindowRecord&) { s.accelCount = static_cast<UINT>(wParam); });
            return TRUE;
        case UDM_GETACCEL:
            return WithState<UpDownState>(
                hwnd, [](UpDownState& s, WindowRecord&) -> LRESULT { return s.accelCount; });
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys
