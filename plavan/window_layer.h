// What the plug-in needs of the window system: a message box over the host's owner window, and
// the state, place, size and title of the host's main window for the window reports. A handle that
// is a window of the window system is served through it; any other handle is the host's window
// record (VEKWINDOWRECORD), as a host without windows hands it out: a box over such an owner goes
// to the diagnostic log with its owner, caption, text and style and counts as answered with OK.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace plavan {

inline constexpr int kMessageBoxOk = 1;

int ShowMessageBox(HWND owner, const char* text, const char* caption, unsigned style);

struct WINDOWFACTS {
    bool minimized = false;
    int left = 0, top = 0, width = 0, height = 0;
    std::string title;  // bytes, as the window shows them
};

// False when there is no window.
bool ReadWindow(HWND window, WINDOWFACTS& facts);

}  // namespace plavan
