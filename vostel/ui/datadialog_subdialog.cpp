/*
 * A push button that opens a box of its own bound items, which edit copies held in this object.
 * AddItem rebinds each item to a slot of Values and keeps the pointer Rebind returns in Originals.
 * DataToDialog fills the copies from the originals, and DialogToData writes them back, so a box
 * edit reaches the originals only when the outer dialog saves.
 */
#include "vostel/ui/datadialog_subdialog.h"

#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"

PUSHBUTTONSUBDIALOG::PUSHBUTTONSUBDIALOG(int buttonId, int templateId, HWND parent)
    : PUSHDATADIALOGITEM(buttonId, ButtonValue, &PUSHBUTTONSUBDIALOG::RunBox, this),
      Box(templateId, parent) {}

// A null item adds nothing; when all MaxValues slots are used, the item is deleted and 0 returned.
int PUSHBUTTONSUBDIALOG::AddItem(DATADIALOGITEM* item) {
    if (!item) return 0;
    if (!halvo::ui::Require(Howmany < MaxValues, "this->Howmany<ARRAYMAX(this->Values)", "datadialogs2",
                            __LINE__, STRING(item->GetId()).CStr())) {
        delete item;
        return 0;
    }
    Originals[Howmany] = item->Rebind(&Values[Howmany]);
    if (!Box.AddItem(item)) return 0;
    // The count grows only after the box accepts the item, so a refused item's slot is reused by
    // the next one.
    ++Howmany;
    return 1;
}

void PUSHBUTTONSUBDIALOG::DataToDialog(HWND dialog) {
    PUSHDATADIALOGITEM::DataToDialog(dialog);
    for (int i = 0; i < Howmany; ++i) Values[i] = *Originals[i];
}

void PUSHBUTTONSUBDIALOG::DialogToData(HWND dialog) {
    PUSHDATADIALOGITEM::DialogToData(dialog);
    for (int i = 0; i < Howmany; ++i) *Originals[i] = Values[i];
}

STRING PUSHBUTTONSUBDIALOG::RunBox(void* self, HWND /*dialog*/, const STRING& value) {
    auto* me = static_cast<PUSHBUTTONSUBDIALOG*>(self);
    me->Box.CenterOver(::GetParent(me->Box.hWnd));
    // The box's own result is not used; the value is returned unchanged, so ButtonValue stays as
    // it was.
    me->Box.Process();
    return value;
}
