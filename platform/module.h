// Loadable modules: loading a library by its module name, finding its exports by their C names,
// and unloading it. Stands for LoadLibrary, GetProcAddress, FreeLibrary and GetModuleFileName.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace platform {

// Loads name + ".so": from the program's folder first, then along the dynamic loader's path. A
// name with a folder part is taken as it is (the suffix is added when its last part has none).
// Returns null when the module cannot be loaded; ModuleError() then says why.
HINSTANCE LoadModule(const char* name);

// The address of an export, or null.
void* FindSymbol(HINSTANCE module, const char* cname);

void FreeModule(HINSTANCE module);

// The full path of a loaded module; null stands for the running program.
std::string ModulePath(HINSTANCE module);

// The loader's text for the last failure of LoadModule or FindSymbol on this thread.
std::string ModuleError();

}  // namespace platform
