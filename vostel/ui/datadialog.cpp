/*
 * Binds dialog controls to the caller's STRINGs and keeps AutoDisable rules in force while the
 * dialog runs. Items added with AddItem are filled by ValuesToDialog and read back by
 * DialogToValues after Process, unless NoSave cleared Save. Rules live in whichever list
 * DisableItems points at: the dialog's own, or one shared by a container's pages. DlgProc
 * re-applies the rules whose source sent a change notification. ApplyRule disables or hides a
 * target while any rule on it holds.
 */
#include "vostel/ui/datadialog.h"

#include <strings.h>

#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/ui/datadialog_items.h"

namespace {

constexpr const char* kSource = "datadialogs";

// The buffer starts zeroed, so a failed GetClassName gives an empty name; longer class names are
// cut to 63 characters.
STRING ClassOf(HWND window) {
    char name[64] = {};
    GetClassName(window, name, sizeof name);
    return STRING(name);
}

bool IsClassName(const STRING& name, const char* wanted) {
    return strcasecmp(name.CStr(), wanted) == 0;
}

// A null STRING counts as empty, so a null rule Value equals the "" that ListSelectionText returns
// when nothing is selected.
bool EqualNoCase(const STRING& a, const STRING& b) {
    return strcasecmp(a.IsNull() ? "" : a.CStr(), b.IsNull() ? "" : b.CStr()) == 0;
}

// For a multi-select list box, the first selected item from LB_GETSELITEMS takes the place of
// LB_GETCURSEL's result. The text buffer is the reported length plus one for the terminator.
STRING ListSelectionText(HWND list, bool isListBox) {
    const UINT curSel = isListBox ? LB_GETCURSEL : CB_GETCURSEL;
    const UINT getLen = isListBox ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
    const UINT getText = isListBox ? LB_GETTEXT : CB_GETLBTEXT;
    LRESULT index = SendMessage(list, curSel, 0, 0);
    if (isListBox && (GetWindowLongPtr(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))) {
        int first = -1;
        // Room is given for one index. A result below 1 (nothing selected, or LB_ERR) leaves -1,
        // which gives "".
        if (SendMessage(list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&first)) < 1) first = -1;
        index = first;
    }
    if (index < 0) return STRING("");
    const LRESULT length = SendMessage(list, getLen, static_cast<WPARAM>(index), 0);
    if (length < 0) return STRING("");
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(list, getText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    return STRING(text.c_str());
}

}  // namespace

namespace halvo::ui {

int ValueAsNumber(const STRING& value) {
    // A null value reads as 0 without the null report of the conversion.
    return value.IsNull() ? 0 : static_cast<int>(value);
}

// The report goes through AssertMsg only on failure, and ok is passed back so callers can write if
// (!Require(...)) return; a null info is reported as "".
bool Require(bool ok, const char* condition, const char* source, int line, const STRING& info) {
    if (!ok) AssertMsg(0, condition, source, line, info.IsNull() ? "" : info.CStr(), 0);
    return ok;
}

}  // namespace halvo::ui

// DisableItems and DisableItemCount are pointers so that a page can work on a container's list.
// Here they point at the dialog's own list.
DATADIALOG::DATADIALOG(int templateId, HWND parent, HINSTANCE module)
    : DIALOG(templateId, parent, module),
      DisableItems(&OwnDisableItems),
      DisableItemCount(&OwnDisableItemCount) {}

// A null rules pointer falls back to the dialog's own list, and ruleCount is then ignored.
DATADIALOG::DATADIALOG(int templateId, HWND parent, DDLG_DISABLELIST* rules, int& ruleCount)
    : DIALOG(templateId, parent),
      DisableItems(rules ? rules : &OwnDisableItems),
      DisableItemCount(rules ? &ruleCount : &OwnDisableItemCount) {}

DATADIALOG::DATADIALOG(int templateId, const platform::DialogTemplate& dialogTemplate, HWND parent)
    : DIALOG(templateId, dialogTemplate, parent),
      DisableItems(&OwnDisableItems),
      DisableItemCount(&OwnDisableItemCount) {}

DATADIALOG::~DATADIALOG() {
    // Last added first: a later item may refer to an earlier one's control.
    for (int i = Howmany - 1; i >= 0; --i) delete Items[i];
    Howmany = 0;
}

// A null item returns 0 without a report. On a full dialog the item is deleted, because ownership
// passed with the call.
int DATADIALOG::AddItem(DATADIALOGITEM* item) {
    if (!item) return 0;
    if (!halvo::ui::Require(Howmany < Max, "this->Howmany < this->Max", kSource, __LINE__,
                            STRING(item->GetId()).CStr())) {
        delete item;
        return 0;
    }
    Items[Howmany++] = item;
    return 1;
}

// The rule is appended to the current list, possibly the container's shared one, and is not
// applied now. It first acts on ValuesToDialog, UpdateAllRules, or a command from its source.
int DATADIALOG::AutoDisable(HWND targetDialog, int targetId, HWND sourceDialog, int sourceId, int type,
                            const STRING& value) {
    if (!halvo::ui::Require(*DisableItemCount < kMaxDisableItems,
                            "this->DisableItemCount<ARRAYMAX(this->DisableItems)", kSource, __LINE__,
                            STRING(targetId).CStr()))
        return 0;
    DDLG_DISABLEITEM& rule = (*DisableItems)[(*DisableItemCount)++];
    rule.TargetWnd = targetDialog;
    rule.TargetId = targetId;
    rule.SourceWnd = sourceDialog;
    rule.SourceId = sourceId;
    rule.Type = type;
    rule.Value = value;
    return 1;
}

// Source and target both lie in this dialog.
int DATADIALOG::AutoDisable(int targetId, int sourceId, int type, const STRING& value) {
    return AutoDisable(hWnd, targetId, hWnd, sourceId, type, value);
}

// The target may lie in another dialog, such as another page, while the source lies in this one.
int DATADIALOG::AutoDisable(HWND targetDialog, int targetId, int sourceId, int type, const STRING& value) {
    return AutoDisable(targetDialog, targetId, hWnd, sourceId, type, value);
}

void DATADIALOG::ValuesToDialog() {
    for (int i = 0; i < Howmany; ++i) Items[i]->DataToDialog(hWnd);
    // Sources that no item writes (or whose value did not change) still set their rules.
    UpdateAllRules();
}

// After NoSave nothing is written, so a cancelled run leaves the caller's STRINGs unchanged.
void DATADIALOG::DialogToValues() {
    if (!Save) return;
    for (int i = 0; i < Howmany; ++i) Items[i]->DialogToData(hWnd);
}

// Save is not reset here, so once NoSave has run, later runs of this dialog write nothing until
// SetSave(1). The containers reset Save themselves.
int DATADIALOG::Process(int showNot) {
    const int result = DIALOG::Process(showNot);
    DialogToValues();
    return result;
}

// 1 means the target should be disabled. The source is looked up by id on each call, and a missing
// source is reported and gives 0. Masking with TypeMask drops HideInstead, so IfNotSet|HideInstead
// (0x10001) tests as IfNotSet.
int DATADIALOG::RuleHolds(const DDLG_DISABLEITEM& rule) const {
    HWND source = rule.SourceWnd ? GetDlgItem(rule.SourceWnd, rule.SourceId) : nullptr;
    if (!halvo::ui::Require(source != nullptr, "(HWND)cdepend", kSource, __LINE__,
                            STRING(rule.SourceId).CStr()))
        return 0;
    const int type = rule.Type & TypeMask;
    const STRING className = ClassOf(source);
    if (IsClassName(className, WC_BUTTON)) {
        const WINDOW button(source);
        // A push button has no state, so its rules never hold.
        if (button.IsPushbutton()) return 0;
        // BST_INDETERMINATE counts as not checked.
        const bool checked = SendMessage(source, BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (type == IfSet) return checked ? 1 : 0;
        if (type == IfNotSet) return checked ? 0 : 1;
        halvo::ui::Require(0, "FALSE", kSource, __LINE__, STRING(rule.SourceId).CStr());
        return 0;
    }
    const bool listBox = IsClassName(className, WC_LISTBOX);
    if (listBox || IsClassName(className, WC_COMBOBOX)) {
        // List boxes and combo boxes allow only IfEqual and IfNotEqual; any other type is
        // reported.
        const STRING selected = ListSelectionText(source, listBox);
        if (type == IfEqual) return EqualNoCase(selected, rule.Value) ? 1 : 0;
        if (type == IfNotEqual) return EqualNoCase(selected, rule.Value) ? 0 : 1;
        halvo::ui::Require(0, "FALSE", kSource, __LINE__, STRING(rule.SourceId).CStr());
        return 0;
    }
    if (IsClassName(className, WC_EDIT)) {
        // Empty text never names a file or folder, so IfNoFile and IfNoDirectory hold for an empty
        // field.
        const STRING text(GetWindowTextString(source).c_str());
        switch (type) {
            case IfSet:
                return text.IsEmpty() ? 0 : 1;
            case IfNotSet:
                return text.IsEmpty() ? 1 : 0;
            case IfEqual:
                return EqualNoCase(text, rule.Value) ? 1 : 0;
            case IfNotEqual:
                return EqualNoCase(text, rule.Value) ? 0 : 1;
            case IfFileExists:
                return !text.IsEmpty() && OSYS::FileExists(text.CStr()) ? 1 : 0;
            case IfNoFile:
                return !text.IsEmpty() && OSYS::FileExists(text.CStr()) ? 0 : 1;
            case IfDirectory:
                return !text.IsEmpty() && OSYS::FileIsDirectory(text.CStr()) ? 1 : 0;
            case IfNoDirectory:
                return !text.IsEmpty() && OSYS::FileIsDirectory(text.CStr()) ? 0 : 1;
            default:
                halvo::ui::Require(0, "FALSE", kSource, __LINE__, STRING(rule.SourceId).CStr());
                return 0;
        }
    }
    // A source of any other class never disables its target.
    return 0;
}

// The other rules on the same target (same window and id) are checked until one holds. Example:
// rules A and B both target id 10; A fails and B holds, so the control is disabled.
void DATADIALOG::ApplyRule(const DDLG_DISABLEITEM& rule) {
    int disable = RuleHolds(rule);
    // A control is enabled only when none of its rules holds.
    for (int i = 0; !disable && i < *DisableItemCount; ++i) {
        const DDLG_DISABLEITEM& other = (*DisableItems)[i];
        if (&other == &rule || other.TargetWnd != rule.TargetWnd || other.TargetId != rule.TargetId) continue;
        disable = RuleHolds(other);
    }
    // A missing target is only logged, not reported.
    HWND target = rule.TargetWnd ? GetDlgItem(rule.TargetWnd, rule.TargetId) : nullptr;
    if (!target) {
        LOGIT("DATADIALOG rule target %d not found\n", rule.TargetId);
        return;
    }
    // Containers are shown or hidden rather than disabled, as are rules that carry HideInstead.
    // Pages get WS_EX_CONTROLPARENT from EmbedPage.
    const bool container = (GetWindowLongPtr(target, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0;
    if (container || (rule.Type & HideInstead)) {
        ShowWindow(target, disable ? SW_HIDE : SW_SHOW);
    } else {
        EnableWindow(target, disable ? FALSE : TRUE);
    }
}

// Reapplies the rules sourced in this dialog with the sender's id. When the sender is a radio
// button, every rule whose source is any radio button, in any dialog of the list, is reapplied
// too.
void DATADIALOG::UpdateRulesFor(int senderId, HWND sender) {
    const bool senderIsRadio = sender && WINDOW(sender).IsRadiobutton();
    for (int i = 0; i < *DisableItemCount; ++i) {
        const DDLG_DISABLEITEM& rule = (*DisableItems)[i];
        bool depends = rule.SourceWnd == hWnd && rule.SourceId == senderId;
        if (!depends && senderIsRadio && rule.SourceWnd) {
            // Clicking one button of a group changes the others too.
            HWND source = GetDlgItem(rule.SourceWnd, rule.SourceId);
            depends = source && WINDOW(source).IsRadiobutton();
        }
        if (depends) ApplyRule(rule);
    }
}

void DATADIALOG::UpdateAllRules() {
    for (int i = 0; i < *DisableItemCount; ++i) {
        if ((*DisableItems)[i].SourceWnd == hWnd) ApplyRule((*DisableItems)[i]);
    }
}

// The notify function sees every WM_NOTIFY and WM_COMMAND before anything else, and its return
// value is ignored.
INT_PTR DATADIALOG::DlgProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == WM_NOTIFY || message == WM_COMMAND) && NotifyFunction)
        NotifyFunction(NotifyData, message, wParam, lParam);
    if (message != WM_COMMAND) return DIALOG::DlgProc(message, wParam, lParam);

    const int senderId = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // A command without lParam, such as a menu or accelerator command, is matched to a control by
    // its id.
    HWND sender = lParam ? reinterpret_cast<HWND>(lParam) : GetDlgItem(hWnd, senderId);
    // IDCANCEL clears Save before the base class handles the click. Only the first item with the
    // sender's id is checked. A PUSHDATADIALOGITEM takes the click, so DIALOG::DlgProc never sees
    // it. IDHELP never goes to an item.
    if (code == BN_CLICKED && sender && WINDOW(sender).IsPushbutton()) {
        if (senderId == IDCANCEL) NoSave();
        if (senderId != IDHELP) {
            for (int i = 0; i < Howmany; ++i) {
                if (Items[i]->GetId() != senderId) continue;
                if (auto* push = dynamic_cast<PUSHDATADIALOGITEM*>(Items[i])) {
                    push->PushEvent();
                    return TRUE;
                }
                break;
            }
        }
        return DIALOG::DlgProc(message, wParam, lParam);
    }
    // CBN_SELCHANGE has the same value as LBN_SELCHANGE, so combo box selection changes update
    // rules too.
    if (code == BN_CLICKED || code == EN_CHANGE || code == LBN_SELCHANGE) UpdateRulesFor(senderId, sender);
    return DIALOG::DlgProc(message, wParam, lParam);
}
