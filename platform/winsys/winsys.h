// The window system in one include: types and numbers, windows, messages and queues, dialogs, the
// standard questions and reports. Display drivers and automation have headers of their own.
#pragma once

#include "platform/winsys/common_questions.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/gdi.h"
#include "platform/winsys/menus.h"
#include "platform/winsys/message_queue.h"
#include "platform/winsys/report.h"
#include "platform/winsys/shell_notify.h"
#include "platform/winsys/win_constants.h"
#include "platform/winsys/win_defs.h"
#include "platform/winsys/window.h"
