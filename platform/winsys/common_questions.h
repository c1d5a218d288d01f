// The standard questions: message boxes, the open/save file questions and the folder browser.
// Each is a dialog of the model (a window with controls that automation can find and press),
// run modally on the calling thread.
//
// Nobody to answer: when the display driver shows nothing to a person (the null driver), no
// automation session is attached and no scripted answer fits, a question never waits: it logs its
// title and text (also to standard error) and takes its default answer (a message box's default
// button, a file question's "none"). Under UnansweredPolicy::Exit (or HALVO_NO_GUESS=1) the
// process ends instead with a message naming the question and exit code 3.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/winsys/win_constants.h"
#include "platform/winsys/win_defs.h"

// MB_* flags in, ID* result out (IDOK, IDCANCEL, IDYES, IDNO, ...); 0 when it could not be shown.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace winsys {

// The message box's window: class WC_DIALOG, caption = title, a static with id kMessageBoxTextId
// holding the text, one push button per answer with the answer's ID* as its id. The text's id is
// one no dialog of ours carries for anything else: 0xFFFF is IDC_STATIC as a template stores it (on
// every label), 0xFFFE the hidden "IDW#" child of the class library's dialogs, and a search for a
// box's text must never find a dialog beneath it.
inline constexpr int kMessageBoxTextId = 0xFFFD;
inline constexpr int kMessageBoxIconId = 20;

enum class UnansweredPolicy { Guess, Exit };
inline constexpr int kUnansweredExitCode = 3;
// The process-wide policy; the default comes from HALVO_NO_GUESS ("1": Exit).
void SetUnansweredPolicy(UnansweredPolicy policy);
UnansweredPolicy GetUnansweredPolicy();

// A filter entry of a file question: "Text files (*.txt)" and "*.txt;*.log".
struct FileFilter {
    std::string description;
    std::string pattern;
};

struct FileQuestion {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    HWND owner = nullptr;
    std::string title;          // empty: "Open" / "Save As"
    std::string initialFolder;  // empty: the current folder
    std::string initialName;
    std::vector<FileFilter> filters;
    int filterIndex = 0;
    std::string defaultExtension;  // without the dot; added to a typed name that has none
    bool multipleSelection = false;
};

// The file question's controls (ids of the model dialog):
inline constexpr int kFileNameEditId = 1152;  // the name field (several names: "a" "b")
inline constexpr int kFileListId = 1120;      // the files of the folder shown (list box)
inline constexpr int kFolderListId = 1121;    // its sub-folders, ".." first (list box)
inline constexpr int kFilterComboId = 1136;   // the filter entries (drop-down list)
inline constexpr int kFolderTextId = 1088;    // the folder shown (static)

// The chosen paths (several only with multipleSelection), or none when the question was cancelled.
std::optional<std::vector<std::string>> AskFile(const FileQuestion& question);

// The folder browser's controls: a name field holding the folder (typed or picked) and a list of
// the sub-folders of the folder shown.
inline constexpr int kFolderPathEditId = 1152;
inline constexpr int kFolderTreeListId = 1121;
// The chosen folder without a trailing separator, or none.
std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                           const std::string& startFolder);

// Whether a question shown now would reach someone (a person through the driver, an attached
// automation session, or a scripted answer that fits the title).
bool SomeoneToAnswer(const std::string& title);
// Whether only a person would answer (a driver shows windows to one, and no automation session or
// scripted answer is there): then the driver's own questions may stand in for the model's dialogs.
bool OnlyAPersonAnswers(const std::string& title);
// The nobody-to-answer path shared by every modal question: logs the question, then either
// returns (Guess) or ends the process (Exit).
void NobodyToAnswer(const std::string& kind, const std::string& title, const std::string& text,
                    const std::string& guessedAnswer);

}  // namespace winsys
