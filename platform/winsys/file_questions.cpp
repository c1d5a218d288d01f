// The open and save questions as a dialog of the model: the folder shown, its sub-folders and its
// files that fit the chosen filter, a name field and the filter list. Double-clicking a folder (or
// typing one and pressing OK) goes there; picking files fills the name field; OK answers with
// full paths (several with multiple selection, typed as "a" "b"), Cancel with none.

#include "platform/winsys/common_questions.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/folder_listing.h"

namespace winsys {
namespace {

// Shared by AskFile and QuestionProc through DWLP_USER. question points at the caller's
// FileQuestion, folder is the normalized folder on show, and answer is filled only when Accept
// succeeds.
struct Asking {
    const FileQuestion* question = nullptr;
    std::string folder;
    std::vector<std::string> answer;
};

// Returns the chosen filter's pattern. With no selection, or an index past the filter list,
// everything matches ("*").
std::string Patterns(const Asking& asking, HWND dialog) {
    const auto& filters = asking.question->filters;
    LRESULT index = SendDlgItemMessage(dialog, kFilterComboId, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= filters.size()) return "*";
    return filters[static_cast<std::size_t>(index)].pattern;
}

// Normalizes the folder, shows it in the label and refills both lists. The files are filtered by
// the combo's current selection, so the combo must be filled before the first call.
void Show(Asking& asking, HWND dialog, const std::string& folder) {
    asking.folder = NormalFolder(folder);
    SetDlgItemText(dialog, kFolderTextId, asking.folder.c_str());
    SendDlgItemMessage(dialog, kFolderListId, LB_RESETCONTENT, 0, 0);
    for (const std::string& name : SubFolders(asking.folder))
        SendDlgItemMessage(dialog, kFolderListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendDlgItemMessage(dialog, kFileListId, LB_RESETCONTENT, 0, 0);
    for (const std::string& name : FilesMatching(asking.folder, Patterns(asking, dialog)))
        SendDlgItemMessage(dialog, kFileListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

// "a" "b" or a single name.
std::vector<std::string> TypedNames(const std::string& text) {
    // Without quotes, the whole text trimmed of spaces is one name ("  a.txt " gives "a.txt"; only
    // spaces give none). With quotes, each closed pair gives the text between: x "a" "" "b gives
    // just "a", because text outside quotes, empty pairs and an unclosed quote are dropped.
    std::vector<std::string> names;
    if (text.find('"') == std::string::npos) {
        std::size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
        if (first != std::string::npos) names.push_back(text.substr(first, last - first + 1));
        return names;
    }
    std::size_t at = 0;
    while ((at = text.find('"', at)) != std::string::npos) {
        std::size_t end = text.find('"', at + 1);
        if (end == std::string::npos) break;
        if (end > at + 1) names.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return names;
}

// With multiple selection every selected index is read; otherwise only the current selection. Two
// or more names are written quoted and space-separated, the form TypedNames reads back. One name
// is written bare, and none clears the field.
void FillNameFromList(HWND dialog, bool multiple) {
    HWND list = GetDlgItem(dialog, kFileListId);
    std::vector<int> chosen;
    if (multiple) {
        LRESULT count = SendMessage(list, LB_GETSELCOUNT, 0, 0);
        chosen.resize(static_cast<std::size_t>(std::max<LRESULT>(count, 0)));
        if (!chosen.empty())
            SendMessage(list, LB_GETSELITEMS, chosen.size(), reinterpret_cast<LPARAM>(chosen.data()));
    } else {
        LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
        if (index >= 0) chosen.push_back(static_cast<int>(index));
    }
    std::string text;
    for (int index : chosen) {
        std::string name(
            static_cast<std::size_t>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0)), '\0');
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name.data()));
        text += chosen.size() > 1 ? (text.empty() ? "" : " ") + ("\"" + name + "\"") : name;
    }
    SetDlgItemText(dialog, kFileNameEditId, text.c_str());
}

// Returning false keeps the dialog open. A single name that is a folder under the current one
// navigates there and clears the field instead of answering. Several names without
// multipleSelection are refused.
bool Accept(Asking& asking, HWND dialog) {
    const FileQuestion& q = *asking.question;
    std::vector<std::string> names = TypedNames(GetWindowTextString(GetDlgItem(dialog, kFileNameEditId)));
    if (names.empty()) return false;
    if (names.size() == 1 && IsFolderPath(JoinPath(asking.folder, names[0]))) {
        Show(asking, dialog, JoinPath(asking.folder, names[0]));
        SetDlgItemText(dialog, kFileNameEditId, "");
        return false;
    }
    if (names.size() > 1 && !q.multipleSelection) return false;
    std::vector<std::string> paths;
    for (std::string name : names) {
        // A saved name with no dot gets the default extension: "report" with "txt" becomes
        // "report.txt".
        if (q.kind == FileQuestion::Kind::Save && !q.defaultExtension.empty() &&
            name.find('.') == std::string::npos)
            name += "." + q.defaultExtension;
        std::string path = JoinPath(asking.folder, name);
        // Opening needs every path to be an existing file; a single miss beeps and answers
        // nothing.
        if (q.kind == FileQuestion::Kind::Open && !IsFilePath(path)) {
            MessageBeep(MB_ICONEXCLAMATION);
            return false;
        }
        paths.push_back(path);
    }
    asking.answer = paths;
    return true;
}

INT_PTR QuestionProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The Asking pointer arrives in lParam of WM_INITDIALOG and is then kept at DWLP_USER.
    // Messages before that find none and return FALSE, leaving them to DefDlgProc.
    auto* asking =
        reinterpret_cast<Asking*>(msg == WM_INITDIALOG ? lParam : GetWindowLongPtr(dialog, DWLP_USER));
    if (!asking) return FALSE;
    switch (msg) {
        case WM_INITDIALOG: {
            SetWindowLongPtr(dialog, DWLP_USER, lParam);
            const FileQuestion& q = *asking->question;
            for (const FileFilter& filter : q.filters) {
                std::string entry = filter.description;
                SendDlgItemMessage(dialog, kFilterComboId, CB_ADDSTRING, 0,
                                   reinterpret_cast<LPARAM>(entry.c_str()));
            }
            // The starting filter is clamped into range: with three filters, 5 becomes 2 and -1
            // becomes 0. With no filters, -1 clears the selection, and Patterns falls back to "*".
            SendDlgItemMessage(dialog, kFilterComboId, CB_SETCURSEL,
                               q.filters.empty()
                                   ? static_cast<WPARAM>(-1)
                                   : static_cast<WPARAM>(std::clamp<int>(
                                         q.filterIndex, 0, static_cast<int>(q.filters.size()) - 1)),
                               0);
            // An empty starting folder means the current directory ".".
            Show(*asking, dialog, q.initialFolder.empty() ? "." : q.initialFolder);
            SetDlgItemText(dialog, kFileNameEditId, q.initialName.c_str());
            // TRUE asks the dialog manager to focus the first tab stop, which in this layout is
            // the folder list.
            return TRUE;
        }
        case WM_COMMAND: {
            int id = LOWORD(wParam), code = HIWORD(wParam);
            if (id == IDOK && code == BN_CLICKED) {
                // Accept may instead have moved into a folder or refused the names; the dialog
                // then stays open.
                if (Accept(*asking, dialog)) EndDialog(dialog, IDOK);
            } else if (id == IDCANCEL && code == BN_CLICKED) {
                EndDialog(dialog, IDCANCEL);
            } else if (id == kFolderListId && code == LBN_DBLCLK) {
                LRESULT index = SendDlgItemMessage(dialog, kFolderListId, LB_GETCURSEL, 0, 0);
                if (index >= 0) {
                    HWND list = GetDlgItem(dialog, kFolderListId);
                    std::string name(static_cast<std::size_t>(
                                         SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0)),
                                     '\0');
                    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index),
                                reinterpret_cast<LPARAM>(name.data()));
                    // Double-clicking a sub-folder name goes into it.
                    Show(*asking, dialog, JoinPath(asking->folder, name));
                }
            } else if (id == kFileListId && code == LBN_SELCHANGE) {
                // A selection change only mirrors the chosen files in the name field; a
                // double-click also tries to accept.
                FillNameFromList(dialog, asking->question->multipleSelection);
            } else if (id == kFileListId && code == LBN_DBLCLK) {
                FillNameFromList(dialog, asking->question->multipleSelection);
                if (Accept(*asking, dialog)) EndDialog(dialog, IDOK);
            } else if (id == kFilterComboId && code == CBN_SELCHANGE) {
                // A new filter re-lists the same folder with the new patterns.
                Show(*asking, dialog, asking->folder);
            }
            // Every WM_COMMAND counts as handled, so DefDlgProc answers with the DWLP_MSGRESULT
            // value.
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

std::optional<std::vector<std::string>> AskFile(const FileQuestion& question) {
    bool save = question.kind == FileQuestion::Kind::Save;
    std::string title = question.title.empty() ? (save ? "Save As" : "Open") : question.title;
    // With nobody to answer, the question is reported with Cancel as its outcome, and no answer is
    // returned.
    if (!SomeoneToAnswer(title)) {
        std::string about =
            JoinPath(question.initialFolder.empty() ? "." : question.initialFolder, question.initialName);
        NobodyToAnswer(save ? "save question" : "open question", title, about, "Cancel");
        return std::nullopt;
    }
    platform::DialogTemplate t;
    // The dialog is centred and sized in dialog units: 280 x 190 becomes 420 x 308 pixels with the
    // null driver's 8-point font.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.hasCaption = true;
    t.caption = title;
    t.hasFont = true;
    t.fontName = "MS Shell Dlg";
    t.pointSize = 8;
    t.cx = 280, t.cy = 190;
    t.controls.push_back(TemplateControl(WC_STATIC, "Look &in:", -1, SS_LEFT, 7, 7, 40, 9));
    t.controls.push_back(TemplateControl(WC_STATIC, "", kFolderTextId, SS_LEFT | SS_NOPREFIX, 50, 7, 223, 9));
    t.controls.push_back(TemplateControl(WC_LISTBOX, "", kFolderListId,
                                         LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 7, 20,
                                         100, 110));
    DWORD fileStyle = LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
                      (question.multipleSelection ? LBS_EXTENDEDSEL : 0);
    t.controls.push_back(TemplateControl(WC_LISTBOX, "", kFileListId, fileStyle, 112, 20, 161, 110));
    t.controls.push_back(TemplateControl(WC_STATIC, "File &name:", -1, SS_LEFT | WS_GROUP, 7, 138, 50, 9));
    t.controls.push_back(TemplateControl(WC_EDIT, "", kFileNameEditId,
                                         ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 136, 155, 12));
    t.controls.push_back(TemplateControl(WC_STATIC, "Files of &type:", -1, SS_LEFT, 7, 156, 50, 9));
    t.controls.push_back(TemplateControl(WC_COMBOBOX, "", kFilterComboId,
                                         CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 154, 155, 80));
    // OK is the template's BS_DEFPUSHBUTTON, so DM_GETDEFID finds IDOK while no other default is
    // set.
    t.controls.push_back(TemplateControl(WC_BUTTON, save ? "&Save" : "&Open", IDOK,
                                         BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 223, 135, 50, 14));
    t.controls.push_back(
        TemplateControl(WC_BUTTON, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 223, 153, 50, 14));
    Asking asking;
    asking.question = &question;
    // asking lives in this frame while the dialog runs, and QuestionProc reaches it through
    // lParam.
    INT_PTR result =
        DialogBoxIndirectParam(nullptr, &t, question.owner, QuestionProc, reinterpret_cast<LPARAM>(&asking));
    // Only IDOK with a filled answer counts; Cancel, or a close turned into Cancel, gives no
    // answer.
    if (result != IDOK || asking.answer.empty()) return std::nullopt;
    return asking.answer;
}

}  // namespace winsys
