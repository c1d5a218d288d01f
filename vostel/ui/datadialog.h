// DATADIALOG: a dialog whose controls are bound to STRINGs of the caller. Values go into the
// controls with ValuesToDialog and come back with DialogToValues unless the dialog was cancelled
// (NoSave). AutoDisable rules enable, disable, show or hide a control whenever the control they
// depend on changes; pages of a container share one rule list, so rules may cross pages.
#pragma once

#include "vostel/core/string.h"
#include "vostel/ui/dialog.h"

// One rule: the target control is disabled (or hidden) while the condition on the source holds.
struct DDLG_DISABLEITEM {
    HWND TargetWnd = nullptr;
    int TargetId = 0;
    HWND SourceWnd = nullptr;
    int SourceId = 0;
    int Type = 0;  // DATADIALOG::DISABLETYPE in the low 12 bits, DATADIALOG::HideInstead
    STRING Value;  // the comparison text of IfEqual and IfNotEqual

    DDLG_DISABLEITEM() = default;
    DDLG_DISABLEITEM(const DDLG_DISABLEITEM&) = default;
    DDLG_DISABLEITEM& operator=(const DDLG_DISABLEITEM&) = default;
};

inline constexpr int kMaxDisableItems = 64;
using DDLG_DISABLELIST = DDLG_DISABLEITEM[kMaxDisableItems];

// A bound control: the control's id and the caller's STRING (which must outlive the dialog).
class DATADIALOGITEM {
public:
    DATADIALOGITEM(int controlId, STRING& value) : Id(controlId), pValue(&value) {}
    virtual void DataToDialog(HWND dialog) = 0;
    virtual void DialogToData(HWND dialog) = 0;
    virtual ~DATADIALOGITEM() = default;
    DATADIALOGITEM(const DATADIALOGITEM&) = delete;
    DATADIALOGITEM& operator=(const DATADIALOGITEM&) = delete;

    int GetId() const { return Id; }
    STRING* GetValue() const { return pValue; }
    // Binds the item to another STRING; returns the one it was bound to.
    STRING* Rebind(STRING* value) {
        STRING* old = pValue;
        pValue = value;
        return old;
    }

protected:
    int Id;
    STRING* pValue;
};

class DATADIALOG : public DIALOG {
public:
    // The control is disabled while the condition holds.
    enum DISABLETYPE {
        IfSet = 0,         // check box or radio button checked; edit field not empty
        IfNotSet = 1,      // not checked; edit field empty
        IfEqual = 2,       // list's selected text or edit text equals the value (case ignored)
        IfNotEqual = 3,    // ... differs from the value
        IfFileExists = 4,  // edit text names an existing file
        IfNoFile = 5,
        IfDirectory = 6,  // edit text names a folder
        IfNoDirectory = 7,
    };
    static constexpr int HideInstead = 0x10000;
    static constexpr int TypeMask = 0xFFF;
    static constexpr int Max = 64;

    using NOTIFYFUNCTION = int (*)(void* data, UINT message, WPARAM wParam, LPARAM lParam);

    DATADIALOG(int templateId, HWND parent, HINSTANCE module = nullptr);
    // On a rule list shared with other dialogs (the pages of a container).
    DATADIALOG(int templateId, HWND parent, DDLG_DISABLELIST* rules, int& ruleCount);
    ~DATADIALOG() override;

    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Runs the dialog, then writes the values back unless it was cancelled.
    virtual int Process(int showNot = 0);
    virtual void Dismiss(int result) { DIALOG::Dismiss(result); }
    virtual void ValuesToDialog();
    virtual void DialogToValues();
    virtual void NoSave() { Save = 0; }

    // The dialog owns the item from now on; 1 when added, 0 when the dialog is full (the item
    // is then deleted).
    int AddItem(DATADIALOGITEM* item);
    int NumItems() const { return Howmany; }
    DATADIALOGITEM* GetItem(int index) const {
        return index >= 0 && index < Howmany ? Items[index] : nullptr;
    }

    // 1 when the rule was added, 0 when the list is full.
    int AutoDisable(HWND targetDialog, int targetId, HWND sourceDialog, int sourceId, int type,
                    const STRING& value = STRING(""));
    int AutoDisable(int targetId, int sourceId, int type, const STRING& value = STRING(""));
    int AutoDisable(HWND targetDialog, int targetId, int sourceId, int type,
                    const STRING& value = STRING(""));
    int NumRules() const { return *DisableItemCount; }

    void SetNotifyFunction(NOTIFYFUNCTION function, void* data) {
        NotifyFunction = function;
        NotifyData = data;
    }
    void SetUserData(unsigned long data) { UserData = data; }
    unsigned long GetUserData() const { return UserData; }
    int IsSaving() const { return Save; }
    void SetSave(int save) { Save = save; }

    // Applies every rule whose source lies in this dialog.
    void UpdateAllRules();

protected:
    // A dialog from a template record (a frame made in code).
    DATADIALOG(int templateId, const platform::DialogTemplate& dialogTemplate, HWND parent);
    void UseRuleList(DDLG_DISABLELIST* rules, int& ruleCount) {
        DisableItems = rules;
        DisableItemCount = &ruleCount;
    }

    // Re-evaluates the rules that depend on the control that sent a command.
    void UpdateRulesFor(int senderId, HWND sender);
    // Whether the rule's condition holds; a type its source does not allow is reported.
    int RuleHolds(const DDLG_DISABLEITEM& rule) const;
    void ApplyRule(const DDLG_DISABLEITEM& rule);

    DATADIALOGITEM* Items[Max] = {};
    int Howmany = 0;
    unsigned long UserData = 0;
    DDLG_DISABLELIST* DisableItems;
    int* DisableItemCount;
    DDLG_DISABLELIST OwnDisableItems;
    int OwnDisableItemCount = 0;
    NOTIFYFUNCTION NotifyFunction = nullptr;
    void* NotifyData = nullptr;
    int Save = 1;
};

namespace halvo::ui {

// A value read as a number the way the bound items read them (atoi: leading digits, else 0;
// saturated to the range of int); a null value is 0.
int ValueAsNumber(const STRING& value);

// The report when ok is false (the report returns); ok itself, so the caller can refuse.
bool Require(bool ok, const char* condition, const char* source, int line, const STRING& info);

}  // namespace halvo::ui
