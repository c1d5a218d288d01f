// Property sheets as a dialog of the model: a tab control with one page dialog per tab (made when
// first shown, or at once with PSP_PREMATURE), OK, Cancel, Apply and Help. Pages hear of turns,
// applying, cancelling and help through WM_NOTIFY with the PSN_* codes and answer through
// DWLP_MSGRESULT.

#include <memory>

#include "platform/winsys/controls.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/report.h"

namespace winsys {
namespace {

// Builds a dialog template in memory from the header's pages and runs it through the model's
// dialog code, modal through DialogBoxIndirectParam or modeless through CreateDialogIndirectParam.
// A Sheet holding copies of the header and page records comes in as the WM_INITDIALOG parameter
// and is stored in DWLP_USER, where SheetProc finds it for every later message. Turn makes pages
// lazily through MakePage, hides the previous page and keeps the tab selection in step. Apply and
// the Cancel path send PSN_* codes to the pages through Tell and act on their answers. The tab
// control and the Apply button have fixed ids so the procedure can find them with GetDlgItem.
constexpr int kTabId = 0x3020;
constexpr int kApplyId = 0x3021;

// Sent as WM_NOTIFY's lParam; hdr comes first, so a page that reads the block as an NMHDR sees the
// code. lParam stays 0.
struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam = 0;
};

// One tab: a copy of the caller's page record, the template it is made from, the tab text, and its
// window (null until made). The record's address is what the page procedure and the callbacks
// receive; pages is filled before the sheet window exists and never grows afterwards, so that
// address stays valid.
struct Page {
    PROPSHEETPAGE record;
    platform::DialogTemplate layout;
    std::string title;
    HWND hwnd = nullptr;
};

// current is the index of the shown page, -1 before the first Turn. modeless decides whether
// finishing destroys the window and whether WM_NCDESTROY deletes this Sheet; in the modal path
// PropertySheet's unique_ptr owns it.
struct Sheet {
    PROPSHEETHEADER header;
    std::vector<Page> pages;
    int current = -1;
    bool modeless = false;
};

// Null until WM_INITDIALOG stores the pointer, so earlier messages hit SheetProc's null check and
// return FALSE.
Sheet* SheetOf(HWND sheet) {
    return reinterpret_cast<Sheet*>(GetWindowLongPtr(sheet, DWLP_USER));
}

// Returns what SendMessage returns for the page; a page not yet made or already destroyed gives 0,
// which every caller reads as no objection.
LRESULT Tell(HWND sheet, HWND page, UINT code) {
    if (!page || !IsWindow(page)) return 0;
    PSHNOTIFY note;
    note.hdr.hwndFrom = sheet;
    note.hdr.idFrom = 0;
    note.hdr.code = code;
    return SendMessage(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

bool MakePage(HWND sheet, Sheet& s, std::size_t index) {
    Page& page = s.pages[index];
    if (page.hwnd) return true;
    // A PSPCB_CREATE callback that returns 0 vetoes the page; Turn then reports it and stays on
    // the old page.
    if ((page.record.dwFlags & PSP_USECALLBACK) && page.record.pfnCallback &&
        !page.record.pfnCallback(nullptr, PSPCB_CREATE, &page.record))
        return false;
    platform::DialogTemplate layout = page.layout;
    // Frame, caption and visibility are stripped, so the page becomes a hidden child control of
    // the sheet; Turn shows it.
    layout.style =
        (layout.style & ~(WS_POPUP | WS_CAPTION | WS_BORDER | WS_VISIBLE | DS_MODALFRAME | WS_SYSMENU)) |
        WS_CHILD | DS_CONTROL;
    page.hwnd = CreateDialogIndirectParam(page.record.hInstance, &layout, sheet, page.record.pfnDlgProc,
                                          reinterpret_cast<LPARAM>(&page.record));
    if (!page.hwnd) return false;
    HWND tab = GetDlgItem(sheet, kTabId);
    RECT area;
    GetClientRect(tab, &area);
    // FALSE asks for the display area inside the tab's borders and tab row. MapWindowPoints with 2
    // points moves both corners of the RECT from tab to sheet coordinates.
    SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    MapWindowPoints(tab, sheet, reinterpret_cast<POINT*>(&area), 2);
    MoveWindow(page.hwnd, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    return true;
}

// Out-of-range indexes are ignored. The old page is hidden only after the new one exists, so a
// failed make leaves the sheet as it was. TCM_SETCURSEL keeps the tab in step when the turn came
// from PSM_SETCURSEL or Apply rather than from a click.
void Turn(HWND sheet, Sheet& s, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= s.pages.size()) return;
    if (!MakePage(sheet, s, static_cast<std::size_t>(index))) {
        Report(ReportKind::Fault, "property sheet: page " + std::to_string(index) + " could not be made");
        return;
    }
    if (s.current >= 0 && s.current != index)
        ShowWindow(s.pages[static_cast<std::size_t>(s.current)].hwnd, SW_HIDE);
    s.current = index;
    HWND page = s.pages[static_cast<std::size_t>(index)].hwnd;
    Tell(sheet, page, PSN_SETACTIVE);
    ShowWindow(page, SW_SHOW);
    SendDlgItemMessage(sheet, kTabId, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Null before the first Turn; Tell treats null as no answer.
HWND CurrentPage(const Sheet& s) {
    return s.current >= 0 ? s.pages[static_cast<std::size_t>(s.current)].hwnd : nullptr;
}

// OK and Apply: the current page may refuse to be left; every page made so far applies, and one
// that answers "invalid" is shown and keeps the sheet open.
bool Apply(HWND sheet, Sheet& s) {
    // A nonzero PSN_KILLACTIVE answer vetoes the step, and nothing is applied.
    if (Tell(sheet, CurrentPage(s), PSN_KILLACTIVE)) return false;
    for (std::size_t i = 0; i < s.pages.size(); ++i) {
        // Pages never made were never shown, so they are skipped.
        if (!s.pages[i].hwnd) continue;
        // The first page that does not answer PSNRET_NOERROR is turned to, and pages after it are
        // not told to apply.
        if (Tell(sheet, s.pages[i].hwnd, PSN_APPLY) != PSNRET_NOERROR) {
            Turn(sheet, s, static_cast<int>(i));
            return false;
        }
    }
    return true;
}

// A modeless sheet has no modal loop, so its window is destroyed and WM_NCDESTROY frees the Sheet.
// A modal sheet ends DialogBoxIndirectParam's loop, which returns result: 1 for OK, 0 for Cancel.
void Finish(HWND sheet, Sheet& s, INT_PTR result) {
    if (s.modeless) {
        DestroyWindow(sheet);
    } else {
        EndDialog(sheet, result);
    }
}

INT_PTR SheetProc(HWND sheet, UINT msg, WPARAM wParam, LPARAM lParam) {
    Sheet* s = msg == WM_INITDIALOG ? reinterpret_cast<Sheet*>(lParam) : SheetOf(sheet);
    if (!s) return FALSE;
    switch (msg) {
        case WM_INITDIALOG: {
            SetWindowLongPtr(sheet, DWLP_USER, lParam);
            HWND tab = GetDlgItem(sheet, kTabId);
            for (std::size_t i = 0; i < s->pages.size(); ++i) {
                TCITEM item;
                item.mask = TCIF_TEXT;
                item.pszText = s->pages[i].title.data();
                SendMessage(tab, TCM_INSERTITEM, i, reinterpret_cast<LPARAM>(&item));
                // PSP_PREMATURE pages are made now, before the first Turn, so they exist hidden
                // even if never selected and take part in Apply.
                if (s->pages[i].record.dwFlags & PSP_PREMATURE) MakePage(sheet, *s, i);
            }
            // nStartPage is clamped to the last page, so with 3 pages and nStartPage 7, page 2 is
            // shown. PropertySheet refuses nPages 0, so size() - 1 cannot wrap.
            Turn(sheet, *s,
                 static_cast<int>(
                     std::min<UINT>(s->header.nStartPage, static_cast<UINT>(s->pages.size() - 1))));
            return FALSE;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // Only notifications from the tab control are handled here.
            if (!header || header->idFrom != static_cast<UINT_PTR>(kTabId)) return FALSE;
            if (header->code == TCN_SELCHANGING) {
                // TCN_SELCHANGING's answer goes in DWLP_MSGRESULT: TRUE cancels the tab change
                // when the current page vetoes PSN_KILLACTIVE.
                SetWindowLongPtr(sheet, DWLP_MSGRESULT,
                                 Tell(sheet, CurrentPage(*s), PSN_KILLACTIVE) ? TRUE : FALSE);
                return TRUE;
            }
            // After the tab has changed, the page follows the tab's new selection.
            if (header->code == TCN_SELCHANGE)
                Turn(sheet, *s, static_cast<int>(SendDlgItemMessage(sheet, kTabId, TCM_GETCURSEL, 0, 0)));
            return TRUE;
        }
        case WM_COMMAND:
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            switch (LOWORD(wParam)) {
                case IDOK:
                    // OK finishes with 1 only when Apply succeeds; otherwise the sheet stays open
                    // on the page that refused.
                    if (Apply(sheet, *s)) Finish(sheet, *s, 1);
                    return TRUE;
                case kApplyId:
                    // The Apply button leaves the sheet open whatever the pages answer.
                    Apply(sheet, *s);
                    return TRUE;
                case IDCANCEL:
                    // A nonzero PSN_QUERYCANCEL answer keeps the sheet open. Otherwise every page
                    // gets PSN_RESET (Tell skips pages never made) before the sheet finishes with
                    // 0.
                    if (Tell(sheet, CurrentPage(*s), PSN_QUERYCANCEL)) return TRUE;
                    for (Page& page : s->pages) Tell(sheet, page.hwnd, PSN_RESET);
                    Finish(sheet, *s, 0);
                    return TRUE;
                case IDHELP:
                    Tell(sheet, CurrentPage(*s), PSN_HELP);
                    return TRUE;
                default:
                    return FALSE;
            }
        case PSM_SETCURSEL:
            // When the current page vetoes, the message returns with DWLP_MSGRESULT untouched.
            // Otherwise the result is TRUE, even when Turn ignored an out-of-range index.
            if (Tell(sheet, CurrentPage(*s), PSN_KILLACTIVE)) return TRUE;
            Turn(sheet, *s, static_cast<int>(wParam));
            SetWindowLongPtr(sheet, DWLP_MSGRESULT, TRUE);
            return TRUE;
        case PSM_GETCURRENTPAGEHWND:
            SetWindowLongPtr(sheet, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(CurrentPage(*s)));
            return TRUE;
        case PSM_GETTABCONTROL:
            SetWindowLongPtr(sheet, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(GetDlgItem(sheet, kTabId)));
            return TRUE;
        case PSM_PRESSBUTTON: {
            // PSBTN_OK and PSBTN_CANCEL become a posted BN_CLICKED, so they run later through the
            // same WM_COMMAND path as a click. Other PSBTN values do nothing.
            int id = wParam == static_cast<WPARAM>(PSBTN_OK)       ? IDOK
                     : wParam == static_cast<WPARAM>(PSBTN_CANCEL) ? IDCANCEL
                                                                   : 0;
            if (id)
                PostMessage(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(sheet, id)));
            return TRUE;
        }
        case WM_NCDESTROY:
            // Every page's callback hears PSPCB_RELEASE, including pages that were never made.
            // Only the modeless Sheet is deleted here; the modal one belongs to PropertySheet's
            // unique_ptr, which outlives the window.
            for (Page& page : s->pages) {
                if ((page.record.dwFlags & PSP_USECALLBACK) && page.record.pfnCallback)
                    page.record.pfnCallback(nullptr, PSPCB_RELEASE, &page.record);
            }
            if (s->modeless) delete s;
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace
}  // namespace winsys

using namespace winsys;

// Gives each page a template, taken from pResource with PSP_DLGINDIRECT or else loaded as a
// resource by id or by name, and sizes the sheet to the largest page. Modal, it returns the
// dialog's result; modeless, it returns the sheet window as an INT_PTR. Either way it returns -1
// on failure.
INT_PTR PropertySheet(const PROPSHEETHEADER* header) {
    if (!header || !header->ppsp || header->nPages == 0) {
        Report(ReportKind::Fault, "PropertySheet: no pages");
        return -1;
    }
    auto sheet = std::make_unique<Sheet>();
    sheet->header = *header;
    sheet->modeless = header->dwFlags & PSH_MODELESS;
    // There is a Help button if the header or any page asks for one.
    bool help = header->dwFlags & PSH_HASHELP;
    int width = 0, height = 0;
    for (UINT i = 0; i < header->nPages; ++i) {
        Page page;
        page.record = header->ppsp[i];
        std::optional<platform::DialogTemplate> layout;
        if ((page.record.dwFlags & PSP_DLGINDIRECT) && page.record.pResource) {
            layout = *page.record.pResource;
        } else if (page.record.pszTemplate) {
            layout =
                IS_INTRESOURCE(page.record.pszTemplate)
                    ? platform::LoadDialogResource(page.record.hInstance,
                                                   platform::ResourceName(static_cast<unsigned>(
                                                       reinterpret_cast<ULONG_PTR>(page.record.pszTemplate))))
                    : platform::LoadDialogResource(page.record.hInstance,
                                                   platform::ResourceName(page.record.pszTemplate));
        }
        // A page without a template fails the whole call before any window exists, and the
        // unique_ptr frees the Sheet.
        if (!layout) {
            Report(ReportKind::Fault, "PropertySheet: page " + std::to_string(i) + " has no dialog template");
            return -1;
        }
        page.layout = *layout;
        // The tab text is pszTitle with PSP_USETITLE, and the template's caption otherwise.
        page.title = (page.record.dwFlags & PSP_USETITLE) && page.record.pszTitle ? page.record.pszTitle
                                                                                  : layout->caption;
        help = help || (page.record.dwFlags & PSP_HASHELP);
        width = std::max(width, layout->cx);
        height = std::max(height, layout->cy);
        sheet->pages.push_back(std::move(page));
    }
    // A caption given as a resource id is not loaded, which leaves the caption empty.
    std::string caption = header->pszCaption && !IS_INTRESOURCE(header->pszCaption) ? header->pszCaption : "";
    if (header->dwFlags & PSH_PROPTITLE) caption = "Properties for " + caption;
    platform::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.exStyle = WS_EX_CONTROLPARENT;
    t.hasCaption = true;
    t.caption = caption;
    t.hasFont = true;
    t.fontName = "MS Shell Dlg";
    t.pointSize = 8;
    // In dialog units: a largest page of 200 by 150 gives a sheet of 216 by 198, a tab of 208 by
    // 170 at (4, 4), and buttons 20 units above the bottom edge.
    t.cx = width + 16;
    t.cy = height + 24 + 24;
    t.controls.push_back(
        TemplateControl(WC_TABCONTROL, "", kTabId, WS_TABSTOP | WS_GROUP, 4, 4, width + 8, height + 20));
    std::vector<std::pair<int, const char*>> buttons{{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    if (!(header->dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({kApplyId, "&Apply"});
    if (help) buttons.push_back({IDHELP, "Help"});
    // Buttons are 50 wide on a 54-unit pitch, so the last one's right edge sits at cx - 6 whatever
    // the count. With three buttons and cx 216, x is 52.
    int x = t.cx - static_cast<int>(buttons.size()) * 54 - 2;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // OK comes first, so it is the default push button and starts the button group.
        DWORD style = (i == 0 ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON) | WS_TABSTOP;
        t.controls.push_back(TemplateControl(WC_BUTTON, buttons[i].second, buttons[i].first, style,
                                             x + static_cast<int>(i) * 54, t.cy - 20, 50, 14));
    }
    // Modeless: the template is made visible because no modal loop will show it, and the call
    // returns without waiting.
    if (sheet->modeless) {
        t.style |= WS_VISIBLE;
        Sheet* owned = sheet.release();  // freed with the sheet's window
        HWND hwnd = CreateDialogIndirectParam(header->hInstance, &t, header->hwndParent, SheetProc,
                                              reinterpret_cast<LPARAM>(owned));
        if (!hwnd) delete owned;
        return hwnd ? reinterpret_cast<INT_PTR>(hwnd) : -1;
    }
    // Modal: the loop runs here, and the unique_ptr frees the Sheet once the dialog is gone.
    return DialogBoxIndirectParam(header->hInstance, &t, header->hwndParent, SheetProc,
                                  reinterpret_cast<LPARAM>(sheet.get()));
}
