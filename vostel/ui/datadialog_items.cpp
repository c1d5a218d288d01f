/*
 * Moves each bound value between its STRING and its control. Every transfer first looks up the
 * control through Control, which reports a missing one through Require and makes the method return
 * without touching the value. Numbers are read with ValueAsNumber and written back as decimal
 * text. Setting a check box, radio button or list sends the dialog the same WM_COMMAND
 * notification a click or selection would, so the dialog's handlers run. The spin item makes its
 * up-down control on the first transfer and keeps it until the item is destroyed. The push item
 * keeps a working copy that DialogToData alone copies back to the bound STRING.
 */
#include "vostel/ui/datadialog_items.h"

#include <strings.h>

#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/stores/hashlist.h"
#include "vostel/ui/control.h"
#include "vostel/ui/listbox.h"

namespace {

constexpr const char* kSource = "datadialogs";

using halvo::ui::ValueAsNumber;

// The item's control, or null after the report naming it.
HWND Control(HWND dialog, int id, const char* condition) {
    // A null dialog gives a null control, so Require reports the id just as it does for a missing
    // control.
    HWND control = dialog ? GetDlgItem(dialog, id) : nullptr;
    halvo::ui::Require(control != nullptr, condition, kSource, __LINE__, STRING(id).CStr());
    return control;
}

// Sets a button's state and tells the dialog, as a click would.
void SetButtonState(HWND dialog, HWND button, int id, UINT state) {
    SendMessage(button, BM_SETCHECK, state, 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                reinterpret_cast<LPARAM>(button));
}

// A null STRING counts as empty text, and case is ignored: "Abc" equals "aBC", and null equals "".
bool EqualNoCase(const STRING& a, const STRING& b) {
    return strcasecmp(a.IsNull() ? "" : a.CStr(), b.IsNull() ? "" : b.CStr()) == 0;
}

// Clears the selection of a list or combo box and tells the dialog.
void ClearSelection(LISTBOX& list, HWND dialog) {
    // Only a list box with multiple or extended selection needs every item cleared; a
    // single-selection list or a combo box takes the index -1 as no selection.
    const bool multiple =
        list.IsListbox() && (GetWindowLongPtr(list.hWnd, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
    if (multiple) {
        // LB_SETSEL with index -1 applies the state to every item, so FALSE deselects them all.
        SendMessage(list.hWnd, LB_SETSEL, FALSE, -1);
    } else {
        SendMessage(list.hWnd, list.IsListbox() ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    // The notification goes out even when nothing was selected before, so the dialog's handlers
    // run the same way whichever way the value was set.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(list.id), LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(list.hWnd));
}

}  // namespace

// ---- Entry

ENTRYDATADIALOGITEM::ENTRYDATADIALOGITEM(int controlId, STRING& value, int maxLength)
    : DATADIALOGITEM(controlId, value), MaxLength(maxLength) {}

void ENTRYDATADIALOGITEM::DataToDialog(HWND dialog) {
    ENTRYFIELD field(dialog, Id);
    // The ENTRYFIELD wrapper above is built before the check; none of its methods run when the
    // control is missing.
    if (!Control(dialog, Id, "e.Hwnd()")) return;
    field.AddStyle(ES_AUTOHSCROLL);
    field.SetTextLength(MaxLength);
    field.SetText(pValue->IsNull() ? "" : pValue->CStr());
    // Range 0 to -1 selects the whole text, so typing replaces the old value.
    SendMessage(field.hWnd, EM_SETSEL, 0, -1);
}

void ENTRYDATADIALOGITEM::DialogToData(HWND dialog) {
    if (HWND field = Control(dialog, Id, "e.Hwnd()")) *pValue = STRING(GetWindowTextString(field).c_str());
}

// ---- Spin

SPINDATADIALOGITEM::SPINDATADIALOGITEM(int controlId, STRING& value, int minimum, int maximum)
    : DATADIALOGITEM(controlId, value), Minimum(minimum), Maximum(maximum) {}

SPINDATADIALOGITEM::~SPINDATADIALOGITEM() {
    // The up-down control is detached from its field before it is destroyed; the IsWindow check
    // skips a control that is already gone with its dialog.
    if (Spin && IsWindow(Spin)) {
        SendMessage(Spin, UDM_SETBUDDY, 0, 0);
        DestroyWindow(Spin);
    }
}

void SPINDATADIALOGITEM::DataToDialog(HWND dialog) {
    HWND field = Control(dialog, Id, "e.Hwnd()");
    if (!field) return;
    if (!IdSpin) {
        // Searches for the first id from FirstSpinId not already used by a control of the dialog:
        // with 65000 and 65001 taken, IdSpin becomes 65002.
        int free = FirstSpinId;
        while (free < EndSpinId && GetDlgItem(dialog, free)) ++free;
        // IdSpin is set even when no id was free (it becomes EndSpinId), so later transfers skip
        // this search and the field keeps working without arrows.
        IdSpin = free;
        // No id left: the field stays a plain number field without arrows.
        if (halvo::ui::Require(IdSpin < EndSpinId, "IdSpin<65500", kSource, __LINE__, STRING(Id).CStr())) {
            Spin = CreateWindowEx(
                0, UPDOWN_CLASS, "",
                WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                0, 0, 0, dialog, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(IdSpin)), nullptr, nullptr);
            if (Spin) SendMessage(Spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(field), 0);
        }
        // ES_NUMBER lets only digits be typed, so it is added only when neither bound needs a
        // minus sign.
        if (Minimum >= 0 && Maximum >= 0) WINDOW(field).AddStyle(ES_NUMBER);
    }
    const int number = ValueAsNumber(*pValue);
    if (Spin) {
        SPINBUTTON spin(dialog, IdSpin);
        spin.SetMinMax(Minimum, Maximum);
        spin.SetValue(number);
    } else {
        // Without arrows the value is clamped here; the bounds may come in either order. Minimum
        // 10 and Maximum 1 give low 1 and high 10, so 15 is shown as "10" and -3 as "1".
        const int low = Minimum < Maximum ? Minimum : Maximum, high = Minimum < Maximum ? Maximum : Minimum;
        SetWindowText(field, STRING(number < low ? low : number > high ? high : number).CStr());
    }
}

// With arrows the up-down control's position is taken; without them the typed text goes through
// ValueAsNumber, so the stored value is always a decimal number.
void SPINDATADIALOGITEM::DialogToData(HWND dialog) {
    HWND field = Control(dialog, Id, "e.Hwnd()");
    if (!field) return;
    if (Spin) {
        *pValue = STRING(SPINBUTTON(dialog, IdSpin).GetValue());
    } else {
        *pValue = STRING(ValueAsNumber(STRING(GetWindowTextString(field).c_str())));
    }
}

// ---- Check

CHECKDATADIALOGITEM::CHECKDATADIALOGITEM(int controlId, STRING& value, int bit)
    : DATADIALOGITEM(controlId, value), Bit(bit) {
    // Bit -1 binds the whole value as a three-state box; 0 to 31 binds one bit of the number.
    halvo::ui::Require(bit >= -1 && bit < 32, "Bit>=-1 && Bit<32", kSource, __LINE__,
                       STRING(controlId).CStr());
}

void CHECKDATADIALOGITEM::DataToDialog(HWND dialog) {
    HWND check = Control(dialog, Id, "check.Hwnd()");
    if (!check) return;
    const unsigned number = static_cast<unsigned>(ValueAsNumber(*pValue));
    UINT state;
    if (Bit < 0) {
        // With the whole value, 1 is checked and 2 indeterminate; every other number shows
        // unchecked.
        state = number == 1 ? BST_CHECKED : number == 2 ? BST_INDETERMINATE : BST_UNCHECKED;
    } else {
        // With a bit, value "5" and Bit 2 give 5 >> 2 = 1, so the box is checked; Bit 1 gives 2 &
        // 1 = 0, unchecked.
        state = Bit < 32 && ((number >> Bit) & 1u) ? BST_CHECKED : BST_UNCHECKED;
    }
    SetButtonState(dialog, check, Id, state);
}

void CHECKDATADIALOGITEM::DialogToData(HWND dialog) {
    HWND check = Control(dialog, Id, "check.Hwnd()");
    if (!check) return;
    const LRESULT state = SendMessage(check, BM_GETCHECK, 0, 0);
    if (Bit < 0) {
        *pValue = STRING(static_cast<int>(state == BST_CHECKED ? 1 : state == BST_INDETERMINATE ? 2 : 0));
        return;
    }
    if (Bit >= 32) return;
    // Only the bound bit changes and the other bits of the stored number stay: value "5" with Bit
    // 2 unchecked becomes 5 & ~4 = 1, stored as "1".
    unsigned number = static_cast<unsigned>(ValueAsNumber(*pValue));
    if (state == BST_CHECKED) {
        number |= 1u << Bit;
    } else {
        number &= ~(1u << Bit);
    }
    *pValue = STRING(static_cast<int>(number));
}

// ---- Radio

RADIODATADIALOGITEM::RADIODATADIALOGITEM(int controlId, STRING& value, int ownValue)
    : DATADIALOGITEM(controlId, value), OwnValue(ownValue) {}

// Every radio button bound to one STRING gets this call: the one whose OwnValue matches is
// checked, and each other one is set unchecked with a notification.
void RADIODATADIALOGITEM::DataToDialog(HWND dialog) {
    HWND radio = Control(dialog, Id, "radio.Hwnd()");
    if (!radio) return;
    if (ValueAsNumber(*pValue) == OwnValue) {
        RADIOBUTTON(dialog, Id).Check(1);
    } else {
        SetButtonState(dialog, radio, Id, BST_UNCHECKED);
    }
}

void RADIODATADIALOGITEM::DialogToData(HWND dialog) {
    HWND radio = Control(dialog, Id, "radio.Hwnd()");
    // An unchecked button leaves the value alone, so the group's value is written by its checked
    // button only; with none checked, the old value stays.
    if (radio && SendMessage(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) *pValue = STRING(OwnValue);
}

// ---- List by index

LISTDATADIALOGITEM::LISTDATADIALOGITEM(int controlId, STRING& value, const STRINGARRAY* entries)
    : DATADIALOGITEM(controlId, value), pEntries(entries) {}

void LISTDATADIALOGITEM::DataToDialog(HWND dialog) {
    LISTBOX list(dialog, Id);
    if (!Control(dialog, Id, "lb.Hwnd()")) return;
    if (pEntries) {
        // With entries, the box is emptied first so each transfer fills it afresh instead of
        // adding the entries again.
        list.DeleteAllItems();
        list.InsertItems(*pEntries);
    }
    const int index = ValueAsNumber(*pValue);
    // An index outside 0 to count-1, such as -1 or a number past the last entry, clears the
    // selection.
    if (index >= 0 && index < list.GetItemCount()) {
        list.SelectItem(index);
    } else {
        ClearSelection(list, dialog);
    }
}

void LISTDATADIALOGITEM::DialogToData(HWND dialog) {
    LISTBOX list(dialog, Id);
    // Whatever GetSelectedItem(0) returns is stored as decimal text.
    if (Control(dialog, Id, "lb.Hwnd()")) *pValue = STRING(list.GetSelectedItem(0));
}

// ---- List by text

void LISTSTRDATADIALOGITEM::DataToDialog(HWND dialog) {
    LISTBOX list(dialog, Id);
    if (!Control(dialog, Id, "lb.Hwnd()")) return;
    if (pEntries) {
        list.DeleteAllItems();
        bool selected = false;
        // Every entry equal to the value, ignoring case, is selected as it is added; in a
        // single-selection box the last such entry stays selected.
        for (int i = 0; i < pEntries->NumItems(); ++i) {
            const STRING& entry = (*pEntries)[i];
            const int index = list.AddItem(entry.IsNull() ? "" : entry.CStr());
            if (index >= 0 && EqualNoCase(entry, *pValue)) {
                list.SelectItem(index);
                selected = true;
            }
        }
        if (!selected) ClearSelection(list, dialog);
        return;
    }
    // An entry equal to the value comes first; only then one that begins with it. An empty value
    // selects nothing (it stands for no selection).
    int index = -1;
    if (!pValue->IsEmpty()) {
        const LRESULT exact =
            SendMessage(list.hWnd, list.IsListbox() ? LB_FINDSTRINGEXACT : CB_FINDSTRINGEXACT,
                        static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(pValue->CStr()));
        // An exact match is searched from the start of the box; FindString is used only when there
        // is none.
        index = exact >= 0 ? static_cast<int>(exact) : list.FindString(pValue->CStr());
    }
    if (index >= 0) {
        list.SelectItem(index);
    } else {
        ClearSelection(list, dialog);
    }
}

void LISTSTRDATADIALOGITEM::DialogToData(HWND dialog) {
    LISTBOX list(dialog, Id);
    if (!Control(dialog, Id, "lb.Hwnd()")) return;
    // No selection gives a null text, stored as an empty STRING.
    const STRING text = list.GetSelectedItemText(0);
    *pValue = text.IsNull() ? STRING("") : text;
}

// ---- List over a HASHLIST

LISTSTRHASHDATADIALOGITEM::LISTSTRHASHDATADIALOGITEM(int controlId, STRING& value, const HASHLIST& list,
                                                     const char* displayKey, const char* valueKey)
    : DATADIALOGITEM(controlId, value), pInitHash(&list), pInitHashKey(displayKey), ValueKey(valueKey) {}

void LISTSTRHASHDATADIALOGITEM::DataToDialog(HWND dialog) {
    LISTBOX list(dialog, Id);
    if (!Control(dialog, Id, "lb.Hwnd()")) return;
    if (!halvo::ui::Require(pInitHash && pInitHashKey.NotNull(), "this->pInitHash", kSource, __LINE__,
                            STRING(Id).CStr()))
        return;
    // Filled afresh on every transfer, so a second one does not repeat the entries.
    list.DeleteAllItems();
    // The value may hold several keys separated by "|"; an empty value selects nothing.
    const STRINGARRAY parts = pValue->IsEmpty() ? STRINGARRAY() : STRINGARRAY(*pValue, "|");
    // Records are matched on ValueKey, or on the display key when ValueKey is null.
    const char* matchKey = ValueKey.IsNull() ? pInitHashKey.CStr() : ValueKey.CStr();
    bool any = false;
    for (int i = 0; i < pInitHash->NumItems(); ++i) {
        const HASH& record = (*pInitHash)[i];
        // A record without the display key is still added, as an empty row, so row indexes keep
        // following the records.
        const STRING shown = record.CheckKey(pInitHashKey) ? record[pInitHashKey] : STRING("");
        const int index = list.AddItem(shown.IsNull() ? "" : shown.CStr());
        if (index < 0 || !record.CheckKey(matchKey)) continue;
        const STRING& key = record[matchKey];
        for (int p = 0; p < parts.NumItems(); ++p) {
            // With value "a|c" and records whose keys are a, b and c, rows 0 and 2 are selected.
            if (!EqualNoCase(parts[p], key)) continue;
            list.SelectItem(index);
            any = true;
            break;
        }
    }
    if (!any) ClearSelection(list, dialog);
}

void LISTSTRHASHDATADIALOGITEM::DialogToData(HWND dialog) {
    LISTBOX list(dialog, Id);
    if (!Control(dialog, Id, "lb.Hwnd()")) return;
    STRING joined("");
    // Reads the selected rows in order until GetSelectedItem gives a negative index, joining them
    // with "|".
    for (int n = 0;; ++n) {
        const int index = list.GetSelectedItem(n);
        if (index < 0) break;
        STRING part = list.GetItemText(index);
        if (ValueKey.NotNull()) {
            if (!halvo::ui::Require(pInitHash != nullptr, "this->pInitHash", kSource, __LINE__,
                                    STRING(Id).CStr()) ||
                !halvo::ui::Require(pInitHashKey.NotNull(), "this->pInitHashKey", kSource, __LINE__,
                                    STRING(Id).CStr()))
                return;
            // Without ValueKey the row text itself is stored; with it, the row text is looked up
            // again under the display key and replaced by that record's ValueKey value.
            const int idx = pInitHash->FindItem(pInitHashKey.CStr(), part, 1);
            // A row text not found in the list is reported and left out of the result.
            if (!halvo::ui::Require(idx > -1, "idx>-1", kSource, __LINE__, part.CStr())) continue;
            const HASH& record = (*pInitHash)[idx];
            part = record.CheckKey(ValueKey) ? record[ValueKey] : STRING("");
        }
        if (n > 0) joined << "|";
        joined << (part.IsNull() ? "" : part.CStr());
    }
    *pValue = joined;
}

// ---- Push

PUSHDATADIALOGITEM::PUSHDATADIALOGITEM(int buttonId, STRING& value, PUSHFUNCTION function, void* userData)
    : DATADIALOGITEM(buttonId, value), Function(function), UserData(userData) {}

PUSHDATADIALOGITEM::~PUSHDATADIALOGITEM() {
    // PushEvent runs the function only while Magic holds kMagic; the destructor sets it to zero.
    Magic = 0;
}

void PUSHDATADIALOGITEM::DataToDialog(HWND dialog) {
    // The dialog handle is kept here because PushEvent gets none; the push function receives it
    // from here.
    DialogWnd = dialog;
    // The working copy starts from the bound value on each transfer into the dialog, so changes
    // from an earlier pushed but unsaved run are dropped.
    Working = *pValue;
}

void PUSHDATADIALOGITEM::DialogToData(HWND /*dialog*/) {
    *pValue = Working;
}

void PUSHDATADIALOGITEM::PushEvent() {
    if (!halvo::ui::Require(Magic == kMagic, "this->Magic==0x50555348", kSource, __LINE__, STRING(Id).CStr()))
        return;
    // The function's result replaces the working copy only; the bound STRING changes when
    // DialogToData runs.
    if (Function) Working = Function(UserData, DialogWnd, Working);
}
