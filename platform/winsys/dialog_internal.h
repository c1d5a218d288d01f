// What the dialog manager's sources share: a dialog's state, its procedure, focus moves and the
// dialog font's units.
#pragma once

#include "platform/winsys/dialog.h"
#include "platform/winsys/model.h"

namespace winsys {

// Under no lock: reads from the dialog's state (defaults when hwnd is not a dialog).
DialogState DialogStateOf(HWND dialog);
template <class Fn>
void WithDialogState(HWND dialog, Fn&& fn) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(dialog);
    if (record && record->dialog) fn(*record->dialog);
}

// Moves the focus the way the dialog manager does: an edit field's text is selected.
void SetDialogFocus(HWND control);

// The id the dialog's default push button has (DM_GETDEFID), else 0.
int DefaultButtonId(HWND dialog);

}  // namespace winsys
