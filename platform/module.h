// Loadable modules: loading a library by its module name, finding its exports by their C names,
// and unloading it. Stands for LoadLibrary, GetProcAddress, FreeLibrary and GetModuleFileName.
// Module handles are the library's HINSTANCE values; only handles made here (and the program's
// own) are accepted, so a stale or made-up handle fails instead of crashing.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace platform {

// Loads name + ".so": from the program's folder first (where a name that differs only in case
// also counts, as names are written for a system that ignores case), then along the dynamic
// loader's path. A name with a folder part is taken as it is. The suffix is added when the last
// part has none; a ".dll" suffix stands for ".so". Each successful load needs one FreeModule.
// Returns null when the module cannot be loaded; ModuleError() then says why.
HINSTANCE LoadModule(const char* name);

// Loads name (suffix rules as LoadModule) from folder only, also when it differs only in case,
// never along the loader's path: for programs that must not pick up a library planted elsewhere.
HINSTANCE LoadModuleFrom(const std::string& folder, const char* name);

// The address of an export of the module itself (not of the libraries it uses), or null.
void* FindSymbol(HINSTANCE module, const char* cname);

// Undoes one LoadModule; false (and nothing done) for a handle that is not loaded.
bool FreeModule(HINSTANCE module);

// The full path of a loaded module; null stands for the running program; "" for an unknown handle.
std::string ModulePath(HINSTANCE module);

// The running program as a module handle.
HINSTANCE ProgramModule();

// Whether the handle is the program's or one that LoadModule gave and is still loaded.
bool IsModule(HINSTANCE module);

// The loader's text for the last failure of LoadModule or FindSymbol on this thread.
std::string ModuleError();

}  // namespace platform
