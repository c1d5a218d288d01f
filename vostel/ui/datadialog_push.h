// The push functions for PUSHDATADIALOGITEM. "The field" is the dialog's control whose id is the
// user data (cast to a pointer), e.g. the edit field beside a "Browse..." button.
#pragma once

#include "vostel/ui/datadialog_items.h"

// Folder browser titled with the value's first "|" field, starting at the field's text; a chosen
// folder replaces the field's text. Returns the value.
STRING PushFnctBrowseForFolder(void* userData, HWND dialog, const STRING& value);
STRING PushFnctEditDirectory(void* userData, HWND dialog, const STRING& value);
// The value's first line is "title|initial name", the further lines the file types; a chosen file
// replaces the field's text. Returns the value.
STRING PushFnctEditFilename(void* userData, HWND dialog, const STRING& value);
// Opens the field's text with the shell. Returns the value.
STRING PushFnctOpenFolder(void* userData, HWND dialog, const STRING& value);
// The same when the field is not empty. Returns empty text.
STRING PushFnctShellExec(void* userData, HWND dialog, const STRING& value);
// Opens the value itself (an address) with the shell. Returns the value.
STRING PushFnctShowUrl(void* userData, HWND dialog, const STRING& value);
// Shows the application's help topic numbered by the user data. Returns empty text.
STRING PushFnctShowHelpTopic(void* userData, HWND dialog, const STRING& value);
// Plays the sound file named by the field, without waiting. Returns empty text.
STRING PushFnctTrySound(void* userData, HWND dialog, const STRING& value);
// Colour chooser on the value read as a number; the chosen colour as unsigned decimal text, or the
// value when cancelled.
STRING PushFnctSetColor(void* userData, HWND dialog, const STRING& value);
// Font chooser on the value's 60-byte logical-font record (empty: a default font); the chosen
// record as 60 bytes, or the value when cancelled.
STRING PushFnctSetFont(void* userData, HWND dialog, const STRING& value);

namespace halvo::ui {
// How a sound is played: the player program found along PATH (pw-play, paplay or aplay from their
// Debian packages), started without waiting. HALVO_NO_SHELL=1 or no player: only logged. Returns 1
// when a player was started.
int PlaySoundFile(const char* path);
}  // namespace halvo::ui
