// The pieces of the tip of the day that need no window: the tip list read from a tip file and
// the schedule that decides whether tips are due today.
#pragma once

#include "vostel/core/string.h"
#include "vostel/core/stringarray.h"

namespace halvo::ui {

// The tips of a tip file's text. With "[TIP]" lines (case ignored) each section is one tip,
// "title=" giving its heading ("heading|text"); without them every non-empty line is a tip.
STRINGARRAY TipsFromFileText(const STRING& text);

// Whether tips of this style are due: 1 every time, 2 once a day, 3 every other day, 4 once a
// week, anything else never. Days count from 1970.
bool TipDue(int style, long lastDay, long today);

// The day number of now: seconds since 1970 divided by 86,400.
long TipToday();

}  // namespace halvo::ui
