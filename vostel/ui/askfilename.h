// The file-name questions: open one file, save one file, open several. fileTypes holds lines of
// "description|pattern", optionally led by a line ".ext" naming the default extension; "All
// Files" is added when no line offers "*.*". Results belong to the calling thread: a single
// name stays valid until that thread's next question, a list until it is freed.
#pragma once

#include "platform/win_types.h"

// The chosen path, or null (cancelled, or the file types refused).
char* AskFilename(HWND owner, const char* title, const char* startName, const char* fileTypes);
char* AskSaveAsFilename(HWND owner, const char* title, const char* startName, const char* fileTypes);
// A null-terminated list of the chosen paths, or null. Called with neither title nor file types,
// it frees the calling thread's previous list instead and returns null.
char** AskFilenames(HWND owner, const char* title, const char* startName, const char* fileTypes);
// Frees a list from AskFilenames (lists not made there are reported and left alone).
void AskFilenameFreeList(char** list);
