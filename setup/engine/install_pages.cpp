/*
 * Implements the seven installation wizard pages as functions that SETUPDIALOGBOX calls through
 * the table BuildInstallSteps fills. Each page works on the InstallState set by SetPagesState. It
 * binds its controls to the STRING fields in s.pages, runs wizard.PageLoop and returns its result,
 * or kResultSkip to pass over the page. The welcome page settles the install mode, and the
 * licence, folder and shortcut pages then use it to skip, lock or preset their controls. The copy
 * page runs the copy on a worker thread while the frame keeps serving messages. Licence printing
 * goes through a replaceable function pointer.
 */
#include "setup/engine/install_pages.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/winsys/winsys.h"
#include "setup/engine/copy_step.h"
#include "setup/engine/description.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/engine/registration.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/printer.h"
#include "vostel/ui/datadialog_items.h"
#include "vostel/ui/datadialog_push.h"

namespace setup {

namespace {

// Null outside a run. State() dereferences it, so pages must only run between SetPagesState(&s)
// and SetPagesState(nullptr).
InstallState* pagesState = nullptr;

InstallState& State() {
    return *pagesState;
}

constexpr const char* kEnglishLicence =
    "Licence agreement for $PROGRAM\n\n"
    "You may install and use this program on the computers you own. You may not sell it or pass\n"
    "it on without the maker's written consent. The program is provided as it is, without any\n"
    "warranty; the maker is not liable for damage arising from its use beyond what the law demands.\n";
constexpr const char* kGermanLicence =
    "Lizenzvereinbarung für $PROGRAM\n\n"
    "Sie dürfen dieses Programm auf Ihren eigenen Rechnern installieren und nutzen. Weitergabe oder\n"
    "Verkauf ohne schriftliche Zustimmung des Herstellers sind nicht erlaubt. Das Programm wird ohne\n"
    "Gewähr überlassen; der Hersteller haftet nur im gesetzlich vorgeschriebenen Umfang.\n";

// The folder field takes a whole path: folders under a home folder are often longer than the 64
// characters such fields once held, and a folder cut short would install somewhere else.
constexpr int kFolderFieldLimit = 4095;

bool PrintLicence(HWND owner, const std::string& text) {
    PRINTER printer;
    if (!printer.PrinterDialog(owner, nullptr, nullptr, 1, 1, 0, 0)) return false;
    printer.SetFont("Courier New", 12, 0, 0);
    printer.SetMargins(25, 25, 15, 20);
    printer.StartDoc("ORDER", 0);
    printer.Print(text.c_str(), static_cast<int>(text.size()));
    const bool printed = printer.EndDoc() != 0;
    LOGIT("SETUP::Licence printed: %s\n", printed ? "yes" : "no");
    return printed;
}
// Held atomically. SetLicencePrinter turns null back into PrintLicence, so the print button always
// has a function to call.
std::atomic<LICENCEPRINTER> licencePrinter{PrintLicence};

HWND Item(HWND page, int id) {
    return GetDlgItem(page, id);
}

std::string ItemText(HWND page, int id) {
    return GetWindowTextString(Item(page, id));
}

// CR is turned into LF first, so "Hello\r\nWorld" and "Hello\rWorld" both yield "Hello".
std::string FirstLine(std::string text) {
    for (char& c : text)
        if (c == '\r') c = '\n';
    const std::size_t lf = text.find('\n');
    if (lf != std::string::npos) text.resize(lf);
    return text;
}

// Packs a control id into the void* a push item carries; the folder page hands IDC_EDIT to the
// folder browser this way.
void* ControlId(int id) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

// ---- Welcome
int WelcomePage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    InstallState& s = State();
    wizard.SetTitle(std::string(SetupString(IDS_WELCOME_TITLE).CStr()) + s.title.CStr());
    // IdIcon 0 means no header icon; any other number is loaded as an icon resource.
    if (const int icon = s.Number("IdIcon", "0")) {
        HANDLE image = LoadImage(nullptr, MAKEINTRESOURCE(static_cast<unsigned>(icon)), IMAGE_ICON, 0, 0, 0);
        if (image)
            SendMessage(GetDlgItem(wizard.Frame(), IDC_HEADER_ICON), STM_SETIMAGE, IMAGE_ICON,
                        reinterpret_cast<LPARAM>(image));
    }
    wizard.SetSubtitle(FirstLine(s.Text("WelcomeMsg")));
    const std::string recordedPath = ReadUninstallValue(s.IniKey(), "UninstallPath");
    const std::string recordedVersion = ReadUninstallValue(s.IniKey(), "DisplayVersion");
    // With no recorded installation the mode is new, and only the first radio is enabled. A
    // recorded version older than AppVersion gives update (recorded "4.9" against "4.10" gives
    // -1). An equal version gives same. A newer recorded version leaves installMode unchanged and
    // enables both other radios.
    bool sameOffered = true, updateOffered = true;
    if (recordedPath.empty()) {
        s.installMode = kModeNew;
        sameOffered = updateOffered = false;
    } else {
        const int order = CompareVersions(recordedVersion, s.Text("AppVersion"));
        if (order < 0) {
            s.installMode = kModeUpdate;
            sameOffered = false;
        } else if (order == 0) {
            s.installMode = kModeSame;
            updateOffered = false;
        }
    }
    // The radios bind to this text, and after the loop it is read back into installMode, so the
    // user's pick overrides the mode derived above.
    s.pages.installMode = STRING(s.installMode);
    // Radio ids follow InstallMode: IDC_RADIO1 plus 0, 1 or 2 for new, same or update.
    for (int mode = kModeNew; mode <= kModeUpdate; ++mode)
        page.AddItem(new RADIODATADIALOGITEM(IDC_RADIO1 + mode, s.pages.installMode, mode));
    EnableWindow(Item(page.hWnd, IDC_RADIO2), sameOffered);
    EnableWindow(Item(page.hWnd, IDC_RADIO3), updateOffered);
    const STRING warning = WelcomeWarning(s.description["WelcomeWarning"], TodayText());
    // A message box appears only when WelcomeWarning yields a non-empty text for today's date.
    if (warning.NotNull() && warning.Length() > 0)
        InfoMsgBox((std::string(SetupString(IDS_TITLE).CStr()) + " " + s.Text("AppName")).c_str(),
                   warning.CStr());
    EnableWindow(GetDlgItem(wizard.Frame(), IDC_NEXT), TRUE);
    const int result = wizard.PageLoop(page);
    s.installMode = halvo::ui::ValueAsNumber(s.pages.installMode);
    return result;
}

// ---- Licence
STRING PrintLicenceText(void* frame, HWND, const STRING& text) {
    licencePrinter.load()(static_cast<HWND>(frame), text.IsNull() ? "" : text.CStr());
    return text;
}

int LicencePage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    InstallState& s = State();
    // A same-version reinstall skips the licence.
    if (s.installMode == kModeSame) return kResultSkip;
    // The leading number of this resource string is the language code that picks the licence file.
    const int code = LeadingNumber(SetupString(IDS_LICENSE_LANGUAGE).CStr());
    s.pages.licenceText = LicenceText(code, s.Text("AppName") + " " + s.Text("AppVersion")).c_str();
    // The text is shown, not edited: the field starts at its first character.
    HWND text = Item(page.hWnd, IDC_EDIT);
    SetWindowText(text, s.pages.licenceText.CStr());
    SendMessage(text, EM_SETSEL, 0, 0);
    page.AddItem(new CHECKDATADIALOGITEM(IDC_CHECK, s.pages.licenceAccepted));
    // PrintLicenceText passes the bound text and the frame to the current licence printer and
    // returns the text unchanged.
    page.AddItem(new PUSHDATADIALOGITEM(IDC_BUTTON, s.pages.licenceText, PrintLicenceText, wizard.Frame()));
    // Next only once the licence is accepted.
    page.AutoDisable(wizard.Frame(), IDC_NEXT, page.hWnd, IDC_CHECK, DATADIALOG::IfNotSet);
    SendMessage(GetDlgItem(wizard.Frame(), IDC_NEXT), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    return wizard.PageLoop(page);
}

// ---- Target folder
int FolderPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    InstallState& s = State();
    // In same and update modes the field is reset to the recorded targetFolder, and both edit and
    // browse are disabled.
    const bool locked = s.installMode == kModeSame || s.installMode == kModeUpdate;
    // A folder typed earlier in this run is shown again, unless the installation decides it.
    if (locked || s.pages.folder.IsNull()) s.pages.folder = s.targetFolder.c_str();
    s.pages.browseTitle = SetupString(IDS_FOLDER_TITLE);
    s.pages.browseTitle << "|*";
    page.AddItem(new ENTRYDATADIALOGITEM(IDC_EDIT, s.pages.folder, kFolderFieldLimit));
    page.AddItem(new PUSHDATADIALOGITEM(IDC_BUTTON, s.pages.browseTitle, PushFnctBrowseForFolder,
                                        ControlId(IDC_EDIT)));
    EnableWindow(Item(page.hWnd, IDC_EDIT), !locked);
    EnableWindow(Item(page.hWnd, IDC_BUTTON), !locked);
    const int result = wizard.PageLoop(page);
    // Only Next on an editable folder settles it. Back keeps the typed text in s.pages.folder and
    // leaves targetFolder alone.
    if (result == IDC_NEXT && !locked) {
        // HOME and the system folder passed as programFiles let SettleTargetFolder recognise those
        // folders as bare and append the product name.
        const char* home = std::getenv("HOME");
        s.targetFolder =
            SettleTargetFolder(s.pages.folder.IsNull() ? "" : s.pages.folder.CStr(), s.Text("AppName"),
                               home ? home : "", OSYS::GetWin32SystemPath(2).CStr());
        s.pages.folder = s.targetFolder.c_str();
        LOGIT("SETUP::Folder %s\n", s.targetFolder.c_str());
    }
    return result;
}

// ---- Copy
class PageCopyUi : public CopyUi {
public:
    PageCopyUi(SETUPDIALOGBOX& wizard, HWND page, HWND progress)
        : wizard_(wizard), page_(page), progress_(progress) {}
    void Status(const std::string& text) override { SetWindowText(Item(page_, IDC_EDIT), text.c_str()); }
    // Sends only changed values; last_ starts at -1, so the first call is sent even with 0.
    void Progress(int percent) override {
        if (percent != last_) SendMessage(progress_, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
        last_ = percent;
    }
    bool AskRetry(const std::string& question) override {
        return YesNoMsgBox(SetupString(IDS_TITLE).CStr(), question.c_str()) != 0;
    }

private:
    SETUPDIALOGBOX& wizard_;
    HWND page_;
    HWND progress_;
    int last_ = -1;
};

int CopyPage(SETUPDIALOGBOX& wizard, DATADIALOG& dialog) {
    HWND page = dialog.hWnd;
    InstallState& s = State();
    HWND frame = wizard.Frame();
    HWND progress = StartWorkerPage(frame, page);

    // With NoCopyComplete set there is no completion text, and the worker presses Next itself by
    // posting IDC_NEXT after a successful copy.
    const bool noCopyComplete = s.Number("NoCopyComplete", "0") != 0;
    std::atomic<bool> finished{false};
    // The worker holds s, wizard and finished by reference. CopyPage waits for it and joins it
    // before returning, so all three outlive it.
    std::thread copier([&s, &wizard, &finished, frame, page, progress, noCopyComplete] {
        PageCopyUi ui(wizard, page, progress);
        const bool done = RunCopyStep(s, ui, frame, progress);
        if (done) {
            EnableWindow(GetDlgItem(frame, IDC_NEXT), TRUE);
            if (!noCopyComplete) {
                ui.Status(SetupString(IDS_COPY_COMPLETE).CStr());
                SendMessage(GetDlgItem(frame, IDC_NEXT), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
                InvalidateRect(GetDlgItem(frame, IDC_NEXT), nullptr, TRUE);
                PostMessage(frame, WM_SETUP_FOCUS, IDC_NEXT, 0);
            }
        } else {
            // A failed copy enables Back instead of Next.
            EnableWindow(GetDlgItem(frame, IDC_BACK), TRUE);
        }
        EnableWindow(GetDlgItem(frame, IDCANCEL), TRUE);
        if (done && noCopyComplete) PostMessage(frame, WM_COMMAND, IDC_NEXT, 0);
        // finished is set before the WM_NULL post, which wakes the frame's message loop so
        // ServeUntilWorkerDone sees the flag.
        finished.store(true);
        PostMessage(frame, WM_NULL, 0, 0);
    });
    // PageLoop may end, for instance through the posted Next, before the worker does.
    // ServeUntilWorkerDone keeps the frame's messages flowing, which the worker's SendMessage
    // calls to frame controls need, and only then is the thread joined.
    const int result = wizard.PageLoop(dialog);
    ServeUntilWorkerDone(frame, finished);
    copier.join();
    SetFocus(frame);
    return result;
}

// ---- Shortcuts
int ShortcutsPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    InstallState& s = State();
    // DesktopCandidate writes setting. 0 hides the desktop box, and 2 or more ticks it by default
    // unless the mode is same.
    int setting = 1;
    const std::string candidate = DesktopCandidate(s, setting);
    const bool desktopOffered = !candidate.empty() && setting != 0;
    // Defaults are set only on the first showing, so after Back the earlier choices stay. Same
    // mode preselects the third radio, which means no start-menu entry.
    if (s.pages.startMenu.IsNull()) {
        s.pages.startMenu = s.installMode == kModeSame ? "2" : "0";
        s.pages.desktop = desktopOffered && setting >= 2 && s.installMode != kModeSame ? "1" : "0";
    }
    for (int choice = 0; choice < 3; ++choice)
        page.AddItem(new RADIODATADIALOGITEM(IDC_RADIO1 + choice, s.pages.startMenu, choice));
    page.AddItem(new CHECKDATADIALOGITEM(IDC_CHECK, s.pages.desktop));
    ShowWindow(Item(page.hWnd, IDC_CHECK), desktopOffered ? SW_SHOW : SW_HIDE);
    // Strips trailing slashes but keeps a lone "/".
    auto folder = [](int kind) {
        std::string path = OSYS::GetWin32SystemPath(kind).CStr();
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    };
    const std::string user = folder(0);
    std::string all = folder(10);
    // Without an existing all-users folder the second radio is disabled, and the user's folder
    // stands in for it.
    if (all.empty() || !OSYS::FileIsDirectory(all.c_str())) {
        EnableWindow(Item(page.hWnd, IDC_RADIO2), FALSE);
        all = user;
    }
    const int result = wizard.PageLoop(page);
    if (result != IDC_NEXT) return result;
    const int startMenu = halvo::ui::ValueAsNumber(s.pages.startMenu);
    ShortcutChoice choice;
    // Radio 0 puts the start-menu entry under this user, 1 under all users, and 2 makes no entry.
    choice.startMenu = startMenu != 2;
    choice.allUsers = startMenu == 1;
    // The desktop choice counts only when the box was offered, whatever the bound text holds.
    choice.desktop = desktopOffered && halvo::ui::ValueAsNumber(s.pages.desktop) != 0;
    MakeShortcuts(s, choice, user, all, folder(8));
    return result;
}

// ---- Advertise
int AdvertisePage(SETUPDIALOGBOX& wizard, DATADIALOG& dialog) {
    HWND page = dialog.hWnd;
    InstallState& s = State();
    HASH advert;
    const std::string file = s.Text("Advertise");
    // Without an Advertise entry, or when its file fails to load, the page returns IDC_NEXT
    // without running its loop.
    if (file.empty() || !LoadAdvertise(advert, file.c_str(), SetupString(IDS_LANGUAGE_SUFFIX)))
        return IDC_NEXT;
    const std::string app = s.Text("AppName");
    const std::string product = DescriptionText(advert, "Product", app.c_str()).CStr();
    wizard.SetTitle(ReplaceVariable(SetupString(IDS_ADVERTISE_TITLE), "$PROG", app.c_str()).CStr());
    wizard.SetSubtitle(ReplaceVariable(SetupString(IDS_ADVERTISE_SUBTITLE), "$PROG", product.c_str()).CStr());
    HFONT big = CreatePointFont("Arial", 12, FW_BOLD, FALSE);
    HFONT bold = CreatePointFont("Arial", 9, FW_BOLD, FALSE);
    HFONT small = CreatePointFont("Arial", 8, FW_NORMAL, FALSE);
    // The teasers' original fonts are saved so they can be put back after the loop. The three
    // created fonts are deleted only once every control has let go of them.
    const auto old1 = SendMessage(Item(page, IDC_TEASER1), WM_GETFONT, 0, 0);
    const auto old2 = SendMessage(Item(page, IDC_TEASER2), WM_GETFONT, 0, 0);
    SendMessage(Item(page, IDC_TEASER1), WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    SendMessage(Item(page, IDC_TEASER2), WM_SETFONT, reinterpret_cast<WPARAM>(bold), TRUE);
    SendMessage(Item(page, IDC_EDIT), WM_SETFONT, reinterpret_cast<WPARAM>(small), TRUE);
    // A teaser text from the advert file wins. Otherwise the control's resource text is kept, with
    // "$PROG" replaced by value.
    auto teaser = [&](int id, const char* key, const std::string& value) {
        const std::string text = DescriptionText(advert, key, "").CStr();
        if (!text.empty())
            SetWindowText(Item(page, id), text.c_str());
        else
            SetWindowText(Item(page, id),
                          ReplaceVariable(STRING(ItemText(page, id).c_str()), "$PROG", value.c_str()).CStr());
    };
    teaser(IDC_TEASER1, "Teaser1", app);
    teaser(IDC_TEASER2, "Teaser2", product);
    SetWindowText(Item(page, IDC_EDIT), DescriptionText(advert, "Description", "").CStr());
    // Stored in s.pages so the Url button's push item reads a text that lives as long as the run.
    s.pages.advertUrl = DescriptionText(advert, "Url", "");
    SetWindowText(Item(page, IDC_BUTTON), s.pages.advertUrl.CStr());
    dialog.AddItem(new PUSHDATADIALOGITEM(IDC_BUTTON, s.pages.advertUrl, PushFnctShowUrl, nullptr));
    const int result = wizard.PageLoop(dialog);
    SendMessage(Item(page, IDC_TEASER1), WM_SETFONT, static_cast<WPARAM>(old1), FALSE);
    SendMessage(Item(page, IDC_TEASER2), WM_SETFONT, static_cast<WPARAM>(old2), FALSE);
    SendMessage(Item(page, IDC_EDIT), WM_SETFONT, 0, FALSE);
    for (HFONT font : {big, bold, small}) DeleteObject(font);
    return result;
}

// ---- Finish
int FinishPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    InstallState& s = State();
    wizard.SetSubtitle(
        ReplaceVariable(SetupString(IDS_FINISH_SUBTITLE), "$PROG", s.Text("AppName").c_str()).CStr());
    SetWindowText(Item(page.hWnd, IDC_TEASER2), s.Text("FinishMsg").c_str());
    // The picture's pure red is its background: it takes the colour of the page.
    const COLORMAP background{RGB(255, 0, 0), GetSysColor(COLOR_BTNFACE)};
    HBITMAP picture = CreateMappedBitmap(nullptr, IDC_FINISH_BITMAP, 0, &background, 1);
    HWND frame = Item(page.hWnd, IDC_FINISH_BITMAP);
    if (picture) SendMessage(frame, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    const int result = wizard.PageLoop(page);
    // The image is detached from the control before the bitmap is deleted.
    if (picture) {
        SendMessage(frame, STM_SETIMAGE, IMAGE_BITMAP, 0);
        DeleteObject(picture);
    }
    return result;
}

}  // namespace

void SetPagesState(InstallState* state) {
    pagesState = state;
}

// Null restores the built-in PrintLicence.
void SetLicencePrinter(LICENCEPRINTER printer) {
    licencePrinter.store(printer ? printer : PrintLicence);
}

std::string LicenceText(int languageCode, const std::string& productTitle) {
    const char* file = languageCode == 49   ? "LIZENZ.TXT"
                       : languageCode == 12 ? "LICENSEFR.TXT"
                                            : "LICENSE.TXT";
    std::string text;
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::ostringstream content;
        content << in.rdbuf();
        text = content.str();
    } else {
        // Without the file the built-in text is used, and code 12 gets the English one.
        text = languageCode == 49 ? kGermanLicence : kEnglishLicence;
    }
    text = ReplaceVariable(STRING(text.c_str()), "$PROGRAM", productTitle.c_str()).CStr();
    // Line ends are normalised in two passes: CR LF pairs become LF, then each LF gets a CR before
    // it. "a\r\nb\nc" becomes "a\r\nb\r\nc", and a lone CR is kept.
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf += text[i];
    }
    std::string crlf;
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// Clears every entry, copies the seven pages into the front, and writes kStepEnd into the last
// entry. The zeroed entries in between are the free slots a hook may fill.
void BuildInstallSteps(SETUPSTEP (&steps)[kInstallSteps]) {
    const SETUPSTEP table[] = {
        {1, IDS_WELCOME_TITLE, IDS_WELCOME_SUBTITLE, IDD_WELCOME, 0, WelcomePage, 0},
        {2, IDS_LICENSE_TITLE, IDS_LICENSE_SUBTITLE, IDD_LICENSE, 0, LicencePage, 0},
        {3, IDS_FOLDER_TITLE, IDS_FOLDER_SUBTITLE, IDD_FOLDER, 0, FolderPage, 0},
        {4, IDS_COPY_TITLE, IDS_COPY_SUBTITLE, IDD_COPY, 0, CopyPage, 0},
        {5, IDS_SHORTCUTS_TITLE, IDS_SHORTCUTS_SUBTITLE, IDD_SHORTCUTS, 0, ShortcutsPage, 0},
        {6, IDS_ADVERTISE_TITLE, IDS_ADVERTISE_SUBTITLE, IDD_ADVERTISE, 0, AdvertisePage, 0},
        {7, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDD_FINISH, 0, FinishPage, 0},
    };
    for (SETUPSTEP& step : steps) step = SETUPSTEP{0, 0, 0, 0, 0, nullptr, 0};
    for (std::size_t i = 0; i < std::size(table); ++i) steps[i] = table[i];
    steps[kInstallSteps - 1].idstep = kStepEnd;
}

}  // namespace setup
