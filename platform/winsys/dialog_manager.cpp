// Dialogs from templates: the dialog window, one child per control placed in dialog units of the
// dialog font, WM_SETFONT and WM_INITDIALOG; the dialog class's procedure (DefDlgProc) with the
// default button, the close request and the focus kept across activation.

#include <cstring>
#include <set>

#include "platform/winsys/controls.h"
#include "platform/winsys/dialog_internal.h"
#include "platform/winsys/report.h"

namespace winsys {
namespace {

// Multiplies in 64 bits, so value*numerator cannot overflow a LONG before the division. The
// quotient is truncated toward zero, not rounded. Callers here divide by 4 or 8 to turn dialog
// units into pixels.
LONG MulDiv(LONG value, LONG numerator, LONG denominator) {
    return static_cast<LONG>((static_cast<long long>(value) * numerator) / denominator);
}

// The template's font counts only when the template has one or carries DS_SETFONT. When it doesn't
// count, and also for an empty name, a zero size or a zero weight, the FontFace defaults stay (8
// points, weight 400). Italic is copied whenever the font counts.
FontFace TemplateFont(const platform::DialogTemplate& t) {
    FontFace font;
    if (t.hasFont || (t.style & DS_SETFONT)) {
        if (!t.fontName.empty()) font.faceName = t.fontName;
        if (t.pointSize) font.pointSize = static_cast<int>(t.pointSize);
        if (t.weight) font.weight = static_cast<LONG>(t.weight);
        font.italic = t.italic;
    }
    return font;
}

// The dialog procedure lives in the window's extra bytes at DWLP_DLGPROC, where
// CreateDialogIndirectParam copies it. A missing window, or extra bytes too short to hold it,
// gives null, and DefDlgProc then does only its default handling.
DLGPROC DialogProcOf(HWND dialog) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(dialog);
    if (!record || record->extra.size() < static_cast<std::size_t>(DWLP_DLGPROC) + sizeof(DLGPROC))
        return nullptr;
    DLGPROC proc = nullptr;
    std::memcpy(&proc, record->extra.data() + DWLP_DLGPROC, sizeof proc);
    return proc;
}

// Returns the value a dialog procedure stored at DWLP_MSGRESULT. DefDlgProc returns it for
// messages whose procedure result is only a handled flag. A missing window or too few extra bytes
// give 0.
LRESULT MessageResult(HWND dialog) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(dialog);
    if (!record || record->extra.size() < sizeof(LRESULT)) return 0;
    LRESULT result = 0;
    std::memcpy(&result, record->extra.data() + DWLP_MSGRESULT, sizeof result);
    return result;
}

// These are the messages where the dialog procedure's own return value is the message result, not
// a handled flag: WM_INITDIALOG's focus answer, the WM_CTLCOLOR range, and the item and drag-icon
// queries.
bool ReturnsDirectly(UINT msg) {
    return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) ||
           msg == 0x0039 /* WM_COMPAREITEM */ || msg == 0x002E /* WM_VKEYTOITEM */ ||
           msg == 0x002F /* WM_CHARTOITEM */ || msg == 0x0037 /* WM_QUERYDRAGICON */;
}

// Focus goes back to the control remembered on deactivation or after WM_INITDIALOG, as long as it
// is still a live child of this dialog; otherwise it goes to the first tab stop. A dialog with no
// tab stop leaves the focus where it is.
void RestoreFocus(HWND dialog) {
    HWND last = DialogStateOf(dialog).lastFocus;
    if (!last || !IsWindow(last) || !IsChild(dialog, last)) last = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (last) {
        SetDialogFocus(last);
    }
}

// The first push button created with BS_DEFPUSHBUTTON.
int TemplateDefault(HWND dialog) {
    // Scans the children in record->children order while holding the model lock. Only built-in
    // Button windows count, so another class with the same style bits is ignored. Returns 0 when
    // there is none.
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(dialog);
    if (!record) return 0;
    for (HWND child : record->children) {
        WindowRecord* item = Lookup(child);
        if (item && item->cls->builtin == BuiltinClass::Button &&
            (item->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return static_cast<int>(item->id);
    }
    return 0;
}

// The new id is stored before any button changes, so DefaultButtonId answers with it at once. The
// old default is demoted only if it differs from the new id and still reports DLGC_DEFPUSHBUTTON.
// The new one is promoted only if it reports DLGC_UNDEFPUSHBUTTON, so controls that are not push
// buttons keep their style.
void SetDefaultId(HWND dialog, int id) {
    int old = DefaultButtonId(dialog);
    WithDialogState(dialog, [&](DialogState& s) { s.defId = id; });
    if (HWND button = old && old != id ? GetDlgItem(dialog, old) : nullptr) {
        if (SendMessage(button, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            SendMessage(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    if (HWND button = GetDlgItem(dialog, id)) {
        if (SendMessage(button, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)
            SendMessage(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

}  // namespace

// Returns a snapshot taken inside WithDialogState; later changes to the dialog's state do not show
// in the copy. Fields the lambda does not reach keep DialogState's defaults.
DialogState DialogStateOf(HWND dialog) {
    DialogState copy;
    WithDialogState(dialog, [&](DialogState& s) {
        copy.font = s.font;
        copy.fontHandle = s.fontHandle;
        copy.baseUnits = s.baseUnits;
        copy.defId = s.defId;
        copy.lastFocus = s.lastFocus;
        copy.ended = s.ended;
        copy.modal = s.modal;
        copy.disabledOwner = s.disabledOwner;
        copy.result = s.result;
    });
    return copy;
}

// A control that reports DLGC_HASSETSEL, such as an edit, gets its whole text selected (0 to -1)
// before it takes the focus.
void SetDialogFocus(HWND control) {
    if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

// An id set through DM_SETDEFID wins. While it is 0, the template's first BS_DEFPUSHBUTTON
// answers, e.g. IDOK in the file question.
int DefaultButtonId(HWND dialog) {
    int id = DialogStateOf(dialog).defId;
    return id ? id : TemplateDefault(dialog);
}

}  // namespace winsys

using namespace winsys;

// The dialog procedure sees every message first. A nonzero return means handled: messages listed
// by ReturnsDirectly return the procedure's value, and others return what it put at
// DWLP_MSGRESULT. A zero return falls through to the defaults below, unless the procedure
// destroyed the dialog meanwhile.
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (DLGPROC proc = DialogProcOf(dialog)) {
        INT_PTR handled = proc(dialog, msg, wParam, lParam);
        if (handled) return ReturnsDirectly(msg) ? handled : MessageResult(dialog);
        if (!IsWindow(dialog)) return 0;
    }
    switch (msg) {
        case WM_INITDIALOG:
            // Returning 0 means CreateDialogIndirectParam records no focus control; RestoreFocus
            // later falls back to the first tab stop.
            return 0;
        case DM_GETDEFID: {
            // DC_HASDEFID in the high word marks a valid id, and the id is cut to 16 bits. A
            // return of 0 means there is no default button.
            int id = DefaultButtonId(dialog);
            return id ? MAKELRESULT(static_cast<WORD>(id), DC_HASDEFID) : 0;
        }
        case DM_SETDEFID:
            SetDefaultId(dialog, static_cast<int>(wParam));
            return TRUE;
        case DM_REPOSITION:
            return 0;
        // Closing acts like clicking Cancel. The command is posted, so the procedure sees it after
        // the current message returns. cancel is null when there is no IDCANCEL control; only a
        // Cancel button that exists but is disabled stops the command.
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (!cancel || IsWindowEnabled(cancel))
                PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                            reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case WM_ACTIVATE:
            // On deactivation the focused child is remembered; on activation RestoreFocus puts it
            // back, so switching away and back keeps the same control focused.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(dialog, focus))
                    WithDialogState(dialog, [&](DialogState& s) { s.lastFocus = focus; });
            } else {
                RestoreFocus(dialog);
            }
            return 0;
        case WM_SETFOCUS:
            RestoreFocus(dialog);
            return 0;
        case WM_NEXTDLGCTL: {
            // When lParam is nonzero, wParam is the control itself. Otherwise wParam gives the
            // direction from the current focus: nonzero moves to the previous tab stop, zero to
            // the next.
            HWND target =
                lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
            if (target) SetDialogFocus(target);
            return 0;
        }
        case WM_NCDESTROY: {
            // The font handle made in CreateDialogIndirectParam belongs to the dialog and is
            // deleted here, on the last message the window gets.
            HFONT font = DialogStateOf(dialog).fontHandle;
            if (font) DeleteObject(font);
            return DefWindowProc(dialog, msg, wParam, lParam);
        }
        case WM_ERASEBKGND:
            // Reports the background as erased without drawing anything.
            return 1;
        case WM_GETDLGCODE:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            // For the colour queries, 0 means the dialog supplies no brush.
            return 0;
        default:
            return DefWindowProc(dialog, msg, wParam, lParam);
    }
}

HWND CreateDialogIndirectParam(HINSTANCE module, const platform::DialogTemplate* dialogTemplate, HWND parent,
                               DLGPROC proc, LPARAM initParam) {
    if (!dialogTemplate) {
        Report(ReportKind::Fault, "CreateDialogIndirectParam: no template");
        return nullptr;
    }
    EnsureBuiltinClasses();
    const platform::DialogTemplate& t = *dialogTemplate;
    FontFace font = TemplateFont(t);
    FontMetrics metrics = Driver().MeasureFont(font);
    // Base units are the dialog font's average character width and height, at least 1 each. A
    // dialog unit is a quarter of the width and an eighth of the height. With the null driver's
    // 8-point font (6 x 13), x = 280 gives 280*6/4 = 420 pixels, and y = 190 gives 190*13/8 = 308
    // (308.75 truncated).
    SIZE base{std::max(metrics.averageWidth, 1), std::max(metrics.height, 1)};
    auto px = [&](int x) { return MulDiv(x, base.cx, 4); };
    auto py = [&](int y) { return MulDiv(y, base.cy, 8); };

    std::string className = t.className.empty() ? WC_DIALOG : t.className;
    // WS_VISIBLE is held back so the controls exist and WM_INITDIALOG has run before the dialog
    // can be seen; the dialog is shown at the end when the template asks for it.
    DWORD style = t.style & ~WS_VISIBLE;
    DWORD exStyle = t.exStyle | ((t.style & DS_CONTROL) ? WS_EX_CONTROLPARENT : 0) |
                    ((t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    // The template's size is the client area, so the driver's frame is added around it; the null
    // driver's insets are zero.
    RECT insets = Driver().FrameInsets(style, exStyle);
    LONG width = px(t.cx) + insets.left + insets.right;
    LONG height = py(t.cy) + insets.top + insets.bottom;
    LONG x = px(t.x), y = py(t.y);
    // DS_CENTER centres the outer size in the work area: 420 x 308 pixels in (0, 0, 1920, 1040)
    // land at (750, 366). Otherwise a top-level dialog with a parent is offset by the parent's
    // client origin, unless DS_ABSALIGN says the coordinates are already screen ones. A child
    // dialog keeps its coordinates as given.
    if (!(style & WS_CHILD)) {
        if (t.style & DS_CENTER) {
            RECT work = Driver().WorkArea();
            x = work.left + (work.right - work.left - width) / 2;
            y = work.top + (work.bottom - work.top - height) / 2;
        } else if (parent && !(t.style & DS_ABSALIGN)) {
            POINT origin{0, 0};
            ClientToScreen(parent, &origin);
            x += origin.x;
            y += origin.y;
        }
    }
    HWND dialog = CreateWindowEx(exStyle, className.c_str(), t.caption.c_str(), style, x, y, width, height,
                                 parent, nullptr, module, nullptr);
    if (!dialog) {
        Report(ReportKind::Fault, "dialog template \"" + t.caption + "\": its window of class \"" +
                                      className + "\" could not be made");
        return nullptr;
    }
    // The font is made whether or not the template names one, so every control below gets the same
    // handle.
    HFONT fontHandle = CreatePointFont(font.faceName.c_str(), font.pointSize, font.weight, font.italic);
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(dialog);
        if (!record) return nullptr;
        if (!record->dialog) record->dialog = std::make_unique<DialogState>();
        // The extra bytes are grown to DLGWINDOWEXTRA so DialogProcOf and MessageResult find the
        // procedure and message-result slots.
        if (record->extra.size() < static_cast<std::size_t>(DLGWINDOWEXTRA))
            record->extra.resize(static_cast<std::size_t>(DLGWINDOWEXTRA), 0);
        std::memcpy(record->extra.data() + DWLP_DLGPROC, &proc, sizeof proc);
        record->dialog->font = font;
        record->dialog->fontHandle = fontHandle;
        record->dialog->baseUnits = base;
    }
    // Only a template with a font sends WM_SETFONT to the dialog itself; the controls receive it
    // in every case.
    if (t.hasFont || (t.style & DS_SETFONT))
        SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle), FALSE);

    std::set<int> ids;
    // The loop stops if the dialog was destroyed while a control was being made.
    for (std::size_t i = 0; i < t.controls.size() && IsWindow(dialog); ++i) {
        const platform::DialogControl& c = t.controls[i];
        int id = c.id;
        std::string where = "dialog template \"" + t.caption + "\", control " + std::to_string(i + 1) +
                            " (id " + std::to_string(id) + ")";
        // Ids 0, -1 and 0xFFFF may repeat; the last two become the same 16-bit id below. Any other
        // repeat is reported, and the control is still made.
        if (id != -1 && id != 0xFFFF && id != 0 && !ids.insert(id).second) {
            Report(ReportKind::Fault, where + ": the id is used twice; GetDlgItem finds the first");
        }
        bool known = false;
        {
            ModelLock lock(ModelMutex());
            known = FindClass(c.className) != nullptr;
        }
        // An unknown class fails the whole dialog: it is destroyed and null is returned.
        // DS_NOFAILCREATE instead skips just this control, and a control that fails to be created
        // follows the same rule.
        if (!known) {
            Report(ReportKind::Fault, where + " names an unknown window class \"" + c.className + "\"");
            if (t.style & DS_NOFAILCREATE) continue;
            DestroyWindow(dialog);
            return nullptr;
        }
        // A text given by number is no caption; it names an image that is loaded after the control
        // exists.
        std::string text = c.textIsOrdinal ? "" : c.text;
        // Every control is forced to WS_CHILD and WS_EX_NOPARENTNOTIFY. Its id, cut to 16 bits,
        // travels in the menu-handle argument.
        HWND control = CreateWindowEx(c.exStyle | WS_EX_NOPARENTNOTIFY, c.className.c_str(), text.c_str(),
                                      c.style | WS_CHILD, px(c.x), py(c.y), px(c.cx), py(c.cy), dialog,
                                      reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(static_cast<WORD>(id))),
                                      module, nullptr);
        if (!control) {
            Report(ReportKind::Fault,
                   where + ": the control of class \"" + c.className + "\" could not be made");
            if (t.style & DS_NOFAILCREATE) continue;
            if (IsWindow(dialog)) DestroyWindow(dialog);
            return nullptr;
        }
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle), FALSE);
        // A picture named by number comes from the module, as the template asks.
        if (c.textIsOrdinal && EqualNoCase(c.className, WC_STATIC)) {
            // SS_BITMAP loads a bitmap and SS_ICON an icon. Other static kinds with a numbered
            // text get no image, and a failed load leaves the control empty.
            DWORD kind = c.style & SS_TYPEMASK;
            UINT type = kind == SS_BITMAP ? IMAGE_BITMAP : IMAGE_ICON;
            if (kind == SS_ICON || kind == SS_BITMAP) {
                if (HANDLE image = LoadImage(module, MAKEINTRESOURCE(c.textId), type, 0, 0, 0))
                    SendMessage(control, STM_SETIMAGE, type, reinterpret_cast<LPARAM>(image));
            }
        }
    }
    if (!IsWindow(dialog)) return nullptr;
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // The first tab stop goes to the procedure in wParam and initParam in lParam. A nonzero answer
    // marks that control for the focus.
    LRESULT focusIt = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    // The procedure may destroy the dialog from WM_INITDIALOG; creation then answers null.
    if (!IsWindow(dialog)) return nullptr;
    // The focus goes to that control when the dialog is activated (shown).
    if (focusIt && first && IsWindow(first))
        WithDialogState(dialog, [&](DialogState& s) { s.lastFocus = first; });
    if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
    return IsWindow(dialog) ? dialog : nullptr;
}

HWND CreateDialogParam(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
    std::optional<platform::DialogTemplate> loaded;
    std::string name;
    // A numeric template name is looked up by id and reported by its decimal value; a string name
    // is used as it stands.
    if (IS_INTRESOURCE(templateName)) {
        unsigned id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(templateName));
        loaded = platform::LoadDialogResource(module, platform::ResourceName(id));
        name = std::to_string(id);
    } else {
        name = templateName;
        loaded = platform::LoadDialogResource(module, platform::ResourceName(templateName));
    }
    if (!loaded) {
        Report(ReportKind::Fault,
               "CreateDialogParam: no dialog template " + name + " in the module's resources");
        return nullptr;
    }
    return CreateDialogIndirectParam(module, &*loaded, parent, proc, initParam);
}

// Converts in place from dialog units to pixels with the dialog's own base units, truncating: with
// 6 x 13, (0, 0, 50, 14) becomes (0, 0, 75, 22). Returns FALSE, leaving rect untouched, for a null
// rect or a window without dialog state.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
    if (!rect) return FALSE;
    bool found = false;
    SIZE base{};
    WithDialogState(dialog, [&](DialogState& s) {
        base = s.baseUnits;
        found = true;
    });
    if (!found) return FALSE;
    rect->left = MulDiv(rect->left, base.cx, 4);
    rect->right = MulDiv(rect->right, base.cx, 4);
    rect->top = MulDiv(rect->top, base.cy, 8);
    rect->bottom = MulDiv(rect->bottom, base.cy, 8);
    return TRUE;
}

// Measures the default FontFace, not any dialog's font. Width goes in the low word and height in
// the high word: 6 and 13 with the null driver.
LONG GetDialogBaseUnits() {
    FontMetrics metrics = Driver().MeasureFont(FontFace{});
    return static_cast<LONG>(
        MAKELPARAM(static_cast<WORD>(metrics.averageWidth), static_cast<WORD>(metrics.height)));
}
