/*
 * Loads the language resource module that later string and dialog lookups read, and unloads it at
 * the end. LoadLanguageLibrary picks a module name from the current language, tries it in the work
 * folder, and falls back to the English name before giving up with a system box. On success it
 * records the module in the shared startup state and makes it the application's resource handle,
 * so SetupString reads from it. FreeLanguageLibrary undoes both only when the ownership flag is
 * set.
 */
#include "setup/engine/language_library.h"

#include "platform/module.h"
#include "platform/paths.h"
#include "setup/engine/message_boxes.h"
#include "setup/engine/setup_state.h"
#include "vostel/os/assert.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"

namespace setup {

namespace {

constexpr int kGerman = 7;
constexpr int kEnglish = 9;
constexpr int kFrench = 12;
constexpr int kHungarian = 14;

// Looks only in Startup().workDir; the log names the full path of a loaded module, or the loader's
// error text.
HINSTANCE LoadFromProgramFolder(const std::string& name) {
    HINSTANCE library = platform::LoadModuleFrom(Startup().workDir, name.c_str());
    if (library) {
        LOGIT("SETUP::LoadLanguageLibrary loaded %s\n", platform::ModulePath(library).c_str());
    } else {
        LOGIT("SETUP::LoadLanguageLibrary cannot load %s: %s\n", name.c_str(),
              platform::ModuleError().c_str());
    }
    return library;
}

}  // namespace

std::string LanguageLibraryName(int language) {
    switch (language) {
        case kGerman:
            return "setupgerman";
        case kFrench:
            return "setupfrench";
        case kHungarian:
            return "setuphungarian";
        default:
            return "setupenglish";
    }
}

bool LoadLanguageLibrary() {
    StartupState& state = Startup();
    // The suffix is appended on each call, so a second call would add it twice.
    state.applicationTitle += " (Setup 1.00)";
    halvo::SetAppName(state.applicationTitle);

    const int language = HALVOAPP::GetLanguage();
    HINSTANCE library = LoadFromProgramFolder(LanguageLibraryName(language));
    // Compares names, not numbers: 9 or any unknown language already maps to setupenglish and is
    // not tried twice.
    if (!library && LanguageLibraryName(language) != LanguageLibraryName(kEnglish)) {
        HALVOAPP::SetLanguage(kEnglish);
        library = LoadFromProgramFolder(LanguageLibraryName(kEnglish));
    }
    if (!library) {
        const std::string file = state.workDir + platform::kPathSeparatorText +
                                 LanguageLibraryName(kEnglish) + platform::kModuleSuffix;
        STRING text;
        text.Format("DLL not found:\r%s", file.c_str());
        SystemErrorBox("Halvo Application", text.CStr());
        return false;
    }
    LOGIT("SETUP::LoadLanguageLibrary language=%d\n", HALVOAPP::GetLanguage());
    state.resourceLibrary = library;
    state.ownsResourceLibrary = true;
    HALVOAPP::SetHinstanceAppRes(HALVOAPP::GetHandleInstanceApp(), library);
    return true;
}

void FreeLanguageLibrary() {
    StartupState& state = Startup();
    if (!state.ownsResourceLibrary) return;
    // The resource handle is pointed back at the program before the module is freed, so a later
    // SetupString reads the program's own resources rather than a freed module.
    HALVOAPP::SetHinstanceAppRes(HALVOAPP::GetHandleInstanceApp(), HALVOAPP::GetHandleInstanceApp());
    platform::FreeModule(state.resourceLibrary);
    state.resourceLibrary = nullptr;
    state.ownsResourceLibrary = false;
}

STRING SetupString(unsigned id) {
    return OSYS::GetStringFromResource(id, HINSTANCE_APPRES);
}

}  // namespace setup
