/*
 * Push functions for PUSHDATADIALOGITEM, together with the sound playing they use. Most of them
 * find "the field" by turning the user data into a control id and act on that control's text. The
 * browsers write a chosen name straight into the field and return the value unchanged, so the
 * field's own bound item carries the result. The colour and font functions return the new value,
 * which becomes the push item's working copy. PlaySoundFile searches PATH for a player program and
 * starts it without waiting.
 */
#include "vostel/ui/datadialog_push.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/program.h"
#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/ui/askfilename.h"
#include "vostel/ui/choosers.h"
#include "vostel/ui/helpfile.h"
#include "vostel/ui/window.h"

// PushFnctSetFont stores the record as raw bytes and accepts only this length, so a different
// LOGFONT size would make every stored font rejected.
static_assert(sizeof(LOGFONT) == 60, "the stored logical-font record is 60 bytes");

namespace {

HWND Field(void* userData, HWND dialog) {
    // The user data is no pointer to anything: its integer value is the control id.
    const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(userData));
    return dialog ? GetDlgItem(dialog, id) : nullptr;
}

STRING FieldText(HWND field) {
    return field ? STRING(GetWindowTextString(field).c_str()) : STRING("");
}

void OpenWithShell(const STRING& target) {
    if (target.IsEmpty()) return;
    char here[4096] = {};
    // When the working directory cannot be read, the shell gets no working directory.
    const char* workDir = getcwd(here, sizeof here) ? here : nullptr;
    OSYS::ShellOpen(target.CStr(), workDir);
}

// The first program of the list found along PATH, or empty.
std::string FindPlayer() {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    // Players are tried in this order and each one along the whole PATH before the next: pw-play
    // anywhere on PATH wins over paplay.
    for (const char* player : {"pw-play", "paplay", "aplay"}) {
        std::string folders(path);
        std::size_t start = 0;
        // The "<=" lets the last folder, which has no ":" after it, be read with end at the
        // string's size.
        while (start <= folders.size()) {
            const std::size_t end = std::min(folders.find(':', start), folders.size());
            const std::string candidate = folders.substr(start, end - start) + "/" + player;
            // An empty folder, as between the two colons of "/usr/bin::/bin", gives end == start
            // and is skipped instead of being read as "/player".
            if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
    }
    return {};
}

}  // namespace

namespace halvo::ui {

int PlaySoundFile(const char* path) {
    if (!path || !*path) return 0;
    const char* noShell = std::getenv("HALVO_NO_SHELL");
    if (noShell && std::strcmp(noShell, "1") == 0) {
        LOGIT("PlaySound %s not played (HALVO_NO_SHELL=1)\n", path);
        return 0;
    }
    const std::string player = FindPlayer();
    if (player.empty()) {
        LOGIT("PlaySound %s not played: no sound player installed\n", path);
        return 0;
    }
    platform::ProgramStart start;
    start.path = player;
    start.args = {path};
    start.hidden = true;
    // StartProcess returning 0 counts as started, so the function gives 1 on that and 0 on
    // anything else.
    const int started = platform::StartProcess(start) == 0;
    LOGIT("PlaySound %s with %s%s\n", path, player.c_str(), started ? "" : " failed");
    return started;
}

}  // namespace halvo::ui

STRING PushFnctBrowseForFolder(void* userData, HWND dialog, const STRING& value) {
    HWND field = Field(userData, dialog);
    // Value "Pick a folder|x" gives the title "Pick a folder"; an empty value gives an empty
    // title.
    const STRING title = value.IsEmpty() ? STRING("") : value.Token(0, "|", STRING::TOKEN_NONNULL);
    const STRING chosen = WINDOW::BrowseFolder(dialog, title.CStr(), FieldText(field).CStr());
    if (!chosen.IsEmpty() && field) SetWindowText(field, chosen.CStr());
    return value;
}

STRING PushFnctEditDirectory(void* userData, HWND dialog, const STRING& value) {
    return PushFnctBrowseForFolder(userData, dialog, value);
}

STRING PushFnctEditFilename(void* userData, HWND dialog, const STRING& value) {
    HWND field = Field(userData, dialog);
    const STRING text = value.IsNull() ? STRING("") : value;
    // Value "Open|a.txt\nText|*.txt" gives title "Open", initial name "a.txt" when the field is
    // empty, and file types "Text|*.txt".
    const STRING first = text.Line(0, STRING::TOKEN_NONNULL);
    const STRING title = first.Token(0, "|", STRING::TOKEN_NONNULL);
    STRING name = FieldText(field);
    if (name.IsEmpty()) name = first.Token(1, "|", STRING::TOKEN_NONNULL);
    const int newline = text.Pos("\n");
    // Everything after the first newline is passed on as the file types; without a newline they
    // are empty.
    const STRING types = newline < 0 ? STRING("") : text.Substr(newline + 1);
    const char* chosen = AskFilename(dialog, title.CStr(), name.CStr(), types.CStr());
    if (chosen && field) SetWindowText(field, chosen);
    return value;
}

STRING PushFnctOpenFolder(void* userData, HWND dialog, const STRING& value) {
    OpenWithShell(FieldText(Field(userData, dialog)));
    return value;
}

// The returned empty text becomes the push item's working copy.
STRING PushFnctShellExec(void* userData, HWND dialog, const STRING& /*value*/) {
    OpenWithShell(FieldText(Field(userData, dialog)));
    return STRING("");
}

STRING PushFnctShowUrl(void* /*userData*/, HWND /*dialog*/, const STRING& value) {
    OpenWithShell(value);
    return value;
}

STRING PushFnctShowHelpTopic(void* userData, HWND /*dialog*/, const STRING& /*value*/) {
    HALVOAPP::GetAppHelp().Display(static_cast<int>(reinterpret_cast<std::intptr_t>(userData)));
    return STRING("");
}

STRING PushFnctTrySound(void* userData, HWND dialog, const STRING& /*value*/) {
    const STRING file = FieldText(Field(userData, dialog));
    if (!file.IsEmpty()) halvo::ui::PlaySoundFile(file.CStr());
    return STRING("");
}

STRING PushFnctSetColor(void* /*userData*/, HWND dialog, const STRING& value) {
    // The value is read as a number, so an empty or non-numeric value starts the chooser from
    // ValueAsNumber's result.
    const COLORREF initial = static_cast<COLORREF>(halvo::ui::ValueAsNumber(value));
    COLORREF chosen = 0;
    if (!halvo::ui::ChooseColour(dialog, initial, &chosen)) return value;
    return STRING(static_cast<unsigned long>(chosen));
}

STRING PushFnctSetFont(void* /*userData*/, HWND dialog, const STRING& value) {
    LOGFONT font;
    // A default font is filled in first and stays in use when the value is empty or has the wrong
    // length.
    std::strcpy(font.lfFaceName, "MS Shell Dlg");
    font.lfHeight = -11;
    font.lfWeight = 400;
    const int length = value.Length();
    if (halvo::ui::Require(length == static_cast<int>(sizeof(LOGFONT)) || length == 0,
                           "font.Length()==sizeof(LOGFONT) || font.Length()==0", "datadialogs2", __LINE__,
                           STRING(length).CStr()) &&
        length == static_cast<int>(sizeof(LOGFONT))) {
        std::memcpy(&font, value.Buffer, sizeof font);
        // The face name is cut to its buffer's last byte so a stored record without a terminating
        // zero cannot overrun it.
        font.lfFaceName[sizeof font.lfFaceName - 1] = 0;
    }
    if (!halvo::ui::ChooseFontRecord(dialog, &font)) return value;
    // Returned as 60 raw bytes, the same form this function accepts on its next run.
    return STRING(BINARY(reinterpret_cast<const char*>(&font), static_cast<int>(sizeof font)));
}
