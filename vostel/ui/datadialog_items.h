// The kinds of bound items of a DATADIALOG: every value is text, numbers and states are held as
// decimal text. Setting a control from a value tells the dialog as a person's change would, so
// the dialog's rules follow the values put in.
#pragma once

#include "vostel/core/stringarray.h"
#include "vostel/ui/datadialog.h"

class HASHLIST;

// An edit field: the text itself, limited to maxLength characters.
class ENTRYDATADIALOGITEM : public DATADIALOGITEM {
public:
    ENTRYDATADIALOGITEM(int controlId, STRING& value, int maxLength);
    void DataToDialog(HWND dialog) override;
    void DialogToData(HWND dialog) override;

private:
    int MaxLength;
};

// An edit field with an up-down control made for it on the first transfer (id: the first free one
// from 65000 below 65500); the value is the position.
class SPINDATADIALOGITEM : public DATADIALOGITEM {
public:
    static constexpr int FirstSpinId = 65000;
    static constexpr int EndSpinId = 65500;

    SPINDATADIALOGITEM(int controlId, STRING& value, int minimum, int maximum);
    ~SPINDATADIALOGITEM() override;
    void DataToDialog(HWND dialog) override;
    void DialogToData(HWND dialog) override;
    int GetSpinId() const { return IdSpin; }

private:
    int Minimum, Maximum;
    int IdSpin = 0;
    HWND Spin = nullptr;
};

// A check box: the state (0, 1, 2 indeterminate) or, with a bit number, one bit of the number.
class CHECKDATADIALOGITEM : public DATADIALOGITEM {
public:
    CHECKDATADIALOGITEM(int controlId, STRING& value, int bit = -1);
    void DataToDialog(HWND dialog) override;
    void DialogToData(HWND dialog) override;

private:
    int Bit;  // -1: the whole value
};

// A radio button standing for one number; several bound to one STRING form one choice, and only
// the checked one writes.
class RADIODATADIALOGITEM : public DATADIALOGITEM {
public:
    RADIODATADIALOGITEM(int controlId, STRING& value, int ownValue);
    void DataToDialog(HWND dialog) override;
    void DialogToData(HWND dialog) override;

private:
    int OwnValue;
};

// A list or combo box: the selected index (-1 for none). With entries, the box is filled first.
class LISTDATADIALOGITEM : public DATADIALOGITEM {
public:
    LISTDATADIALOGITEM(int controlId, STRING& value, const STRINGARRAY* entries = nullptr);
    LISTDATADIALOGITEM(int controlId, STRING& value, const STRINGARRAY& entries)
        : LISTDATADIALOGITEM(controlId, value, &entries) {}
    void DataToDialog(HWND dialog) override;
    void DialogToData(HWND dialog) override;

protected:
    const STRINGARRAY* pEntries;
};

// A list or combo box: the selected entry's text (empty for none).
class LISTSTRDATADIALOGITEM : public LISTDATADIALOGITEM {
public:
    using LISTDATADIALOGITEM::LISTDATADIALOGITEM;
    void DataToDialog(HWND dialog) override;
    void DialogToData(HWND dialog) override;
};

// A list of the records of a HASHLIST, shown by displayKey; the value holds the selected records'
// valueKey values (their displayKey values when valueKey is null) joined with "|".
class LISTSTRHASHDATADIALOGITEM : public DATADIALOGITEM {
public:
    LISTSTRHASHDATADIALOGITEM(int controlId, STRING& value, const HASHLIST& list, const char* displayKey,
                              const char* valueKey = nullptr);
    void DataToDialog(HWND dialog) override;
    void DialogToData(HWND dialog) override;

private:
    const HASHLIST* pInitHash;
    STRING pInitHashKey;
    STRING ValueKey;  // null: the display key
};

// The push function of a push button: gets the user data, the dialog and the current value and
// returns the new value.
using PUSHFUNCTION = STRING (*)(void* userData, HWND dialog, const STRING& value);

// A push button running a push function on a working copy of the value; the copy reaches the
// caller's STRING only when the dialog is saved.
class PUSHDATADIALOGITEM : public DATADIALOGITEM {
public:
    static constexpr unsigned long kMagic = 0x50555348;

    PUSHDATADIALOGITEM(int buttonId, STRING& value, PUSHFUNCTION function, void* userData);
    ~PUSHDATADIALOGITEM() override;
    void DataToDialog(HWND dialog) override;
    void DialogToData(HWND dialog) override;
    void PushEvent();
    const STRING& GetWorkingValue() const { return Working; }

protected:
    unsigned long Magic = kMagic;
    PUSHFUNCTION Function;
    void* UserData;
    STRING Working;
    HWND DialogWnd = nullptr;
};
