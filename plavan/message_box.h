// Message boxes the plug-in shows over the host's owner window. The dialog layer is not linked into
// the plug-in yet: until it is, a box goes to the diagnostic log with its owner, caption, text and
// style, and counts as answered with OK.
#pragma once

#include "platform/win_types.h"

namespace plavan {

inline constexpr int kMessageBoxOk = 1;

int ShowMessageBox(HWND owner, const char* text, const char* caption, unsigned style);

}  // namespace plavan
