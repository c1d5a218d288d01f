/*
 * Container dialogs that hold DATADIALOG pages. DATADIALOGBOX shows its pages together, and
 * DATADIALOGBASE shows one at a time, through a tree (DATADIALOGTREE) or tabs (DATADIALOGBOOK, and
 * DATADIALOGPROP with a frame built in code). Pages become borderless children and share the
 * container's rule list, so rules can cross pages. Process turns saving back on and fills the
 * container and every page, runs the dialog, then writes all values back. Cancel spreads NoSave to
 * every page. The container owns its pages and deletes them last first.
 */
#include "vostel/ui/datadialog_containers.h"

#include <algorithm>

#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/ui/helpfile.h"

namespace {

constexpr const char* kSource = "datadialogs2";

// The sheet's frame: tab control, OK, Cancel, Apply and Help; Layout sizes it to its pages.
platform::DialogTemplate SheetFrame() {
    platform::DialogTemplate frame;
    frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    frame.cx = 240;
    frame.cy = 160;
    frame.hasCaption = true;
    frame.caption = HALVOAPP::GetLanguage() == 7 ? "Optionen" : "Options";
    frame.hasFont = true;
    frame.fontName = "MS Shell Dlg";
    frame.pointSize = 8;
    frame.weight = 400;
    auto add = [&](const char* className, const char* text, int id, DWORD style) {
        platform::DialogControl control;
        control.className = className;
        control.text = text;
        control.id = id;
        control.style = WS_CHILD | WS_VISIBLE | style;
        control.cx = 50;
        control.cy = 14;
        frame.controls.push_back(control);
    };
    // The tab control gets TabId so that DATADIALOGBOOK's Tabs finds it. ApplyId clicks are
    // handled by DATADIALOGPROP::DlgProc.
    add(WC_TABCONTROL, "", DATADIALOGPROP::TabId, WS_TABSTOP);
    add(WC_BUTTON, "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON);
    add(WC_BUTTON, HALVOAPP::GetLanguage() == 7 ? "Abbrechen" : "Cancel", IDCANCEL,
        WS_TABSTOP | BS_PUSHBUTTON);
    add(WC_BUTTON, HALVOAPP::GetLanguage() == 7 ? "&Übernehmen" : "&Apply", DATADIALOGPROP::ApplyId,
        WS_TABSTOP | BS_PUSHBUTTON);
    add(WC_BUTTON, HALVOAPP::GetLanguage() == 7 ? "Hilfe" : "Help", IDHELP, WS_TABSTOP | BS_PUSHBUTTON);
    return frame;
}

}  // namespace

namespace halvo::ui {

// A page lives inside its container: a child without border or caption that lets the container's
// keyboard reach its controls.
void EmbedPage(DATADIALOG* page, HWND container) {
    // A page that is already a child keeps its parent and only has its border style adjusted.
    // WS_EX_CONTROLPARENT lets dialog keyboard navigation enter the page, and it makes ApplyRule
    // hide the page rather than disable it.
    if (!page || !page->hWnd) return;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(page->hWnd, GWL_STYLE));
    if (!(style & WS_CHILD)) {
        page->RemoveStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME);
        page->AddStyle(WS_CHILD);
        SetParent(page->hWnd, container);
    }
    page->RemoveStyle(WS_BORDER);
    page->AddStyleEx(WS_EX_CONTROLPARENT);
}

// The rectangle of a control in its dialog's client coordinates.
RECT ClientRectOf(HWND dialog, HWND control) {
    // A null control gives an all-zero rectangle.
    RECT rect{};
    if (!control) return rect;
    GetWindowRect(control, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

}  // namespace halvo::ui

using halvo::ui::ClientRectOf;
using halvo::ui::EmbedPage;

// ---- DATADIALOGBOX

DATADIALOGBOX::DATADIALOGBOX(int templateId, HWND parent, HINSTANCE module)
    : DATADIALOG(templateId, parent, module) {}

// The pages are deleted here, before DATADIALOG's destructor deletes the box's own items.
DATADIALOGBOX::~DATADIALOGBOX() {
    for (int i = Howmany_ - 1; i >= 0; --i) delete Pages[i].Dialog;
    Howmany_ = 0;
}

// The page gets the box's current rule list, whether its own or one passed to the box. It is shown
// at once, since a box's pages appear together. Returns null when the box is full or the window
// was not created.
DATADIALOG* DATADIALOGBOX::AddPage(int templateId) {
    if (!halvo::ui::Require(Howmany_ < MaxPages, "this->NumPages<ARRAYMAX(this->Pages)", kSource, __LINE__,
                            STRING(templateId).CStr()))
        return nullptr;
    auto* page = new DATADIALOG(templateId, hWnd, DisableItems, *DisableItemCount);
    if (!page->hWnd) {
        delete page;
        return nullptr;
    }
    EmbedPage(page, hWnd);
    page->Show();
    Pages[Howmany_++] = PAGE{page, templateId};
    return page;
}

// If one template was added twice, the first page made from it is returned.
DATADIALOG* DATADIALOGBOX::Page(int templateId) const {
    for (int i = 0; i < Howmany_; ++i) {
        if (Pages[i].TemplateId == templateId) return Pages[i].Dialog;
    }
    return nullptr;
}

void DATADIALOGBOX::NoSave() {
    DATADIALOG::NoSave();
    for (int i = 0; i < Howmany_; ++i) Pages[i].Dialog->NoSave();
}

int DATADIALOGBOX::Process(int showNot) {
    // Every run starts saving again: a Cancel of an earlier run of the same box does not stick.
    SetSave(1);
    // The box's own items are filled first, then each page in order, with Save set again on each.
    ValuesToDialog();
    for (int i = 0; i < Howmany_; ++i) {
        Pages[i].Dialog->SetSave(1);
        Pages[i].Dialog->ValuesToDialog();
    }
    // DIALOG::Process is called directly, so the box and all its pages are written back once here
    // after the run.
    const int result = DIALOG::Process(showNot);
    DialogToValues();
    for (int i = 0; i < Howmany_; ++i) Pages[i].Dialog->DialogToValues();
    return result;
}

INT_PTR DATADIALOGBOX::DlgProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) NoSave();
    return DATADIALOG::DlgProc(message, wParam, lParam);
}

// ---- DATADIALOGBASE

DATADIALOGBASE::DATADIALOGBASE(int templateId, HWND parent) : DATADIALOG(templateId, parent) {
    // Replaces DATADIALOG's own list with Rules and RuleCount. Pages made by AddPage(int) share
    // this same list.
    UseRuleList(&Rules, RuleCount);
}

DATADIALOGBASE::DATADIALOGBASE(int templateId, const platform::DialogTemplate& frame, HWND parent)
    : DATADIALOG(templateId, frame, parent) {
    UseRuleList(&Rules, RuleCount);
}

DATADIALOGBASE::~DATADIALOGBASE() {
    for (int i = Howmany_ - 1; i >= 0; --i) delete Pages[i].Dialog;
    Howmany_ = 0;
}

void DATADIALOGBASE::MakeChildPage(DATADIALOG* page) {
    EmbedPage(page, hWnd);
}

// Takes ownership of the page. A full container deletes it and returns -1, and a null page returns
// -1 without a report. A page passed in keeps the rule list it was built with. The returned index
// equals its position.
int DATADIALOGBASE::AddPage(DATADIALOG* page, const char* title) {
    if (!page) return -1;
    if (!halvo::ui::Require(Howmany_ < MaxPages, "this->Howmany < this->Max", kSource, __LINE__,
                            title ? title : "")) {
        delete page;
        return -1;
    }
    MakeChildPage(page);
    const int index = Howmany_++;
    Pages[index].Dialog = page;
    Pages[index].Title = title ? title : "";
    Pages[index].Index = index;
    return index;
}

// Fullness is checked before the page is built, so no window is created only to be thrown away.
// AddPage(page) checks again.
DATADIALOG* DATADIALOGBASE::AddPage(int templateId, const char* title) {
    if (!halvo::ui::Require(Howmany_ < MaxPages, "this->Howmany < this->Max", kSource, __LINE__,
                            title ? title : ""))
        return nullptr;
    auto* page = new DATADIALOG(templateId, hWnd, &Rules, RuleCount);
    if (!page->hWnd) {
        delete page;
        return nullptr;
    }
    return AddPage(page, title) >= 0 ? page : nullptr;
}

DATADIALOG* DATADIALOGBASE::Page(int index) const {
    return index >= 0 && index < Howmany_ ? Pages[index].Dialog : nullptr;
}

void DATADIALOGBASE::NoSave() {
    DATADIALOG::NoSave();
    for (int i = 0; i < Howmany_; ++i) Pages[i].Dialog->NoSave();
}

// A startPage outside 0 to Howmany_-1 leaves the current page as it is. After the run the pages
// write back first, then the container, each only if its Save flag is still set.
int DATADIALOGBASE::Process(int startPage) {
    SetSave(1);
    DATADIALOG::ValuesToDialog();
    for (int i = 0; i < Howmany_; ++i) {
        Pages[i].Dialog->SetSave(1);
        Pages[i].Dialog->ValuesToDialog();
    }
    if (startPage >= 0 && startPage < Howmany_) TurnToPage(startPage);
    const int result = DIALOG::Process(0);
    for (int i = 0; i < Howmany_; ++i) Pages[i].Dialog->DialogToValues();
    DATADIALOG::DialogToValues();
    return result;
}

// The topic is the current page's GetId(), or the container's own when no valid page is current.
// Display's result is returned.
int DATADIALOGBASE::ShowHelp() {
    DATADIALOG* page = Page(GetCurrentPageIdx());
    const int topic = page ? page->GetId() : GetId();
    return HALVOAPP::GetAppHelp().Display(topic);
}

// WM_CLOSE is handled fully here: with SaveClosing it dismisses with 1 and keeps saving, otherwise
// it calls NoSave and dismisses with 0. A Cancel click clears Save on every page before the base
// class handles it.
INT_PTR DATADIALOGBASE::DlgProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            if (!SaveClosing) NoSave();
            Dismiss(SaveClosing ? 1 : 0);
            return TRUE;
        case WM_HELP:
            return ShowHelp() ? TRUE : FALSE;
        case WM_COMMAND:
            if (HIWORD(wParam) != BN_CLICKED) break;
            if (LOWORD(wParam) == IDCANCEL) NoSave();
            break;
        default:
            break;
    }
    return DATADIALOG::DlgProc(message, wParam, lParam);
}

// ---- DATADIALOGTREE

DATADIALOGTREE::DATADIALOGTREE(int templateId, HWND parent, int treeId, int frameId)
    : DATADIALOGBASE(templateId, parent), Tree(hWnd, treeId) {
    // The frame control marks where pages go: its rectangle is stored and the control hidden.
    // Without it, Frame stays all zero and pages are moved to zero size.
    Tree.AddStyleEx(WS_EX_CLIENTEDGE);
    Tree.AddStyle(TVS_HASLINES | TVS_LINESATROOT);
    HWND frame = hWnd ? GetDlgItem(hWnd, frameId) : nullptr;
    Frame = ClientRectOf(hWnd, frame);
    if (frame) ShowWindow(frame, SW_HIDE);
}

// The page starts hidden, and the tree record carries its index. The first page added becomes the
// current one.
int DATADIALOGTREE::AddPage(DATADIALOG* page, const char* title) {
    const int index = DATADIALOGBASE::AddPage(page, title);
    if (index < 0) return index;
    page->Hide();
    Tree.InsertRecord(title ? title : "", index);
    if (index == 0) TurnToPage(0);
    return index;
}

// Indexes out of range are ignored. Current is set before the record is selected, so the
// TVN_SELCHANGED this causes finds index equal to Current and does not turn the page again.
void DATADIALOGTREE::TurnToPage(int index) {
    if (index < 0 || index >= Howmany_) return;
    Current = index;
    for (int i = 0; i < Howmany_; ++i) {
        DATADIALOG* page = Pages[i].Dialog;
        if (i == index) {
            MoveWindow(page->hWnd, Frame.left, Frame.top, Frame.right - Frame.left, Frame.bottom - Frame.top,
                       TRUE);
            page->Show();
        } else {
            page->Hide();
        }
    }
    if (HTREEITEM record = Tree.FindRecord(index); record && Tree.GetSelectedRecord() != record)
        Tree.SelectRecord(record);
    if (HWND title = GetDlgItem(hWnd, TitleId)) SetWindowText(title, Pages[index].Title.CStr());
}

INT_PTR DATADIALOGTREE::DlgProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom == Tree.hWnd && header->code == TVN_SELCHANGED) {
            // itemNew.lParam is taken as the page index.
            const int index = static_cast<int>(reinterpret_cast<const NMTREEVIEW*>(lParam)->itemNew.lParam);
            if (index != Current) TurnToPage(index);
        }
    }
    return DATADIALOGBASE::DlgProc(message, wParam, lParam);
}

// ---- DATADIALOGBOOK

DATADIALOGBOOK::DATADIALOGBOOK(int templateId, HWND parent, int tabId)
    : DATADIALOGBASE(templateId, parent), Tabs(hWnd, tabId) {}

// A frame built in code has no template, so templateId is 0.
DATADIALOGBOOK::DATADIALOGBOOK(const platform::DialogTemplate& frame, HWND parent, int tabId)
    : DATADIALOGBASE(0, frame, parent), Tabs(hWnd, tabId) {}

// Layout runs after every added page, so the book can follow the sizes of its pages.
int DATADIALOGBOOK::AddPage(DATADIALOG* page, const char* title) {
    const int index = DATADIALOGBASE::AddPage(page, title);
    if (index < 0) return index;
    Tabs.InsertPage(index, title ? title : "", page->hWnd);
    Layout();
    if (index == 0) TurnToPage(0);
    return index;
}

void DATADIALOGBOOK::Layout() {
    Tabs.SetStdFormat();
}

void DATADIALOGBOOK::TurnToPage(int index) {
    Tabs.TurnToPage(index);
}

int DATADIALOGBOOK::GetCurrentPageIdx() {
    return Tabs.GetCurrentPage();
}

// Key presses in the book or any of its descendants go to Tabs.ProcessKey and return its result.
// Other messages return 0.
int DATADIALOGBOOK::PreProcessMessage(MSG* msg) {
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && hWnd &&
        (msg->hwnd == hWnd || IsChild(hWnd, msg->hwnd)))
        return Tabs.ProcessKey(static_cast<int>(msg->wParam));
    return 0;
}

INT_PTR DATADIALOGBOOK::DlgProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Tabs is told before the selection changes and again after it.
        if (header->hwndFrom == Tabs.hWnd && header->code == TCN_SELCHANGING) Tabs.PageChanging();
        if (header->hwndFrom == Tabs.hWnd && header->code == TCN_SELCHANGE) Tabs.PageChanged();
    }
    return DATADIALOGBASE::DlgProc(message, wParam, lParam);
}

// ---- DATADIALOGPROP

DATADIALOGPROP::DATADIALOGPROP(HWND parent) : DATADIALOGBOOK(SheetFrame(), parent, TabId) {
    // With no pages yet, Layout sizes the sheet for its minimum area.
    Layout();
}

DATADIALOGPROP::~DATADIALOGPROP() {
    // Controls that still exist get their original font back before the bold copy is deleted. The
    // original fonts are not deleted here.
    for (const BOLDFONT& font : BoldFonts) {
        if (IsWindow(font.Control))
            SendMessage(font.Control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Original), FALSE);
        DeleteObject(font.Bold);
    }
}

int DATADIALOGPROP::AddPage(DATADIALOG* page, const char* title) {
    const int index = DATADIALOGBOOK::AddPage(page, title);
    if (index < 0) return index;
    // The page's headings (260 to 264, 100 to 105) in a bold copy of their font.
    for (int id = 100; id <= 264; id = id == 105 ? 260 : id + 1) {
        HWND control = GetDlgItem(page->hWnd, id);
        if (!control) continue;
        HFONT original = reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0));
        LOGFONT font;
        // Controls that report no font (WM_GETFONT gives null) are skipped.
        if (!original || GetObject(original, sizeof font, &font) == 0) continue;
        font.lfWeight = 700;
        HFONT bold = CreateFontIndirect(&font);
        if (!bold) continue;
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
        BoldFonts.push_back(BOLDFONT{control, original, bold});
    }
    return index;
}

void DATADIALOGPROP::Layout() {
    if (!hWnd) return;
    // The largest page decides the display area; the buttons go in a row below the tabs.
    RECT units{7, 7, 50, 14};
    // Turns the margin of 7 and the 50 by 14 button size from dialog units into pixels.
    MapDialogRect(hWnd, &units);
    const int margin = units.left, buttonWidth = units.right, buttonHeight = units.bottom;
    // Minimum area: four buttons wide and twelve button heights tall, that is 200 by 168 in dialog
    // units.
    SIZE area{4 * buttonWidth, 3 * buttonHeight * 4};
    for (int i = 0; i < Howmany_; ++i) {
        const SIZE size = Pages[i].Dialog->GetSize();
        area.cx = std::max(area.cx, size.cx);
        area.cy = std::max(area.cy, size.cy);
    }
    RECT tabs{margin, margin, margin + area.cx, margin + area.cy};
    // TRUE makes TCM_ADJUSTRECT grow the display area into the tab control's whole rectangle,
    // which can reach above and left of the margin.
    SendMessage(Tabs.hWnd, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tabs));
    // The shift puts the smaller of left and top at the margin. Example: margin 10, adjusted left
    // 6 and top -15 give a shift of 25, so left becomes 31 and top 10.
    const int shift = margin - std::min<int>(tabs.left, tabs.top);
    tabs.left += shift, tabs.right += shift, tabs.top += shift, tabs.bottom += shift;
    MoveWindow(Tabs.hWnd, tabs.left, tabs.top, tabs.right - tabs.left, tabs.bottom - tabs.top, TRUE);
    const int buttonsTop = tabs.bottom + margin;
    int x = tabs.right;
    // The buttons are placed from the right edge of the tabs leftward: Help, Apply, Cancel, OK,
    // with half a margin between them.
    for (int id : {IDHELP, ApplyId, IDCANCEL, IDOK}) {
        x -= buttonWidth;
        if (HWND button = GetDlgItem(hWnd, id))
            MoveWindow(button, x, buttonsTop, buttonWidth, buttonHeight, TRUE);
        x -= margin / 2;
    }
    Size(tabs.right + margin, buttonsTop + buttonHeight + margin);
    DATADIALOGBOOK::Layout();
}

INT_PTR DATADIALOGPROP::DlgProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == ApplyId && HIWORD(wParam) == BN_CLICKED) {
        // Apply writes every page's values without closing the sheet, each page only if its Save
        // flag is set. The sheet's own items are not written, and returning TRUE keeps the click
        // from the base class.
        for (int i = 0; i < Howmany_; ++i) Pages[i].Dialog->DialogToValues();
        return TRUE;
    }
    return DATADIALOGBOOK::DlgProc(message, wParam, lParam);
}
