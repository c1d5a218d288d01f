// The ScrollBar class as a control: a range and a position set by its owner. A click on an arrow
// or beside the thumb tells the parent (WM_VSCROLL or WM_HSCROLL with the request code, then
// SB_ENDSCROLL); the owner decides the new position, as with the original.

#include "platform/winsys/controls.h"

namespace winsys {
namespace {

// Holds only what the owner sets; clicks and keys never move the position here.
struct ScrollState : ControlState {
    int low = 0;
    int high = 100;
    int position = 0;
    int Value() const override { return position; }
};

// Length in pixels of the arrow zone at each end of the bar, used to sort clicks.
constexpr int kArrowSize = 16;

// Sends the request to the parent with the code in the low word of wParam, the current position
// cut to 16 bits in the high word, and the bar's handle in lParam; with no parent nothing is sent.
void Request(HWND hwnd, UINT code) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    UINT msg = (StyleOf(hwnd) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    int position = WithState<ScrollState>(hwnd, [](ScrollState& s, WindowRecord&) { return s.position; });
    SendMessage(parent, msg, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)),
                reinterpret_cast<LPARAM>(hwnd));
}

}  // namespace

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            InstallState<ScrollState>(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case SBM_SETPOS:
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            // Both setters return the position from before the call, and after either one the
            // position is clamped into the range, so a new range can move it. Example: range
            // 0..100 at position 80, then SBM_SETRANGE to 0..50 gives position 50 and returns 80.
            LRESULT old = WithState<ScrollState>(hwnd, [&](ScrollState& s, WindowRecord&) -> LRESULT {
                LRESULT previous = s.position;
                if (msg == SBM_SETPOS) {
                    s.position = static_cast<int>(wParam);
                } else {
                    s.low = static_cast<int>(wParam);
                    s.high = static_cast<int>(lParam);
                }
                s.position = std::clamp(s.position, std::min(s.low, s.high), std::max(s.low, s.high));
                return previous;
            });
            Driver().StateChanged(hwnd);
            return old;
        }
        case SBM_GETPOS:
            return WithState<ScrollState>(
                hwnd, [](ScrollState& s, WindowRecord&) -> LRESULT { return s.position; });
        case SBM_GETRANGE:
            // wParam and lParam each point at an int receiving low and high; a null pointer skips
            // that end.
            WithState<ScrollState>(hwnd, [&](ScrollState& s, WindowRecord&) {
                if (wParam) *reinterpret_cast<int*>(wParam) = s.low;
                if (lParam) *reinterpret_cast<int*>(lParam) = s.high;
            });
            return 0;
        case WM_LBUTTONDOWN: {
            bool vertical = StyleOf(hwnd) & SBS_VERT;
            SIZE size = ClientSize(hwnd);
            int along = vertical ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            int length = vertical ? size.cy : size.cx;
            // With a bar 200 pixels long, a click at 10 is SB_LINEUP, at 190 (at or past 184)
            // SB_LINEDOWN, at 50 SB_PAGEUP and at 150 SB_PAGEDOWN; only the half that was hit
            // counts, not where the thumb is.
            UINT code = along < kArrowSize             ? SB_LINEUP
                        : along >= length - kArrowSize ? SB_LINEDOWN
                        : along < length / 2           ? SB_PAGEUP
                                                       : SB_PAGEDOWN;
            Request(hwnd, code);
            return 0;
        }
        case WM_LBUTTONUP:
            Request(hwnd, SB_ENDSCROLL);
            return 0;
        case WM_KEYDOWN: {
            int vk = static_cast<int>(wParam);
            UINT code = vk == VK_UP || vk == VK_LEFT      ? SB_LINEUP
                        : vk == VK_DOWN || vk == VK_RIGHT ? SB_LINEDOWN
                        : vk == VK_PRIOR                  ? SB_PAGEUP
                        : vk == VK_NEXT                   ? SB_PAGEDOWN
                        : vk == VK_HOME                   ? SB_TOP
                        : vk == VK_END                    ? SB_BOTTOM
                                                          : 0xFFFF;
            // Keys with no scroll code map to 0xFFFF and send nothing.
            if (code != 0xFFFF) Request(hwnd, code);
            return 0;
        }
        // Any key release, mapped or not, ends the scroll with SB_ENDSCROLL.
        case WM_KEYUP:
            Request(hwnd, SB_ENDSCROLL);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys
