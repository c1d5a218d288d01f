// The Static class: texts, icons, pictures, frames and rules. It takes no focus; with SS_NOTIFY a
// click tells the parent (STN_CLICKED).

#include "platform/winsys/controls.h"

namespace winsys {
namespace {

struct StaticState : ControlState {
    // One slot shared by icons and images, kept as the raw handle value; it starts at zero.
    LPARAM image = 0;
};

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            InstallState<StaticState>(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_LBUTTONUP:
            // Only the SS_NOTIFY style sends STN_CLICKED; otherwise the click is swallowed without
            // the default procedure.
            if (StyleOf(hwnd) & SS_NOTIFY) NotifyParentCommand(hwnd, STN_CLICKED);
            return 0;
        case STM_SETICON:
        case STM_SETIMAGE: {
            // STM_SETICON carries the handle in wParam and STM_SETIMAGE in lParam; the image type
            // in STM_SETIMAGE's wParam is not kept. Both return the handle they replaced.
            LPARAM image = msg == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam;
            LRESULT old = WithState<StaticState>(hwnd, [&](StaticState& s, WindowRecord&) {
                LPARAM previous = s.image;
                s.image = image;
                return static_cast<LRESULT>(previous);
            });
            Driver().StateChanged(hwnd);
            return old;
        }
        case STM_GETICON:
        case STM_GETIMAGE:
            // Both getters read the same slot, so either returns what the last setter of either
            // kind stored.
            return WithState<StaticState>(
                hwnd, [](StaticState& s, WindowRecord&) { return static_cast<LRESULT>(s.image); });
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys
