// Replies to the host computer: device attributes (CSI c), status reports (CSI n), the window
// operations and reports of CSI t, and identify (ESC Z). Replies are 7-bit, whatever the 8-bit
// controls flag says, and go out through the host's Output object.

#include <cstdio>
#include <string>

#include "plavan/emulations.h"
#include "plavan/plavan.h"
#include "plavan/window_layer.h"

using namespace plavan;

namespace {

// Sent whole, all 18 bytes, as the VT220-class primary device attributes.
constexpr char kVt220Attributes[] = "\x1b[?62;1;2;6;7;8;9c";

}  // namespace

// Some callers pass -1 as the count for text whose length varies.
void PLAVAN::Reply(const char* bytes, int count) {
    VekPublic->Output->Transmit(bytes, count);
}

// Dispatches on the final character and always returns null, so a report never yields cursor text
// for the capture log.
const char* PLAVAN::Report(const CSIPARAMS& p, int emulation) {
    switch (p.Final) {
        case 'c':
            DeviceAttributes(p, emulation);
            break;
        case 'n':
            StatusReport(p);
            break;
        case 't':
            WindowOperation(p, emulation);
            break;
        default:
            break;
    }
    return nullptr;
}

void PLAVAN::DeviceAttributes(const CSIPARAMS& p, int emulation) {
    // On Linux emulations, CSI c never replies. Parameter 1 hides the cursor and any other shows
    // it; a value above 4 asks for the other cursor size. For example, CSI 6 c shows the cursor
    // with size flag true.
    if (IsLinuxClass(emulation)) {
        // Here the parameters shape the cursor.
        if (p.NoParams) return;
        VekPublic->Screen->ShowCursor(p.P[0] != 1);
        VekPublic->Screen->SetCursorSize(p.P[0] > 4, VekPublic->popts->cursor_shape);
        return;
    }
    // Parameter 3 is answered only by VT100-class and VT220-class emulations.
    if (p.P[0] == 3) {
        if (IsVt100Class(emulation) || IsVt220Class(emulation)) Reply("\x1b[?1;2c", 7);
        return;
    }
    // Any other non-zero parameter gets no reply. Parameter 0, which is also the value when there
    // are no parameters, gives the primary attributes; the VT100 class does not answer the private
    // form.
    if (p.P[0] != 0) return;
    if (IsVt220Class(emulation))
        Reply(kVt220Attributes, 18);
    else if (IsVt100Class(emulation) && !p.Private)
        Reply("\x1b[?6c", 5);
}

// 5 answers with status OK and 6 with the cursor position counted from 1. For example, CursorY 4
// and CursorX 0 give ESC [5;1R. 15, 25 and 26 get fixed replies.
void PLAVAN::StatusReport(const CSIPARAMS& p) {
    switch (p.P[0]) {
        case 5:
            Reply("\x1b[0n", 4);
            break;
        case 6: {
            ReadCursor();
            char position[32];
            std::snprintf(position, sizeof position, "\x1b[%d;%dR", CursorY + 1, CursorX + 1);
            Reply(position, -1);
            break;
        }
        case 15:
            Reply("\x1b[?10n", 6);
            break;
        case 25:
            Reply("\x1b[?21n", 6);
            break;
        case 26:
            Reply("\x1b[?26;0n", 8);
            break;
        default:
            break;
    }
}

void PLAVAN::WindowOperation(const CSIPARAMS& p, int emulation) {
    // The SNI 97801 answers only parameter 2 and ignores every other one, including the xterm
    // operations below.
    if (emulation == EMU_SNI97801) {
        if (p.P[0] == 2) Reply("\x1bPtA\x1b\\", 6);
        return;
    }
    if (HasOption("{noxterm}")) return;
    // alone means only the operation number was given; three means two further parameters follow
    // it.
    const bool alone = p.Count <= 1;
    const bool three = p.Count == 3;
    char reply[64];
    WINDOWFACTS window;
    const bool known = ReadWindow(VekPublic->MainWindow ? *VekPublic->MainWindow : nullptr, window);
    switch (p.P[0]) {
        case 1:
            if (alone) VekPublic->Screen->SetLineAttribute(8, 0, 0);
            break;
        case 2:
            if (alone) VekPublic->Screen->SetLineAttribute(8, 1, 0);
            break;
        case 3:
            if (three) VekPublic->Screen->SetLineAttribute(9, p.P[2], p.P[1]);
            break;
        case 8: {
            if (!three) break;
            const SESSIONPROFILEDATA& session = *VekPublic->popts;
            const int rows = p.P[1] ? p.P[1] : session.rows;
            const int columns = p.P[2] ? p.P[2] : session.columns;
            // Zero keeps the session's current size. For example, with a 24-row session, "CSI
            // 8;0;132 t" asks for 132 columns and 24 rows, which lies within 11-256 columns and
            // 11-64 rows. A request for the size already set does nothing.
            if (columns < 11 || columns > 256 || rows < 11 || rows > 64) break;
            if (columns == session.columns && rows == session.rows) break;
            VekPublic->Session->SetScreenSize(columns, rows);
            // After the resize, the screen is cleared, the cursor goes home and CSI r runs without
            // parameters.
            ExecuteSequence("\x1b[2J", emulation);
            ExecuteSequence("\x1b[H", emulation);
            ExecuteSequence("\x1b[r", emulation);
            break;
        }
        case 11:
            // Window facts are needed for this reply and for 13, 14, 20 and 21; without them
            // nothing is sent.
            if (known) Reply(window.minimized ? "\x1b[2t" : "\x1b[1t", -1);
            break;
        case 13:
            if (!known) break;
            std::snprintf(reply, sizeof reply, "\x1b[3;%d;%dt", window.top, window.left);
            Reply(reply, -1);
            break;
        case 14:
            if (!known) break;
            std::snprintf(reply, sizeof reply, "\x1b[4;%d;%dt", window.height, window.width);
            Reply(reply, -1);
            break;
        case 18:
            // Reports the module's own Rows and Columns, so it needs no window facts.
            std::snprintf(reply, sizeof reply, "\x1b[8;%d;%dt", Rows, Columns);
            Reply(reply, -1);
            break;
        case 20:
        case 21: {
            if (!known) break;
            // The title goes back to the remote computer: a control character in it (an ESC, a
            // BEL that ends the reply early, a C1 introducer) would be read there as a command.
            std::string title = "\x1b]0;";
            // For example, a tab or ESC in the title is dropped, while a character at 0xA0 or
            // above is kept.
            for (const char c : window.title) {
                const unsigned char b = static_cast<unsigned char>(c);
                if (b >= 0x20 && (b < 0x7F || b >= 0xA0)) title += c;
            }
            title += '\x07';
            Reply(title.c_str(), -1);
            break;
        }
        default:
            break;
    }
}

void PLAVAN::Identify(int emulation) {
    // Runs ESC [ c as if on a VT220, instead of through the Linux emulation, where CSI c shapes
    // the cursor instead of replying.
    if (IsVt220Class(emulation) || IsLinuxClass(emulation))
        ExecuteSequence("\x1b[c", EMU_VT220);
    else if (IsVt100Class(emulation))
        Reply("\x1b[?1;0c", 7);
}
