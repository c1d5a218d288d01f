// The folder browser as a dialog of the model: the folder chosen so far in a name field, its
// sub-folders in a list (".." first). Double-clicking a folder goes there; OK answers with the
// folder in the field when it exists, without a trailing separator.

#include "platform/winsys/common_questions.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/folder_listing.h"

namespace winsys {
namespace {

// Shared by BrowseForFolder and BrowserProc: start is the folder asked for, folder is the
// normalised one the list shows, and answer stays empty unless OK accepted an existing folder.
struct Browsing {
    std::string start;
    std::string folder;
    std::string answer;
};

// Makes folder the current one: the field gets its normalised path and the list is emptied before
// the sub-folders go in, so no entry of the previous folder remains.
void Show(Browsing& browsing, HWND dialog, const std::string& folder) {
    browsing.folder = NormalFolder(folder);
    SetDlgItemText(dialog, kFolderPathEditId, browsing.folder.c_str());
    SendDlgItemMessage(dialog, kFolderTreeListId, LB_RESETCONTENT, 0, 0);
    for (const std::string& name : SubFolders(browsing.folder))
        SendDlgItemMessage(dialog, kFolderTreeListId, LB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(name.c_str()));
}

std::string Chosen(HWND list) {
    LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
    // A negative LB_GETCURSEL means nothing is selected; otherwise the string is sized from
    // LB_GETTEXTLEN before the text is copied into it.
    if (index < 0) return "";
    std::string name(
        static_cast<std::size_t>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0)), '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name.data()));
    return name;
}

INT_PTR BrowserProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The Browsing pointer arrives as lParam only with WM_INITDIALOG and is kept in DWLP_USER for
    // later messages; while none is stored, every message is reported unhandled.
    auto* browsing =
        reinterpret_cast<Browsing*>(msg == WM_INITDIALOG ? lParam : GetWindowLongPtr(dialog, DWLP_USER));
    if (!browsing) return FALSE;
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtr(dialog, DWLP_USER, lParam);
            // A start that is not an existing folder falls back to ".", which NormalFolder makes
            // the absolute current folder.
            Show(*browsing, dialog, IsFolderPath(browsing->start) ? browsing->start : ".");
            return TRUE;
        case WM_COMMAND: {
            int id = LOWORD(wParam), code = HIWORD(wParam);
            HWND list = GetDlgItem(dialog, kFolderTreeListId);
            // A single click only previews the full path in the field; the list and
            // browsing->folder stay unchanged until a double click.
            if (id == kFolderTreeListId && code == LBN_SELCHANGE) {
                std::string name = Chosen(list);
                if (!name.empty())
                    SetDlgItemText(dialog, kFolderPathEditId, JoinPath(browsing->folder, name).c_str());
            } else if (id == kFolderTreeListId && code == LBN_DBLCLK) {
                std::string name = Chosen(list);
                if (!name.empty()) Show(*browsing, dialog, JoinPath(browsing->folder, name));
            } else if (id == IDOK && code == BN_CLICKED) {
                std::string typed = GetWindowTextString(GetDlgItem(dialog, kFolderPathEditId));
                // Relative text resolves against the listed folder and absolute text replaces it;
                // an empty field gives the listed folder itself.
                std::string path = JoinPath(browsing->folder, typed);
                if (!IsFolderPath(path)) {
                    MessageBeep(MB_ICONEXCLAMATION);
                    // Without EndDialog the dialog stays open for another try.
                    return TRUE;
                }
                browsing->answer = path;
                EndDialog(dialog, IDOK);
            } else if (id == IDCANCEL && code == BN_CLICKED) {
                EndDialog(dialog, IDCANCEL);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                           const std::string& startFolder) {
    std::string caption = "Browse For Folder";
    // With nobody to answer, the dialog is never built and the caller gets nullopt, the same
    // result as a cancel.
    if (!SomeoneToAnswer(caption)) {
        NobodyToAnswer("folder browser", caption, title, "Cancel");
        return std::nullopt;
    }
    platform::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.hasCaption = true;
    t.caption = caption;
    t.hasFont = true;
    t.fontName = "MS Shell Dlg";
    t.pointSize = 8;
    // Sizes are dialog units: title on top, path field at y 28, list from y 44 to 170, and both
    // buttons on one row at y 178.
    t.cx = 220, t.cy = 200;
    t.controls.push_back(TemplateControl(WC_STATIC, title, -1, SS_LEFT | SS_NOPREFIX, 7, 7, 206, 18));
    t.controls.push_back(TemplateControl(WC_EDIT, "", kFolderPathEditId,
                                         ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 7, 28, 206, 12));
    t.controls.push_back(TemplateControl(WC_LISTBOX, "", kFolderTreeListId,
                                         LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 44, 206, 126));
    t.controls.push_back(
        TemplateControl(WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 109, 178, 50, 14));
    t.controls.push_back(
        TemplateControl(WC_BUTTON, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 163, 178, 50, 14));
    Browsing browsing;
    browsing.start = startFolder;
    INT_PTR result =
        DialogBoxIndirectParam(nullptr, &t, owner, BrowserProc, reinterpret_cast<LPARAM>(&browsing));
    // Any result but IDOK, or IDOK with no stored answer, gives nullopt.
    if (result != IDOK || browsing.answer.empty()) return std::nullopt;
    return browsing.answer;
}

}  // namespace winsys
