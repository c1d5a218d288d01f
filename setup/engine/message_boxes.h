// The plain message boxes setup shows: information, error and yes/no, titled with the given
// title or, without one, the application title. Until setup has a window system to show them,
// each box is logged and written to standard error and gives its default answer, which is what
// a box does with nobody there to answer it.
#pragma once

namespace setup {

void InfoMsgBox(const char* title, const char* text);
void ErrorMsgBox(const char* title, const char* text);
// 1 for Yes, 0 for No.
int YesNoMsgBox(const char* title, const char* text);

// The system's own box, for the one message that cannot come from a language library.
void SystemErrorBox(const char* title, const char* text);

}  // namespace setup
