// The product hooks of setup: the old-style SetupHook and the new-style NewSetupHook that the
// optional library "SETUPHOOK" beside the program exports, and the built-in dummy that stands
// for the new-style hook until a library or a product hook replaces it.
#pragma once

namespace setup {

// SetupHook(code, text): 1 start of an installation, 2 after its wizard, 8 after the copy,
// 3 start of a removal, 4 after it, 256 the ADMIN request.
using SETUPHOOKFN = int (*)(int code, const char* text);
using NEWSETUPHOOKFN = int (*)(int code, int value, const char* text1, const char* text2, int reserved,
                               void* data);

// Logs "SETUP::NewSetupHookDummy <code> <value> <data>" and returns 1.
int NewSetupHookDummy(int code, int value, const char* text1, const char* text2, int reserved, void* data);

// Loads "SETUPHOOK" from the program's own folder only: setup runs with administrator rights, so
// a library found anywhere else along the loader's path must never be run. Without the library
// the dummy stays; a library without SetupHook is reported ("fpSetupHook") and one without
// NewSetupHook leaves no new-style hook at all.
void LoadHookLibrary();

// Frees the library (if loaded) and clears the SetupHook pointer.
void FreeHookLibrary();

SETUPHOOKFN SetupHookFunction();        // null when there is none
NEWSETUPHOOKFN NewSetupHookFunction();  // null when there is none
void SetNewSetupHook(NEWSETUPHOOKFN hook);

}  // namespace setup
