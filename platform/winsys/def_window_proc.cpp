// The default handling of a window's messages, and the way controls tell their parent.

#include "platform/winsys/message_queue.h"
#include "platform/winsys/model.h"
#include "platform/winsys/text_copy.h"
#include "platform/winsys/thread_queue.h"
#include "platform/winsys/window.h"

namespace winsys {

// Sends WM_COMMAND to the parent, with the control's id cut to 16 bits in the low word and code in
// the high word. It only does this for a WS_CHILD window and otherwise returns 0 without sending.
LRESULT NotifyParentCommand(HWND control, UINT code) {
    HWND parent = nullptr;
    LONG_PTR id = 0;
    {
        // Parent and id are copied under the lock, and the message is sent after the lock is
        // released.
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(control);
        if (!record || !(record->style & WS_CHILD)) return 0;
        parent = record->parent;
        id = record->id;
    }
    return SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                       reinterpret_cast<LPARAM>(control));
}

// Fills idFrom, hwndFrom and code of the caller's header, sends WM_NOTIFY and returns the parent's
// answer. When the control is gone or not WS_CHILD, it returns 0 without sending and leaves the
// header untouched.
LRESULT NotifyParent(HWND control, NMHDR& header, UINT code) {
    HWND parent = nullptr;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(control);
        if (!record || !(record->style & WS_CHILD)) return 0;
        parent = record->parent;
        header.idFrom = static_cast<UINT_PTR>(record->id);
    }
    header.hwndFrom = control;
    header.code = code;
    return SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

}  // namespace winsys

using namespace winsys;

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null procedure answers 0.
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            // TRUE lets window creation go on.
            return TRUE;
        case WM_SETTEXT: {
            // A null lParam sets empty text. The driver is told only after the lock has been
            // released.
            std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            {
                ModelLock lock(ModelMutex());
                WindowRecord* record = Lookup(hwnd);
                if (!record) return FALSE;
                record->text = text;
            }
            Driver().TextChanged(hwnd, text);
            return TRUE;
        }
        case WM_GETTEXT: {
            ModelLock lock(ModelMutex());
            WindowRecord* record = Lookup(hwnd);
            // wParam is the buffer size, and the result is whatever CopyText reports.
            return record ? CopyText(record->text, reinterpret_cast<char*>(lParam),
                                     static_cast<long long>(wParam))
                          : 0;
        }
        case WM_GETTEXTLENGTH: {
            ModelLock lock(ModelMutex());
            WindowRecord* record = Lookup(hwnd);
            return record ? static_cast<LRESULT>(record->text.size()) : 0;
        }
        case WM_SETFONT: {
            ModelLock lock(ModelMutex());
            // The font is only recorded, and the redraw flag in lParam is not read.
            if (WindowRecord* record = Lookup(hwnd)) record->font = reinterpret_cast<HFONT>(wParam);
            return 0;
        }
        case WM_GETFONT: {
            ModelLock lock(ModelMutex());
            WindowRecord* record = Lookup(hwnd);
            return record ? reinterpret_cast<LRESULT>(record->font) : 0;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of wParam are masked off before comparing with SC_CLOSE.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                HWND focus = GetFocus();
                // On activation the window takes the focus, unless it or one of its descendants
                // already has it.
                if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
            }
            return 0;
        case WM_WINDOWPOSCHANGED: {
            auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!pos) return 0;
            RECT rect, client;
            {
                ModelLock lock(ModelMutex());
                WindowRecord* record = Lookup(hwnd);
                if (!record) return 0;
                rect = record->rect;
                client = ClientRectLocked(*record);
            }
            // The rectangle is read after the move, and each coordinate is cut to 16 bits, so -5
            // arrives as 0xFFFB. WM_MOVE gets the window rectangle's top-left corner and WM_SIZE
            // gets the client size.
            if (!(pos->flags & SWP_NOMOVE))
                SendMessage(hwnd, WM_MOVE, 0,
                            MAKELPARAM(static_cast<WORD>(rect.left), static_cast<WORD>(rect.top)));
            if (!(pos->flags & SWP_NOSIZE))
                SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                            MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
            return 0;
        }
        case WM_KEYDOWN:
            // Plain F1, with neither Ctrl nor Shift, sends WM_HELP to the window itself, so its
            // own procedure sees it before this default passes it up.
            if (wParam == static_cast<WPARAM>(VK_F1) && !(GetKeyState(VK_CONTROL) & 0x8000) &&
                !(GetKeyState(VK_SHIFT) & 0x8000)) {
                HELPINFO info;
                info.iContextType = HELPINFO_WINDOW;
                info.iCtrlId = GetDlgCtrlID(hwnd);
                info.hItemHandle = hwnd;
                SendMessage(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            }
            return 0;
        case WM_HELP:
        case WM_CONTEXTMENU: {
            HWND parent = nullptr;
            {
                ModelLock lock(ModelMutex());
                WindowRecord* record = Lookup(hwnd);
                // Help and context-menu requests climb from child to parent through this default
                // until they reach a top-level window, which answers 0.
                if (record && (record->style & WS_CHILD)) parent = record->parent;
            }
            return parent ? SendMessage(parent, msg, wParam, lParam) : 0;
        }
        case WM_MOUSEACTIVATE:
            // 1 asks for the window to be activated by the click.
            return 1;
        case WM_QUERYENDSESSION:
            return TRUE;
        default:
            return 0;
    }
}
