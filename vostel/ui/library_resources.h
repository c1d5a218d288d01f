// The class library's own resources: the dialogs and texts of the standard message boxes in
// English and German. An application's resource module that brings its own copies wins, so a
// language library can restyle or translate them.
#pragma once

#include "platform/win_types.h"
#include "vostel/core/string.h"

namespace halvo::ui {

// The library's resources in a language: German for 7, English for every other.
HINSTANCE LibraryResources(int language);
// The same in the application's language.
HINSTANCE LibraryResources();

// The module to create dialog template id from: the application's resource module when it holds
// the template, else the library's own.
HINSTANCE DialogModule(unsigned templateId);

// String resource id of the application's resource module, else the library's own; null when
// neither has it.
STRING ResourceText(unsigned id);

}  // namespace halvo::ui
