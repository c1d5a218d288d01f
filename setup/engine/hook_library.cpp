/*
 * Keeps the process-wide hook pointers in one function-local static Hooks record. LoadHookLibrary
 * fills it from the "SETUPHOOK" library, FreeHookLibrary clears it, and the accessors read or
 * replace it. The new-style pointer starts as NewSetupHookDummy, and SetNewSetupHook may later put
 * a product hook in its place.
 */
#include "setup/engine/hook_library.h"

#include <cstdint>

#include "platform/module.h"
#include "setup/engine/setup_state.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace setup {

namespace {

struct Hooks {
    HINSTANCE library = nullptr;
    SETUPHOOKFN setupHook = nullptr;
    NEWSETUPHOOKFN newSetupHook = NewSetupHookDummy;
    // Copy of what the library itself exported. FreeHookLibrary uses it to drop the new-style
    // pointer only while that pointer still leads into the freed library.
    NEWSETUPHOOKFN libraryNewSetupHook = nullptr;
};

Hooks& State() {
    static Hooks hooks;
    return hooks;
}

}  // namespace

int NewSetupHookDummy(int code, int value, const char*, const char*, int, void* data) {
    LOGIT("SETUP::NewSetupHookDummy %d %d %08x\n", code, value,
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data)));
    return 1;
}

void LoadHookLibrary() {
    Hooks& hooks = State();
    hooks.library = platform::LoadModuleFrom(Startup().programFolder, "SETUPHOOK");
    if (!hooks.library) {
        LOGIT("SETUP::LoadHookLibrary no hook library: %s\n", platform::ModuleError().c_str());
        return;
    }
    LOGIT("SETUP::LoadHookLibrary loaded %s\n", platform::ModulePath(hooks.library).c_str());
    hooks.setupHook = reinterpret_cast<SETUPHOOKFN>(platform::FindSymbol(hooks.library, "SetupHook"));
    AssertMsg(hooks.setupHook != nullptr, "fpSetupHook", "main", 74, nullptr, 0);
    // Overwrites the dummy even when the symbol is missing, so a library without NewSetupHook
    // leaves NewSetupHookFunction returning null.
    hooks.newSetupHook =
        reinterpret_cast<NEWSETUPHOOKFN>(platform::FindSymbol(hooks.library, "NewSetupHook"));
    hooks.libraryNewSetupHook = hooks.newSetupHook;
    LOGIT("SETUP::LoadHookLibrary SetupHook %s, NewSetupHook %s\n", hooks.setupHook ? "found" : "missing",
          hooks.newSetupHook ? "found" : "missing");
}

void FreeHookLibrary() {
    Hooks& hooks = State();
    if (hooks.library) {
        LOGIT("SETUP::FreeHookLibrary %s\n", platform::ModulePath(hooks.library).c_str());
        platform::FreeModule(hooks.library);
        hooks.library = nullptr;
        // The library's own new-style hook must not outlive it.
        if (hooks.newSetupHook && hooks.newSetupHook == hooks.libraryNewSetupHook)
            hooks.newSetupHook = nullptr;
        hooks.libraryNewSetupHook = nullptr;
    }
    hooks.setupHook = nullptr;
}

SETUPHOOKFN SetupHookFunction() {
    return State().setupHook;
}

NEWSETUPHOOKFN NewSetupHookFunction() {
    return State().newSetupHook;
}

void SetNewSetupHook(NEWSETUPHOOKFN hook) {
    State().newSetupHook = hook;
}

}  // namespace setup
