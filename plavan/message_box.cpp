/*
 * Logs each message box with its owner, style, caption and text, and answers it with OK.
 */
#include "plavan/message_box.h"

#include "vostel/os/logit.h"

namespace plavan {

int ShowMessageBox(HWND owner, const char* text, const char* caption, unsigned style) {
    LOGIT("MessageBox owner %p style %u: %s: %s\n", owner, style, caption ? caption : "", text ? text : "");
    return kMessageBoxOk;
}

}  // namespace plavan
