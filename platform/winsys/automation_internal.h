// What the automation sources share: matching a record against a step, descriptions for
// messages, and input with or without waiting for the window's thread.
#pragma once

#include "platform/winsys/automation.h"
#include "platform/winsys/model.h"

namespace winsys::automation {

bool FitsLocked(const WindowRecord& record, const Match& match);
std::string DescribeLocked(HWND hwnd);
std::string OnScreenText();

// Performs a scripted action on the window's own thread.
Outcome Perform(HWND window, const Action& action);

}  // namespace winsys::automation
