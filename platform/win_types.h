// The few handle and number types of the original platform that the library's interface names.
// They are opaque here; the platform layer gives them meaning.
#pragma once

#include <cstdint>

using HINSTANCE = void*;  // a loaded module (the program itself or a library)
using HWND = void*;       // a window of the window system
