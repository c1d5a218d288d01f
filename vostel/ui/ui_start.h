// What the class library hooks into the window system when it first uses it: the Yes/No box of
// assertion reports, the message-serving wait of MUTEXSEM::WinObtain and the window system's own
// reports routed into the log and "assert.log".
#pragma once

namespace halvo::ui {

// Idempotent and cheap after the first call; every entry into the windowing classes calls it.
// An assertion asker registered before (a test's) is kept.
void StartWindowSystem();

// The Yes/No box of a non-silent assertion report: 1 for Yes (continue), 0 for No.
int AskAssertYesNo(const char* title, const char* message);

}  // namespace halvo::ui
