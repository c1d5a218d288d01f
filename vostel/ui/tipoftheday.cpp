// WINHALVO::TipOfTheDay in its three forms: a list of tips, a tip file, a range of string
// resources. The schedule lives under HKEY_CURRENT_USER "Software\Halvo\<appKey>".
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/resources.h"
#include "platform/winsys/winsys.h"
#include "vostel/core/binary.h"
#include "vostel/os/assert.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/registry.h"
#include "vostel/ui/dialog.h"
#include "vostel/ui/fonts.h"
#include "vostel/ui/library_resources.h"
#include "vostel/ui/listbox.h"
#include "vostel/ui/resources/library_ids.h"
#include "vostel/ui/tip_list.h"
#include "vostel/ui/ui_start.h"
#include "vostel/ui/winhalvo.h"

namespace {

// A registry number kept as text; fallback when missing, unreadable or out of range.
long ReadNumber(REGISTRY& key, const char* name, long fallback, long minimum, long maximum) {
    const STRING text(key.Read(name));
    if (text.IsNull() || text.IsEmpty()) return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.CStr(), &end, 10);
    // Only an empty parse, overflow of long long or a value outside minimum..maximum falls back,
    // so "12abc" reads as 12. With minimum 0, "-5" gives the fallback.
    if (end == text.CStr() || errno == ERANGE || value < minimum || value > maximum) return fallback;
    return static_cast<long>(value);
}

// The number is stored as text, which ReadNumber parses back.
void WriteNumber(REGISTRY& key, const char* name, long value) {
    key.Write(name, STRING(value));
}

// The tip window paints its heading and text on white and its band in the house colour.
class TIPDIALOG : public DIALOG {
public:
    using DIALOG::DIALOG;
    // The band brush is made on first use and owned here; the white brush is a stock object and is
    // not deleted.
    ~TIPDIALOG() override {
        if (band_) DeleteObject(band_);
    }
    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CTLCOLORSTATIC) {
            const int control = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            HDC dc = reinterpret_cast<HDC>(wParam);
            if (control == IDC_TIP_HEADING || control == IDC_TIP_TEXT) {
                SetBkColor(dc, RGB(255, 255, 255));
                return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
            }
            if (control == IDC_TIP_BAND) {
                if (!band_) band_ = CreateSolidBrush(RGB(70, 100, 150));
                return reinterpret_cast<INT_PTR>(band_);
            }
        }
        return DIALOG::DlgProc(message, wParam, lParam);
    }

private:
    HBRUSH band_ = nullptr;
};

// Returns the first space-separated word after leading spaces: "  Ledger Pro" gives "Ledger", and
// only spaces give "".
STRING FirstWord(const STRING& text) {
    std::string all(text.IsNull() ? "" : text.CStr());
    const std::size_t start = all.find_first_not_of(' ');
    if (start == std::string::npos) return STRING("");
    return STRING(all.substr(start, all.find(' ', start) - start).c_str());
}

}  // namespace

// Shows tips one after another from the stored count, wrapping at the end of the list, then saves
// the style picked and the index of the next tip.
void WINHALVO::TipOfTheDay(HWND owner, const STRINGARRAY& tips, const STRING& appKey, int forceFlag) {
    halvo::ui::StartWindowSystem();
    const long today = halvo::ui::TipToday();
    REGISTRY key(HKEY_CURRENT_USER, "Software\\Halvo", appKey.IsNull() ? "" : appKey.CStr(), REGISTRY_CREATE);
    // The style is the index of the entry picked in the style list; it is 2 when never stored.
    int style = static_cast<int>(ReadNumber(key, "TipOfDayStyle", 2, INT_MIN, INT_MAX));
    const long last = ReadNumber(key, "TipOfDayLast", 0, LONG_MIN, LONG_MAX);
    // A count that went negative or absurd starts over at the first tip.
    int count = static_cast<int>(ReadNumber(key, "TipOfDayCount", 0, 0, INT_MAX));
    LOGIT("WINHALVO::TipOfTheDay style=%d last=%ld today=%ld count=%d force=%d\n", style, last, today, count,
          forceFlag);
    // Unless forced, nothing is shown or stored while the schedule says tips are not due.
    if (!forceFlag && !halvo::ui::TipDue(style, last, today)) return;
    // Today is recorded before the window exists, so a dialog that fails to open still counts as
    // shown for the schedule.
    WriteNumber(key, "TipOfDayLast", today);

    TIPDIALOG tip(IDD_TIPOFTHEDAY, owner, halvo::ui::DialogModule(IDD_TIPOFTHEDAY));
    // Without a window, the stored style and count stay as they were.
    if (!tip.hWnd) return;
    const STRING ownerWord = FirstWord(owner ? WINDOW(owner).GetText() : STRING(""));
    // An owner whose first word starts with '<' leaves the caption alone. Otherwise a word such as
    // "Ledger" goes before the dialog's own caption, with a space between.
    if (ownerWord.NotEmpty() && ownerWord.CStr()[0] != '<') {
        STRING caption(ownerWord);
        caption << " " << tip.GetText();
        tip.SetText(caption.CStr());
    }
    WINDOW heading = tip.SubWin(IDC_TIP_HEADING), body = tip.SubWin(IDC_TIP_TEXT);
    DIALOGITEMFONT headingFont(tip.hWnd, IDC_TIP_HEADING, "Arial", 14, FW_BOLD);
    DIALOGITEMFONT bodyFont(tip.hWnd, IDC_TIP_TEXT, "Arial", 10, FW_NORMAL);
    // This is the template's heading, used for tips that have no "heading|" part.
    const STRING defaultHeading = heading.GetText();
    LISTBOX styles(tip, IDC_TIP_STYLE);
    styles.InsertItemList(halvo::ui::ResourceText(IDS_TIP_STYLES).CStr(), "|");

    const int n = tips.NumItems();
    int emptyInARow = 0;
    while (n > 0) {
        // Example: with 3 tips and a stored count of 5, the first tip shown is tips[0].
        if (count >= n) count = 0;
        STRING text = tips[count];
        // The count advances before the tip is shown, so the next start always lies past the tip
        // just shown or skipped.
        ++count;
        text.UnNull().Trim('B', " \t");
        if (text.IsEmpty()) {
            // Forced, empty tips are skipped; a list of nothing but empty ones ends after one pass.
            if (!forceFlag || ++emptyInARow >= n) break;
            continue;
        }
        emptyInARow = 0;
        // Text before the first '|' is the heading, and the next field is the body.
        if (text.Pos('|') >= 0) {
            heading.SetText(text.Token(0, "|").CStr());
            body.SetText(text.Token(1, "|").CStr());
        } else {
            heading.SetText(defaultHeading.CStr());
            body.SetText(text.CStr());
        }
        // The combo box shows the current style by index. Whatever the user picks is saved as the
        // style below, and no pick saves 1.
        SendMessage(styles.hWnd, CB_SETCURSEL, static_cast<WPARAM>(style), 0);
        const int result = tip.Process(0);
        const int chosen = styles.GetSelectedItem();
        style = chosen < 0 ? 1 : chosen;
        // Only IDOK goes on to another tip; any other result ends the loop.
        if (result != IDOK) break;
    }
    WriteNumber(key, "TipOfDayStyle", style);
    WriteNumber(key, "TipOfDayCount", count);
}

void WINHALVO::TipOfTheDay(HWND owner, const STRING& tipFile, const STRING& appKey, int forceFlag) {
    // An empty name, a missing file or a directory shows nothing and leaves the stored schedule
    // untouched.
    if (tipFile.IsEmpty() || !OSYS::FileExists(tipFile.CStr()) || OSYS::FileIsDirectory(tipFile.CStr()))
        return;
    BINARY content;
    if (!content.Load(tipFile.CStr(), "rt")) return;
    TipOfTheDay(owner, halvo::ui::TipsFromFileText(STRING(content)), appKey, forceFlag);
}

void WINHALVO::TipOfTheDay(HWND owner, int idFrom, int idTo, const STRING& appKey, int forceFlag) {
    AssertMsg(idFrom <= idTo, "idfrom <= idto", "winmisc", __LINE__, nullptr, 0);
    STRINGARRAY tips;
    // Tips come from the application's resource module, one for each id from idFrom to idTo.
    HINSTANCE module = HALVOAPP::ResourceModule(HINSTANCE_APPRES);
    // String resources are numbered with 16 bits: nothing lies beyond.
    for (long id = std::max(idFrom, 0); id <= std::min(idTo, 0xFFFF); ++id) {
        const std::optional<std::string> text =
            platform::LoadStringResource(module, static_cast<unsigned>(id));
        // A missing string becomes an empty tip, which the list form skips when forced and stops
        // at otherwise.
        tips.AppendItem(STRING(text ? text->c_str() : ""));
    }
    TipOfTheDay(owner, tips, appKey, forceFlag);
}
