// PUSHBUTTONSUBDIALOG: a push button that opens a further data-bound box. Its items are bound to
// copies of the caller's STRINGs, so what the box changes reaches the caller only when the outer
// dialog is saved as well.
#pragma once

#include "vostel/ui/datadialog_containers.h"
#include "vostel/ui/datadialog_items.h"

namespace halvo::ui {
// The button's own value, made before the push item that binds it.
struct SUBDIALOGVALUE {
    STRING ButtonValue;
};
}  // namespace halvo::ui

class PUSHBUTTONSUBDIALOG : private halvo::ui::SUBDIALOGVALUE, public PUSHDATADIALOGITEM {
public:
    static constexpr int MaxValues = 32;

    PUSHBUTTONSUBDIALOG(int buttonId, int templateId, HWND parent);

    // The box owns the item, which is bound to the next of the 32 copies from now on; 1 when
    // added, 0 when all copies are taken (the item is then deleted).
    int AddItem(DATADIALOGITEM* item);
    int AutoDisable(int targetId, int sourceId, int type, const STRING& value = STRING("")) {
        return Box.AutoDisable(targetId, sourceId, type, value);
    }
    HWND GetDialog() const { return Box.hWnd; }
    DATADIALOGBOX& GetBox() { return Box; }

    void DataToDialog(HWND dialog) override;
    void DialogToData(HWND dialog) override;

private:
    static STRING RunBox(void* self, HWND dialog, const STRING& value);

    DATADIALOGBOX Box;
    STRING Values[MaxValues];
    STRING* Originals[MaxValues] = {};
    int Howmany = 0;
};
