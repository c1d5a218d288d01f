// The last system error of the calling thread and its text, as the library reports them in logs
// and assertion reports.
#pragma once

#include <string>

namespace platform {

// The error code of the last failed system call of this thread (0 if none was recorded).
int LastError();

// Sets the code LastError() returns; 0 clears it.
void SetLastError(int code);

// The system's text for an error code.
std::string ErrorText(int code);

}  // namespace platform
