// The plain message boxes setup shows: information, error and yes/no, titled with the given
// title or, without one, the application title. They are the window system's message boxes, so
// tests answer them through its automation; with nobody to answer (the null display) a box is
// logged, written to standard error and takes its default button.
#pragma once

namespace setup {

void InfoMsgBox(const char* title, const char* text);
void ErrorMsgBox(const char* title, const char* text);
// 1 for Yes, 0 for No.
int YesNoMsgBox(const char* title, const char* text);

// The system's own box, for the one message that cannot come from a language library.
void SystemErrorBox(const char* title, const char* text);

}  // namespace setup
