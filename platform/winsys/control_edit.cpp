// The Edit class: single- and multi-line fields, password fields, digits only, upper or lower
// case, read-only, and the text limit. Typed text replaces the selection and tells the parent
// with EN_UPDATE and EN_CHANGE; EN_MAXTEXT when the limit refuses some of it.

#include <string>

#include "platform/winsys/controls.h"
#include "platform/winsys/text_copy.h"

namespace winsys {
namespace {

// Implements the edit control window procedure over a per-window EditState holding a selection as
// two byte offsets, a limit counted in code points, a modified flag and a password character. The
// window text is UTF-8, and NextPoint, PreviousPoint and CodePoints keep caret moves and limit
// checks on whole code points. Typing, Delete, WM_CLEAR and EM_REPLACESEL all funnel into
// ReplaceSelection, which trims the inserted text to the limit and updates the text and caret. It
// then tells the driver and sends EN_UPDATE, EN_CHANGE and EN_MAXTEXT to the parent. Line queries
// split the text on '\n' through LineStarts, and a single-line field is always treated as one
// line.
constexpr std::size_t kDefaultLimit = 30000;
// Used when EM_LIMITTEXT passes 0, and as the cap for any larger request.
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;

struct EditState : ControlState {
    // anchor is the fixed end of the selection and caret the moving end; either may be the
    // smaller, so readers take min and max.
    std::size_t anchor = 0;  // byte offsets into the text
    std::size_t caret = 0;
    std::size_t limit = kDefaultLimit;
    bool modified = false;
    // Zero means no masking; fields created with ES_PASSWORD start with '*'.
    char passwordChar = 0;
};

std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "aé" is 3 bytes and
    // counts 2.
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

std::size_t NextPoint(const std::string& text, std::size_t at) {
    // Stops at the text end, so repeated calls past the end keep returning size().
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

std::size_t PreviousPoint(const std::string& text, std::size_t at) {
    // Stops at 0, so backspace at the start selects nothing.
    if (at == 0) return 0;
    --at;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

std::string Utf8(unsigned codePoint) {
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x110000) {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

// Replaces the selection; returns whether the text changed and whether the limit cut it.
void ReplaceSelection(HWND hwnd, std::string insert, bool notify) {
    bool changed = false, cut = false;
    std::string text;
    WithState<EditState>(hwnd, [&](EditState& s, WindowRecord& r) {
        // The offsets are clamped to the current text, so a stale selection longer than the text
        // cannot go past its end.
        std::size_t from = std::min(std::min(s.anchor, s.caret), r.text.size());
        std::size_t to = std::min(std::max(s.anchor, s.caret), r.text.size());
        std::size_t kept = CodePoints(r.text) - CodePoints(std::string_view(r.text).substr(from, to - from));
        // room counts code points still allowed after removing the selection. Limit 5, text "abcd"
        // and no selection give room 1, so inserting "xyz" keeps "x" and sets cut.
        std::size_t room = s.limit > kept ? s.limit - kept : 0;
        if (CodePoints(insert) > room) {
            std::size_t bytes = 0, points = 0;
            while (bytes < insert.size() && points < room) {
                bytes = NextPoint(insert, bytes);
                ++points;
            }
            insert.resize(bytes);
            cut = true;
        }
        // With nothing selected and nothing left to insert the text stays as it is, but EN_MAXTEXT
        // is still sent if the limit cut the insert.
        if (from == to && insert.empty()) return;
        r.text.replace(from, to - from, insert);
        // The selection collapses to a caret just after the inserted bytes.
        s.anchor = s.caret = from + insert.size();
        s.modified = true;
        changed = true;
        // A copy of the text is taken so the driver can be called after the state update ends.
        text = r.text;
    });
    if (changed) {
        Driver().TextChanged(hwnd, text);
        if (notify) {
            NotifyParentCommand(hwnd, EN_UPDATE);
            NotifyParentCommand(hwnd, EN_CHANGE);
        }
    }
    if (cut) NotifyParentCommand(hwnd, EN_MAXTEXT);
}

void TypeCharacter(HWND hwnd, unsigned ch) {
    DWORD style = StyleOf(hwnd);
    // A read-only field ignores every character, Ctrl+A and backspace included.
    if (style & ES_READONLY) return;
    if (ch == 8) {  // backspace
        WithState<EditState>(hwnd, [](EditState& s, WindowRecord& r) {
            // Without a selection, backspace first extends it one code point to the left, so
            // deleting it removes exactly that code point.
            if (s.anchor == s.caret) s.anchor = PreviousPoint(r.text, s.caret);
        });
        ReplaceSelection(hwnd, "", true);
        return;
    }
    std::string insert;
    if (ch == '\r') {
        // Enter and Tab insert text only in multi-line fields; Enter inserts CR LF.
        if (!(style & ES_MULTILINE)) return;
        insert = "\r\n";
    } else if (ch == '\t') {
        if (!(style & ES_MULTILINE)) return;
        insert = "\t";
    } else if (ch < 0x20 || ch == 0x7F) {
        if (ch == 1) {  // Ctrl+A selects everything
            WithState<EditState>(hwnd, [](EditState& s, WindowRecord& r) {
                s.anchor = 0;
                s.caret = r.text.size();
            });
        }
        return;
    } else {
        // ES_NUMBER refuses anything but ASCII digits with a beep and inserts nothing.
        if ((style & ES_NUMBER) && (ch < '0' || ch > '9')) {
            MessageBeep(MB_BEEP_SIMPLE);
            return;
        }
        // Case conversion applies only to ASCII characters.
        if ((style & ES_UPPERCASE) && ch < 0x80)
            ch = static_cast<unsigned>(std::toupper(static_cast<int>(ch)));
        if ((style & ES_LOWERCASE) && ch < 0x80)
            ch = static_cast<unsigned>(std::tolower(static_cast<int>(ch)));
        insert = Utf8(ch);
    }
    ReplaceSelection(hwnd, insert, true);
}

void MoveCaret(HWND hwnd, int vk, bool extend) {
    WithState<EditState>(hwnd, [&](EditState& s, WindowRecord& r) {
        std::size_t caret = s.caret;
        if (vk == VK_LEFT) caret = PreviousPoint(r.text, caret);
        if (vk == VK_RIGHT) caret = NextPoint(r.text, caret);
        if (vk == VK_HOME) caret = 0;
        if (vk == VK_END) caret = r.text.size();
        s.caret = caret;
        // Without Shift the selection collapses onto the caret; with Shift the anchor stays and
        // the selection grows. Home and End go to the ends of the whole text, not of a line.
        if (!extend) s.anchor = caret;
    });
}

std::vector<std::size_t> LineStarts(const std::string& text, bool multiline) {
    std::vector<std::size_t> starts{0};
    // A single-line field reports one line starting at 0, whatever the text holds.
    if (!multiline) return starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A line starts after each '\n': "ab\r\ncd" gives starts 0 and 4.
        if (text[i] == '\n') starts.push_back(i + 1);
    }
    return starts;
}

std::size_t LineLength(const std::string& text, std::size_t start) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The line break bytes are excluded: for "ab\r\ncd" from 0, '\n' is at 3, the '\r' at 2 is
    // dropped and the length is 2.
    if (end > start && text[end - 1] == '\r') --end;
    return end - start;
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD style = StyleOf(hwnd);
    bool multiline = style & ES_MULTILINE;
    switch (msg) {
        case WM_NCCREATE:
            InstallState<EditState>(hwnd);
            WithState<EditState>(hwnd, [&](EditState& s, WindowRecord&) {
                if (style & ES_PASSWORD) s.passwordChar = '*';
            });
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            if (multiline) {
                code |= DLGC_WANTALLKEYS;
                // lParam may carry the key message being checked, or be null.
                auto* message = reinterpret_cast<const MSG*>(lParam);
                // Escape, and Enter without ES_WANTRETURN, are left to the dialog so they can
                // close it or press the default button.
                if (message && message->message == WM_KEYDOWN &&
                    (message->wParam == VK_ESCAPE ||
                     (message->wParam == VK_RETURN && !(style & ES_WANTRETURN))))
                    code &= ~DLGC_WANTALLKEYS;
            }
            return code;
        }
        case WM_SETTEXT: {
            DefWindowProc(hwnd, msg, wParam, lParam);
            WithState<EditState>(hwnd, [](EditState& s, WindowRecord&) {
                // New text puts the caret at the start and clears the modified flag.
                s.anchor = s.caret = 0;
                s.modified = false;
            });
            if (!multiline) {
                NotifyParentCommand(hwnd, EN_UPDATE);
                NotifyParentCommand(hwnd, EN_CHANGE);
            }
            return TRUE;
        }
        case WM_CHAR:
            TypeCharacter(hwnd, static_cast<unsigned>(wParam));
            return 0;
        case WM_KEYDOWN: {
            int vk = static_cast<int>(wParam);
            if (vk == VK_DELETE && !(style & ES_READONLY)) {
                WithState<EditState>(hwnd, [](EditState& s, WindowRecord& r) {
                    if (s.anchor == s.caret) s.anchor = NextPoint(r.text, s.caret);
                });
                ReplaceSelection(hwnd, "", true);
            } else if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME || vk == VK_END) {
                MoveCaret(hwnd, vk, ModifierDown(VK_SHIFT));
            }
            return 0;
        }
        case WM_LBUTTONDOWN: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            int width = std::max(1, Driver().MeasureFont(WindowFont(hwnd)).averageWidth);
            // The column is estimated from the average character width: width 8 and x=35 give 4
            // code points in. The y position is not used, and negative x gives column 0.
            std::size_t points = static_cast<std::size_t>(std::max(0, GET_X_LPARAM(lParam)) / width);
            WithState<EditState>(hwnd, [&](EditState& s, WindowRecord& r) {
                std::size_t at = 0;
                for (std::size_t i = 0; i < points && at < r.text.size(); ++i) at = NextPoint(r.text, at);
                s.anchor = s.caret = at;
            });
            return 0;
        }
        case WM_SETFOCUS:
            NotifyParentCommand(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            NotifyParentCommand(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_CLEAR:
            if (!(style & ES_READONLY)) ReplaceSelection(hwnd, "", true);
            return 0;
        case EM_GETSEL:
            return WithState<EditState>(hwnd, [&](EditState& s, WindowRecord&) {
                // The selection is returned in order (low, high) however it was made.
                DWORD from = static_cast<DWORD>(std::min(s.anchor, s.caret));
                DWORD to = static_cast<DWORD>(std::max(s.anchor, s.caret));
                if (wParam) *reinterpret_cast<DWORD*>(wParam) = from;
                if (lParam) *reinterpret_cast<DWORD*>(lParam) = to;
                // The packed result caps each end at 0xFFFF; the optional DWORD pointers receive
                // the full values.
                return MAKELRESULT(static_cast<WORD>(std::min<DWORD>(from, 0xFFFF)),
                                   static_cast<WORD>(std::min<DWORD>(to, 0xFFFF)));
            });
        case EM_SETSEL:
            WithState<EditState>(hwnd, [&](EditState& s, WindowRecord& r) {
                // Both values are read as signed ints, so -1 can be recognised.
                auto start = static_cast<long long>(static_cast<int>(wParam));
                auto end = static_cast<long long>(static_cast<int>(lParam));
                long long size = static_cast<long long>(r.text.size());
                if (start < 0) {
                    s.anchor = s.caret;  // no selection, the caret stays
                    return;
                }
                // An end of -1 or past the text means its end, so (0,-1) selects everything.
                if (end < 0 || end > size) end = size;
                if (start > size) start = size;
                s.anchor = static_cast<std::size_t>(start);
                s.caret = static_cast<std::size_t>(end);
            });
            return 0;
        case EM_REPLACESEL:
            ReplaceSelection(hwnd, TextParam(lParam), true);
            return 0;
        case EM_LIMITTEXT:
            WithState<EditState>(hwnd, [&](EditState& s, WindowRecord&) {
                // Zero means the largest limit, and larger requests are capped at it. A lower
                // limit does not shorten existing text; it only restricts later inserts.
                s.limit = wParam ? std::min<std::size_t>(wParam, kLargestLimit) : kLargestLimit;
            });
            return 0;
        case EM_GETLIMITTEXT:
            return WithState<EditState>(
                hwnd, [](EditState& s, WindowRecord&) { return static_cast<LRESULT>(s.limit); });
        case EM_SETPASSWORDCHAR: {
            WithState<EditState>(hwnd, [&](EditState& s, WindowRecord& r) {
                s.passwordChar = static_cast<char>(wParam);
                if (wParam) {
                    // The style bit follows the character, so a 0 character also removes
                    // ES_PASSWORD.
                    r.style |= ES_PASSWORD;
                } else {
                    r.style &= ~ES_PASSWORD;
                }
            });
            Driver().StateChanged(hwnd);
            return 0;
        }
        case EM_GETPASSWORDCHAR:
            return WithState<EditState>(hwnd, [](EditState& s, WindowRecord&) {
                // The unsigned char cast keeps characters above 0x7F from coming back negative.
                return static_cast<LRESULT>(static_cast<unsigned char>(s.passwordChar));
            });
        case EM_SETREADONLY:
            WithState<EditState>(hwnd, [&](EditState&, WindowRecord& r) {
                if (wParam) {
                    r.style |= ES_READONLY;
                } else {
                    r.style &= ~ES_READONLY;
                }
            });
            Driver().StateChanged(hwnd);
            return TRUE;
        case EM_GETMODIFY:
            return WithState<EditState>(
                hwnd, [](EditState& s, WindowRecord&) { return static_cast<LRESULT>(s.modified); });
        case EM_SETMODIFY:
            WithState<EditState>(hwnd, [&](EditState& s, WindowRecord&) { s.modified = wParam != 0; });
            return 0;
        case EM_GETLINECOUNT:
            return WithState<EditState>(hwnd, [&](EditState&, WindowRecord& r) {
                return static_cast<LRESULT>(LineStarts(r.text, multiline).size());
            });
        case EM_LINEINDEX:
            // A negative line number asks for the start of the line holding the caret; a line past
            // the last gives -1.
            return WithState<EditState>(hwnd, [&](EditState& s, WindowRecord& r) -> LRESULT {
                auto starts = LineStarts(r.text, multiline);
                int line = static_cast<int>(wParam);
                if (line < 0) {
                    std::size_t at = 0;
                    for (std::size_t i = 0; i < starts.size(); ++i)
                        if (starts[i] <= s.caret) at = i;
                    return static_cast<LRESULT>(starts[at]);
                }
                return static_cast<std::size_t>(line) < starts.size()
                           ? static_cast<LRESULT>(starts[static_cast<std::size_t>(line)])
                           : -1;
            });
        case EM_LINEFROMCHAR:
            return WithState<EditState>(hwnd, [&](EditState& s, WindowRecord& r) -> LRESULT {
                auto starts = LineStarts(r.text, multiline);
                // A negative offset means the caret. The result is the last line starting at or
                // before the offset.
                std::size_t at = static_cast<int>(wParam) < 0 ? s.caret : wParam;
                LRESULT line = 0;
                for (std::size_t i = 0; i < starts.size(); ++i)
                    if (starts[i] <= at) line = static_cast<LRESULT>(i);
                return line;
            });
        case EM_LINELENGTH:
            return WithState<EditState>(hwnd, [&](EditState&, WindowRecord& r) -> LRESULT {
                auto starts = LineStarts(r.text, multiline);
                std::size_t at =
                    static_cast<int>(wParam) < 0 ? 0 : std::min<std::size_t>(wParam, r.text.size());
                std::size_t start = 0;
                for (std::size_t s : starts)
                    if (s <= at) start = s;
                return static_cast<LRESULT>(LineLength(r.text, start));
            });
        case EM_GETLINE:
            return WithState<EditState>(hwnd, [&](EditState&, WindowRecord& r) -> LRESULT {
                auto starts = LineStarts(r.text, multiline);
                if (!lParam || wParam >= starts.size()) return 0;
                // The buffer's first WORD holds its capacity in bytes; the copied line overwrites
                // it and no terminator is written.
                WORD room = *reinterpret_cast<WORD*>(lParam);
                std::size_t length = std::min<std::size_t>(LineLength(r.text, starts[wParam]), room);
                std::memcpy(reinterpret_cast<char*>(lParam), r.text.data() + starts[wParam], length);
                return static_cast<LRESULT>(length);
            });
        case EM_CANUNDO:
        case EM_UNDO:
            // No undo history is kept, so undo is never available.
            return FALSE;
        case EM_EMPTYUNDOBUFFER:
        case EM_SCROLLCARET:
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys
