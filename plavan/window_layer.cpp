#include "plavan/window_layer.h"

#include <cstring>

#include "plavan/vekpublic.h"
#include "vostel/os/logit.h"

namespace plavan {

int ShowMessageBox(HWND owner, const char* text, const char* caption, unsigned style) {
    LOGIT("MessageBox owner %p style %u: %s: %s\n", owner, style, caption ? caption : "", text ? text : "");
    return kMessageBoxOk;
}

bool ReadWindow(HWND window, WINDOWFACTS& facts) {
    if (!window) return false;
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
