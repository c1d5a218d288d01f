// Qt's own popup menu, colour dialog and font dialog for a person at the screen, run while the GUI
// thread's model messages keep flowing; the answers come back in the model's terms.

#include <QColorDialog>
#include <QFontDialog>
#include <QMenu>
#include <cstring>

#include "platform/qt/canvas.h"
#include "platform/qt/mirror_widgets.h"
#include "platform/qt/qt_display_driver.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/menus.h"
#include "platform/winsys/message_queue.h"
#include "platform/winsys/window.h"

namespace winsys::qt {
namespace {

// The menu's items as QMenu entries; each command's action carries its id.
void FillMenu(QMenu& into, HMENU menu) {
    // Submenus are filled by recursion, so nested popups become nested QMenus to any depth; item
    // text longer than the 255-character buffer is cut off.
    int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
        char text[256] = {};
        GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
        QString label = QString::fromUtf8(text);
        if (state & MF_POPUP) {
            // A popup's state carries its item count above the low byte.
            QMenu* inner = into.addMenu(label);
            FillMenu(*inner, GetSubMenu(menu, position));
            inner->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
            continue;
        }
        if (state & MF_SEPARATOR) {
            into.addSeparator();
            continue;
        }
        QAction* action = into.addAction(label);
        // The command id rides on the action, so the triggered handler in TrackMenu can read back
        // which item was picked without any lookup table.
        action->setData(QVariant::fromValue<qulonglong>(GetMenuItemID(menu, position)));
        action->setCheckable(state & MF_CHECKED);
        action->setChecked(state & MF_CHECKED);
        action->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
        // The menu's default item is shown in bold, as the window system marks it.
        if (state & MF_DEFAULT) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
    }
}

}  // namespace

// Model messages are pumped by hand rather than through a nested Qt exec, so windows on the GUI
// thread keep answering while a Qt window of the driver's own is up.
void QtDisplayDriver::RunWhile(const std::function<bool()>& open) {
    while (open()) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The quit is posted again and the wait ends, so the caller's own message loop still
            // sees WM_QUIT and can end the program.
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            // Messages for a window inside a dialog go through its top-level window first, so Tab,
            // Enter and Escape move focus and press buttons as in a modal dialog.
            HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
            if (root && IsDialogMessage(root, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // Runs Qt's events and sleeps at most 10 ms, so open() is checked again soon after the Qt
        // window closes.
        Idle(10);
    }
}

bool QtDisplayDriver::RunModalOver(QDialog& dialog, HWND owner) {
    dialog.setWindowModality(Qt::ApplicationModal);
    // Held until the function returns, so the owner stays disabled for the whole time the dialog
    // is up.
    winsys::OwnerDisabled disabled(owner);
    // Centres the dialog over the owner's widget: an owner centred at (400,300) and a 300x200
    // dialog give a top-left corner of (250,200).
    if (QWidget* above = WidgetOf(owner)) dialog.move(above->geometry().center() - dialog.rect().center());
    // open() returns at once, unlike exec(); RunWhile then serves the model's messages until the
    // dialog is hidden.
    dialog.open();
    RunWhile([&] { return dialog.isVisible(); });
    return dialog.result() == QDialog::Accepted;
}

NativeAnswer QtDisplayDriver::TrackMenu(HMENU menu, POINT at, HWND, UINT_PTR* picked) {
    // Anywhere but the GUI thread, or under a test platform, or for a bad handle, the caller falls
    // back to the model's own menu.
    if (std::this_thread::get_id() != guiThread_ || !CanShowToPerson() || !IsMenu(menu))
        return NativeAnswer::NotShown;
    // No parent widget: the menu's input is Qt's, never a window's.
    QMenu popup;
    FillMenu(popup, menu);
    // Stays 0 when the menu closes without a choice, which is reported as Cancelled.
    UINT_PTR chosen = 0;
    QObject::connect(&popup, &QMenu::triggered, [&chosen](QAction* action) {
        chosen = static_cast<UINT_PTR>(action->data().toULongLong());
    });
    // popup() does not block; RunWhile below is what waits for the menu to close.
    popup.popup(QPoint(at.x, at.y));
    RunWhile([&] { return popup.isVisible(); });
    popup.hide();
    if (picked) *picked = chosen;
    return chosen ? NativeAnswer::Chosen : NativeAnswer::Cancelled;
}

NativeAnswer QtDisplayDriver::AskColour(HWND owner, COLORREF* colour) {
    if (std::this_thread::get_id() != guiThread_ || !CanShowToPerson() || !colour)
        return NativeAnswer::NotShown;
    // Starts from the caller's colour; the chosen colour goes back as RGB and its alpha is
    // dropped.
    QColorDialog dialog(QtColour(*colour));
    dialog.setWindowTitle("Color");
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (!RunModalOver(dialog, owner)) return NativeAnswer::Cancelled;
    QColor chosen = dialog.selectedColor();
    *colour = RGB(chosen.red(), chosen.green(), chosen.blue());
    return NativeAnswer::Chosen;
}

NativeAnswer QtDisplayDriver::AskFont(HWND owner, LOGFONT* font) {
    if (std::this_thread::get_id() != guiThread_ || !CanShowToPerson() || !font)
        return NativeAnswer::NotShown;
    FontFace initial;
    // lfFaceName need not end in a null, so its length is bounded by the array size.
    initial.faceName.assign(font->lfFaceName, strnlen(font->lfFaceName, sizeof font->lfFaceName));
    // The model height is in pixels, where a negative value means character height; it is turned
    // into points at 96 dpi, rounding to nearest: 13 px gives (936+48)/96 = 10 pt. A height of 0
    // means a default size and becomes 8 pt.
    LONG height = font->lfHeight < 0 ? -font->lfHeight : font->lfHeight;
    initial.pointSize = height ? static_cast<int>((height * 72 + 48) / 96) : 8;
    // A weight of 0 means the default weight, which is taken as FW_NORMAL.
    initial.weight = font->lfWeight ? font->lfWeight : FW_NORMAL;
    initial.italic = font->lfItalic != 0;
    QFontDialog dialog(QtFont(initial));
    dialog.setWindowTitle("Font");
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (!RunModalOver(dialog, owner)) return NativeAnswer::Cancelled;
    QFont chosen = dialog.selectedFont();
    std::string family = chosen.family().toStdString();
    std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
    // At most size-1 bytes are copied after the zeroing, so the face name always keeps a
    // terminating null.
    std::memcpy(font->lfFaceName, family.data(), std::min(family.size(), sizeof font->lfFaceName - 1));
    // pointSize() is -1 for a font sized in pixels, so the starting size is kept in that case.
    int points = chosen.pointSize() > 0 ? chosen.pointSize() : initial.pointSize;
    // Points back to a negative pixel height at 96 dpi, rounding to nearest: 10 pt gives
    // (960+36)/72 = 13, so lfHeight becomes -13, the same value that produced 10 pt above.
    font->lfHeight = -static_cast<LONG>((points * 96 + 36) / 72);
    // Only two weights go back: DemiBold and heavier become FW_BOLD, everything else FW_NORMAL.
    font->lfWeight = chosen.weight() >= QFont::DemiBold ? FW_BOLD : FW_NORMAL;
    font->lfItalic = chosen.italic() ? 1 : 0;
    return NativeAnswer::Chosen;
}

}  // namespace winsys::qt
