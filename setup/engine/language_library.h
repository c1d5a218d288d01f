// The language library of setup: every text and dialog template it shows comes from
// "setup<language>" beside the program. A missing German, French or Hungarian library falls back
// to English; without the English one setup cannot talk to the user at all.
#pragma once

#include <string>

#include "vostel/core/string.h"

namespace setup {

// "setupgerman" for 7, "setupfrench" for 12, "setuphungarian" for 14, "setupenglish" otherwise.
std::string LanguageLibraryName(int language);

// Appends " (Setup 1.00)" to the application title, then loads the library of the current
// language from the program's folder only (never along the loader's path). A failed
// non-English library sets the language to 9 and loads the English one. When that fails too,
// shows "DLL not found:\r<file>" in the system's box and returns false: the caller ends with
// kExitNoLanguageLibrary.
bool LoadLanguageLibrary();

// Frees the library if LoadLanguageLibrary loaded it.
void FreeLanguageLibrary();

// String resource id of the language library.
STRING SetupString(unsigned id);

}  // namespace setup
