// The options page: check boxes and lists set from the host's options string when the page opens,
// and the string rebuilt from them when the page goes away. Pages without options only close.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/winsys/win_constants.h"
#include "plavan/dialog_layer.h"
#include "plavan/emulations.h"
#include "plavan/plavan.h"

namespace plavan {
namespace {

constexpr unsigned kInitPage = 0x110;  // WM_INITDIALOG
constexpr unsigned kSavePage = 0x002;  // WM_DESTROY: the page keeps its choices as it goes
constexpr unsigned kCommand = 0x111;

// The host's options buffer holds this many bytes with the NUL.
constexpr std::size_t kOptionsBufferSize = 256;

// Pairs a check box's control ID with the token its checked state stands for in the options
// string.
struct CHECKBOX {
    int id;
    const char* token;
};
// In the order the rebuilt string lists them.
constexpr std::array<CHECKBOX, 9> kCheckBoxes{{{200, "{del}"},
                                               {201, "{nopad}"},
                                               {202, "{orig}"},
                                               {206, "{color}"},
                                               {203, "{meta}"},
                                               {204, "{pfrow}"},
                                               {205, "{vt100fk}"},
                                               {207, "{utf8}"},
                                               {209, "{noxterm}"}}};

struct LISTENTRY {
    const char* text;
    const char* token;  // national list: the designator; others: the token, "" for none
};
// Control IDs of the three lists; a page may lack any of them, which FillList and the save step
// allow for.
constexpr int kNationalList = 210, kEightBitList = 211, kVt100List = 212;
constexpr std::array<LISTENTRY, 11> kNational{{{"ASCII", "B"},
                                               {"British", "A"},
                                               {"Dutch", "4"},
                                               {"Finnish", "C"},
                                               {"French", "R"},
                                               {"German", "K"},
                                               {"Italian", "Y"},
                                               {"Norwegian", "E"},
                                               {"Spanish", "Z"},
                                               {"Swedish", "H"},
                                               {"Swiss", "*"}}};
constexpr std::array<LISTENTRY, 4> kEightBit{
    {{"Default", ""}, {"UTF-8", "{csrutf8}"}, {"Latin", "{csrlatin}"}, {"IBM/PC", "{csribm}"}}};
constexpr std::array<LISTENTRY, 2> kVt100{{{"Graphics", "{csrgraph}"}, {"ASCII", "{csrasc}"}}};

// VT52 and SNI97801 pages carry no options; they only close.
bool PageHasOptions(int emulation) {
    return emulation != EMU_VT52 && emulation != EMU_SNI97801;
}

template <std::size_t N>
void FillList(HWND page, int id, const std::array<LISTENTRY, N>& entries, const std::string& options,
              bool national) {
    if (!_os_GetSubWindow(page, id)) return;
    std::size_t selected = 0;
    const std::size_t nrc = options.find("{nrc:");
    for (std::size_t i = 0; i < N; ++i) {
        _os_ContrlMgr(page, id, CONTROLOP::AddItem, 0, entries[i].text);
        // The national list compares the character right after "{nrc:" with each entry's
        // designator; the other lists search for the whole token, and an empty token never counts.
        const bool chosen = national
                                ? nrc != std::string::npos && nrc + 5 < options.size() &&
                                      options[nrc + 5] == entries[i].token[0]
                                : *entries[i].token && options.find(entries[i].token) != std::string::npos;
        // The first matching entry is kept, and a match at index 0 is the same as none. Example:
        // with both {csrutf8} and {csrlatin} present, UTF-8 (index 1) is selected.
        if (chosen && selected == 0) selected = i;
    }
    _os_ContrlMgr(page, id, CONTROLOP::SelectItem, static_cast<std::intptr_t>(selected));
}

// The entry chosen in the list; a missing list or no choice counts as the first entry.
template <std::size_t N>
const LISTENTRY& Chosen(HWND page, int id, const std::array<LISTENTRY, N>& entries) {
    const std::intptr_t index = _os_ContrlMgr(page, id, CONTROLOP::GetSelected);
    // An index below 0 or at N and beyond, as when nothing is selected, gives entries[0].
    return index >= 0 && static_cast<std::size_t>(index) < N ? entries[index] : entries[0];
}

}  // namespace
}  // namespace plavan

using namespace plavan;

std::intptr_t PLAVAN::OptionsDlgProc(HWND page, unsigned message, std::uintptr_t word, std::intptr_t data) {
    message = _os_TranslateMsg(page, message, word, data);
    if (!PageHasOptions(EmulationNumber)) {
        if (message == kCommand) {
            // Only the low 16 bits of word hold the command ID; OK ends the page with IDOK, any
            // other command with IDCANCEL.
            _os_DismissDlg(page, (word & 0xFFFF) == IDOK ? IDOK : IDCANCEL);
            return TRUE;
        }
        return _os_DefDlgProc(page, message, word, data);
    }
    if (message == kInitPage) {
        // A null buffer is read as empty: every box unchecked and each list on its first entry.
        const std::string options = OptionsBuffer ? OptionsBuffer : "";
        for (const CHECKBOX& box : kCheckBoxes) {
            if (_os_GetSubWindow(page, box.id))
                _os_ContrlMgr(page, box.id, CONTROLOP::SetCheck,
                              options.find(box.token) != std::string::npos);
        }
        FillList(page, kNationalList, kNational, options, true);
        FillList(page, kEightBitList, kEightBit, options, false);
        FillList(page, kVt100List, kVt100, options, false);
        return TRUE;
    }
    if (message == kSavePage) {
        if (!OptionsBuffer) return FALSE;
        // The string is rebuilt only from the controls, so a token no control stands for is not
        // kept. Example: emulation 5, Swedish, UTF-8, no VT100 list and only {meta} checked give
        // "[5]{nrc:H}{csrutf8}{meta}*".
        std::string rebuilt = "[" + std::to_string(EmulationNumber) + "]";
        // Written whether or not the national list exists, unlike the two lists after it.
        rebuilt += std::string("{nrc:") + Chosen(page, kNationalList, kNational).token + "}";
        if (_os_GetSubWindow(page, kEightBitList)) rebuilt += Chosen(page, kEightBitList, kEightBit).token;
        if (_os_GetSubWindow(page, kVt100List)) rebuilt += Chosen(page, kVt100List, kVt100).token;
        for (const CHECKBOX& box : kCheckBoxes) {
            if (_os_ContrlMgr(page, box.id, CONTROLOP::GetCheck)) rebuilt += box.token;
        }
        rebuilt += "*";
        // snprintf cuts the result to 255 characters plus the NUL.
        std::snprintf(OptionsBuffer, kOptionsBufferSize, "%s", rebuilt.c_str());
        return FALSE;
    }
    return _os_DefDlgProc(page, message, word, data);
}
