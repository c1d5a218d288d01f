// The full reset: from the Reset operation, ESC c and CSI p. The attribute set and the host's
// attributes are left as they are.

#include <cstring>

#include "plavan/charsets.h"
#include "plavan/emulations.h"
#include "plavan/plavan.h"
#include "vostel/os/assert.h"

using namespace plavan;

void PLAVAN::FullReset(int emulation, const char* options) {
    AssertMsg(VekPublic->popts->sizeof_opts == static_cast<int>(sizeof(SESSIONPROFILEDATA)),
              "this->VekPublic->popts->sizeof_opts==sizeof(SESSIONPROFILEDATA)", "vt", __LINE__,
              "PLAVAN::Reset", 0);
    if (options) {
        const char* close = std::strchr(options, ']');
        StoreOptions(options[0] == '[' && close ? close + 1 : options);
    }

    SavedX = SavedY = 0;
    ReadCursor();
    Background = Saved.Background = 0;
    Foreground = Saved.Foreground = 7;
    Columns = SessionColumns();
    Rows = SessionRows();
    TopMargin = 0;
    BottomMargin = Rows - 1;
    SingleShift = -1;
    LedState = 0x100;
    NewLineMode = InsertMode = OriginMode = CursorKeyMode = KeypadMode = 0;
    AutoWrap = 1;
    PrintExtent = 1;
    Controls8Bit = emulation == EMU_XTERM ? 1 : 0;
    ShownCodePage = -1;
    // An instance in VT52 mode keeps the emulation that entered it.
    if (emulation != EMU_VT52)
        ReturnEmulation = 0;
    else if (ReturnEmulation == 0)
        ReturnEmulation = EMU_VT102;

    G[0] = G[1] = G[2] = G[3] = CS_ASCII;
    GL = 0;
    GR = 1;
    if (IsLinuxClass(emulation)) {
        G[1] = CS_IBMPC;
        G[2] = G[3] = CS_DECSUPPLEMENTAL;
        GR = 2;
    } else if (IsVt100Class(emulation)) {
        G[1] = CS_DECGRAPHICS;
    } else if (emulation == EMU_SUNCDE) {
        G[1] = CS_DECSUPPLEMENTAL;
    } else if (emulation == EMU_VT220) {
        const char* nrc = std::strstr(Options, "{nrc:");
        const int national = nrc ? CharsetByDesignator(static_cast<unsigned char>(nrc[5])) : CS_ASCII;
        if (national >= 0) G[0] = national;
        G[2] = G[3] = CS_DECSUPPLEMENTAL;
        GR = 2;
    } else if (emulation == EMU_SNI97801) {
        G[1] = CS_DECGRAPHICS;
        G[2] = CS_DECSUPPLEMENTAL;
        GR = 2;
    }

    // The renditions stay, but the host must draw in the colours the module now holds.
    VekPublic->Screen->SetColors(Background, Foreground);
    VekPublic->Screen->SetReverse(0);
    VekPublic->Screen->ShowCursor(1);
    VekPublic->ShowLeds(0);
    std::memset(TabStops, 0, sizeof TabStops);
    for (int c = 0; c < static_cast<int>(sizeof TabStops) * 8; c += 8) SetTabStop(c, true);

    ControlChar(0, 0);
    ExecuteSequence("\0337", emulation);
}
