// The status bar (msctls_statusbar32): parts given by their right edges, a text per part, and a
// simple mode with one text. It keeps itself along the bottom of its parent.

#include "platform/winsys/controls.h"
#include "platform/winsys/text_copy.h"

namespace winsys {
namespace {

// Either style stops Dock from sizing and placing the bar.
constexpr DWORD CCS_NORESIZE = 0x0004;
constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
constexpr std::size_t kMaxParts = 256;

struct StatusState : ControlState {
    // The three vectors run in parallel, one entry per part; the bar starts with one part whose
    // edge -1 reaches the right side.
    std::vector<int> edges{-1};
    std::vector<std::string> texts{""};
    std::vector<UINT> flags{0};
    // In simple mode Items reports only simpleText; the part texts are kept for when the mode is
    // left.
    bool simple = false;
    std::string simpleText;
    int minHeight = 0;
    std::vector<std::string> Items() const override {
        if (simple) return {simpleText};
        return texts;
    }
};

// Places the bar across the full width at the bottom of the parent's client area. Example: a line
// height of 16 with minHeight 0 gives a 25-pixel bar; SB_SETMINHEIGHT only takes effect the next
// time this runs.
void Dock(HWND hwnd) {
    DWORD style = StyleOf(hwnd);
    if (style & (CCS_NORESIZE | CCS_NOPARENTALIGN)) return;
    HWND parent = GetParent(hwnd);
    // Only child windows with a parent are docked.
    if (!parent || !(style & WS_CHILD)) return;
    RECT client, now;
    GetClientRect(parent, &client);
    int minHeight = WithState<StatusState>(hwnd, [](StatusState& s, WindowRecord&) { return s.minHeight; });
    LONG height = std::max<LONG>(LineHeight(hwnd) + 9, minHeight);
    {
        // The current rectangle is read under the model lock and compared, so when the bar is
        // already in place no MoveWindow is made and a repeated WM_SIZE changes nothing.
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) return;
        now = record->rect;
    }
    RECT wanted{0, client.bottom - height, client.right, client.bottom};
    if (now.left == wanted.left && now.top == wanted.top && now.right == wanted.right &&
        now.bottom == wanted.bottom)
        return;
    MoveWindow(hwnd, wanted.left, wanted.top, wanted.right - wanted.left, height, TRUE);
}

}  // namespace

LRESULT StatusBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            InstallState<StatusState>(hwnd);
            DefWindowProc(hwnd, msg, wParam, lParam);
            // Copies the record's text, as left by the default procedure, into part 0.
            WithState<StatusState>(hwnd, [](StatusState& s, WindowRecord& r) { s.texts[0] = r.text; });
            return TRUE;
        case WM_CREATE:
        case WM_SIZE:
            Dock(hwnd);
            return 0;
        case WM_SETTEXT:
            DefWindowProc(hwnd, msg, wParam, lParam);
            // Keeps part 0 in step with the window text.
            WithState<StatusState>(hwnd,
                                   [&](StatusState& s, WindowRecord&) { s.texts[0] = TextParam(lParam); });
            return TRUE;
        case SB_SETTEXT: {
            // The low byte of wParam names the part and the next byte holds its drawing flags;
            // SB_SIMPLEID addresses the simple-mode text, which keeps no flags.
            std::size_t part = wParam & 0xFF;
            LRESULT ok = WithState<StatusState>(hwnd, [&](StatusState& s, WindowRecord& r) -> LRESULT {
                if (part == SB_SIMPLEID) {
                    s.simpleText = TextParam(lParam);
                    return TRUE;
                }
                if (part >= s.texts.size()) return FALSE;
                s.texts[part] = TextParam(lParam);
                s.flags[part] = static_cast<UINT>(wParam & 0xFF00);
                // Setting part 0 also rewrites the record's text, so the two stay equal.
                if (part == 0) r.text = s.texts[0];
                return TRUE;
            });
            Driver().StateChanged(hwnd);
            return ok;
        }
        case SB_GETTEXT:
        case SB_GETTEXTLENGTH:
            return WithState<StatusState>(hwnd, [&](StatusState& s, WindowRecord&) -> LRESULT {
                std::size_t part = wParam & 0xFF;
                const std::string* text = part == SB_SIMPLEID     ? &s.simpleText
                                          : part < s.texts.size() ? &s.texts[part]
                                                                  : nullptr;
                if (!text) return 0;
                // No buffer length is passed, so the caller's buffer must hold the whole text and
                // its terminator.
                if (msg == SB_GETTEXT && lParam)
                    std::memcpy(reinterpret_cast<char*>(lParam), text->c_str(), text->size() + 1);
                UINT partFlags = part < s.flags.size() ? s.flags[part] : 0;
                // Low word is the length capped at 0xFFFF, high word the part's saved flags; an
                // unknown part returns 0.
                return MAKELRESULT(static_cast<WORD>(std::min<std::size_t>(text->size(), 0xFFFF)),
                                   static_cast<WORD>(partFlags));
            });
        case SB_SETPARTS: {
            LRESULT ok = WithState<StatusState>(hwnd, [&](StatusState& s, WindowRecord&) -> LRESULT {
                // Needs 1 to 256 parts and an edge array; resizing keeps texts and flags of parts
                // that remain and gives new parts empty text.
                if (wParam == 0 || wParam > kMaxParts || !lParam) return FALSE;
                const int* edges = reinterpret_cast<const int*>(lParam);
                s.edges.assign(edges, edges + wParam);
                s.texts.resize(wParam);
                s.flags.resize(wParam);
                return TRUE;
            });
            Driver().StateChanged(hwnd);
            return ok;
        }
        case SB_GETPARTS:
            return WithState<StatusState>(hwnd, [&](StatusState& s, WindowRecord&) -> LRESULT {
                auto* out = reinterpret_cast<int*>(lParam);
                // Copies at most wParam edges, none when lParam is null, and returns the full part
                // count either way so a caller can size its buffer first.
                for (std::size_t i = 0; out && i < std::min<std::size_t>(wParam, s.edges.size()); ++i)
                    out[i] = s.edges[i];
                return static_cast<LRESULT>(s.edges.size());
            });
        case SB_SIMPLE:
            WithState<StatusState>(hwnd, [&](StatusState& s, WindowRecord&) { s.simple = wParam != 0; });
            Driver().StateChanged(hwnd);
            return 0;
        case SB_ISSIMPLE:
            return WithState<StatusState>(hwnd,
                                          [](StatusState& s, WindowRecord&) -> LRESULT { return s.simple; });
        case SB_SETMINHEIGHT:
            WithState<StatusState>(
                hwnd, [&](StatusState& s, WindowRecord&) { s.minHeight = static_cast<int>(wParam); });
            return 0;
        case SB_GETRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect) return FALSE;
            SIZE size = ClientSize(hwnd);
            return WithState<StatusState>(hwnd, [&](StatusState& s, WindowRecord&) -> LRESULT {
                if (wParam >= s.edges.size()) return FALSE;
                // A part runs from the previous part's edge to its own, and a negative edge means
                // the right side. Example: edges {100, 250, -1} in a 400-pixel bar give part 1 as
                // 100..250 and part 2 as 250..400, each spanning the full height.
                LONG left = wParam ? s.edges[wParam - 1] : 0;
                LONG right = s.edges[wParam] < 0 ? size.cx : s.edges[wParam];
                *rect = RECT{left, 0, right, size.cy};
                return TRUE;
            });
        }
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys
