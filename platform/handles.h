// Numbers for the kernel objects the library creates (events, mutexes, ...). They name an object
// in log lines the way the original's handles do; they are never reused within a process.
#pragma once

namespace platform {

unsigned NewHandleValue();

}  // namespace platform
