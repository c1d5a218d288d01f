/*
 * Answers the plug-in's window questions for two kinds of handle: a live window is asked through
 * the window system, and any other non-null handle is read as the host's window record.
 */
#include "plavan/window_layer.h"

#include <cstring>

#include "platform/winsys/winsys.h"
#include "plavan/dialog_layer.h"
#include "plavan/vekpublic.h"
#include "vostel/os/logit.h"

namespace plavan {

int ShowMessageBox(HWND owner, const char* text, const char* caption, unsigned style) {
    // With a null or dead owner the box is only logged, and OK is returned so the caller goes on
    // as if confirmed.
    if (owner && IsWindow(owner)) return _os_MessageBox(owner, text, caption, style);
    LOGIT("MessageBox owner %p style %u: %s: %s\n", owner, style, caption ? caption : "", text ? text : "");
    return kMessageBoxOk;
}

bool ReadWindow(HWND window, WINDOWFACTS& facts) {
    if (!window) return false;
    if (IsWindow(window)) {
        RECT place{};
        if (!GetWindowRect(window, &place)) return false;
        facts.minimized = (GetWindowLongPtr(window, GWL_STYLE) & WS_MINIMIZE) != 0;
        facts.left = place.left;
        facts.top = place.top;
        facts.width = place.right - place.left;
        facts.height = place.bottom - place.top;
        facts.title = GetWindowTextString(window);
        return true;
    }
    // A non-null handle that IsWindow rejects is taken to be a VEKWINDOWRECORD; strnlen stops the
    // title at 256 bytes even without a NUL.
    const auto& record = *static_cast<const VEKWINDOWRECORD*>(window);
    facts.minimized = record.minimized != 0;
    facts.left = record.left;
    facts.top = record.top;
    facts.width = record.width;
    facts.height = record.height;
    facts.title.assign(record.title, strnlen(record.title, sizeof record.title));
    return true;
}

}  // namespace plavan
