// ControlChar: one C0 or C1 control character, and the pending wrap that the next character decides.

#include <algorithm>
#include <cstring>

#include "plavan/emulations.h"
#include "plavan/plavan.h"
#include "vostel/core/binary.h"

using namespace plavan;

namespace {

constexpr unsigned short NUL = 0x00, ENQ = 0x05, BEL = 0x07, BS = 0x08, HT = 0x09, LF = 0x0A, VT = 0x0B,
                         FF = 0x0C, CR = 0x0D, SO = 0x0E, SI = 0x0F, DC1 = 0x11;

// C1 controls that the VT220 class carries out, as the escape sequences they abbreviate.
const char* C1AsEscape(unsigned short c) {
    // Each C1 byte 0x80+n maps to ESC followed by 0x40+n. For example, 0x84 becomes ESC D (0x44).
    // Any other C1 byte gives null, and the caller then shows it as a character.
    switch (c) {
        case 0x84:
            return "\033D";
        case 0x85:
            return "\033E";
        case 0x88:
            return "\033H";
        case 0x8D:
            return "\033M";
        case 0x8E:
            return "\033N";
        case 0x8F:
            return "\033O";
        default:
            return nullptr;
    }
}

}  // namespace

// Wrap moves to column 0 and then runs Index with the attribute pause. A wrap at the bottom margin
// therefore scrolls the region without colouring the new blank line.
void PLAVAN::Wrap() {
    CursorX = 0;
    Index(false, true);
}

void PLAVAN::ControlChar(unsigned short c, int log) {
    if (PrinterJob()) {
        VTprints(&c, 1);
        return;
    }
    // 0xFF is treated as NUL, so it is neither logged nor acted on below.
    if (c == 0xFF) c = NUL;
    // A C1 character that these classes show as text reaches the log through PrintText; logging
    // it here as well would put it into the capture twice.
    const bool printedAsText =
        c >= 0x80 && c < 0xA0 && (IsVt100Class(EmulationNumber) || IsLinuxClass(EmulationNumber));
    if (log && c != NUL && !printedAsText) VekPublic->LogText(&c, 1);

    // A pending wrap is resolved only while the cursor is still where it was set. If the cursor
    // has moved, the wrap is simply dropped. BS cancels the wrap and does nothing more, and SO and
    // SI leave it pending because they place no character.
    if (PendingWrap) {
        const unsigned short pending = PendingWrap;
        PendingWrap = 0;
        if (CursorX == PendingX && CursorY == PendingY) {
            switch (c) {
                case BEL:  // rings below, without wrapping
                case LF:
                case CR:
                    break;
                case BS:
                    return;
                case SO:
                case SI:
                    PendingWrap = pending;
                    break;
                // Any other control wraps first and then acts. For example, HT in the last column
                // starts the next line and then tabs from column 0.
                default:
                    Wrap();
                    break;
            }
        }
    }

    const bool ansi = IsAnsi(EmulationNumber);
    auto showAsCharacter = [this](unsigned short ch) {
        const unsigned short shown = CodePageChar(1252, static_cast<unsigned char>(ch));
        WriteChars(&shown, 1);
        ReadCursor();
    };

    switch (c) {
        case NUL:
        case DC1:
            return;
        case ENQ: {
            const SESSIONPROFILEDATA* opts = VekPublic->popts;
            // The answerback goes out only when it is enabled and its text is non-empty. An empty
            // result from GetAnswerback sends nothing and shows nothing.
            if (opts->answerback_enabled && opts->answerback[0]) {
                BINARY answer = VekPublic->GetAnswerback();
                if (answer.NotEmpty()) {
                    const BINARY copy(answer.Buffer, static_cast<int>(std::strlen(answer.Buffer)));
                    VekPublic->Output->Transmit(copy.Buffer, -1);
                }
                return;
            }
            showAsCharacter(c);
            return;
        }
        case BEL:
            VekPublic->Beep();
            return;
        case BS:
            // At column 0, BS does nothing. Elsewhere the screen receives the BS, the column is
            // decremented, and the host's position is read back.
            if (CursorX > 0) {
                VekPublic->Screen->WriteText(&c, 1);
                --CursorX;
                ReadCursor();
            }
            return;
        case HT: {
            // The scan starts one column past the cursor and stops at the last column. For
            // example, with 80 columns, cursor at 75 and no stops ahead, the cursor lands on
            // column 79.
            int column = CursorX + 1;
            while (column < Columns - 1 && !TabStop(column)) ++column;
            MoveCursor(std::min(column, Columns - 1), CursorY);
            return;
        }
        case CR:
            MoveCursor(0, CursorY);
            return;
        case LF:
            Index(NewLineMode != 0, true);
            return;
        default:
            break;
    }
    // VT52 skips this block, so VT, FF, SO and SI reach showAsCharacter there. In the ANSI
    // emulations SO puts G1 into GL and SI puts G0 back.
    if (ansi) {
        switch (c) {
            case VT:
            case FF:
                Index(NewLineMode != 0, true);
                return;
            case SO:
                GL = 1;
                return;
            case SI:
                GL = 0;
                return;
            default:
                break;
        }
    }
    if (printedAsText) {
        PrintText(&c, 1);
        return;
    }
    // Only the VT220 class runs C1 controls, and it runs them by VT220 rules whatever its exact
    // emulation is.
    if (c >= 0x80 && c < 0xA0 && IsVt220Class(EmulationNumber)) {
        if (const char* escape = C1AsEscape(c)) {
            ExecuteSequence(escape, EMU_VT220);
            return;
        }
    }
    showAsCharacter(c);
}
