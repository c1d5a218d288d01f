// Graphic renditions and colours (SGR), and the saved cursor of ESC 7 / ESC 8 with the renditions,
// colours, modes and G0 that go with it.

#include "plavan/emulations.h"
#include "plavan/plavan.h"

using namespace plavan;

namespace {

// These are the renditions SGR sets (1, 2, 4, 5, 7 and 8); RestoreCursor replays only these bits.
constexpr int kRenditions = (1 << 1) | (1 << 2) | (1 << 4) | (1 << 5) | (1 << 7) | (1 << 8);

}  // namespace

void PLAVAN::SelectGraphicRendition(const CSIPARAMS& p, int emulation) {
    // "CSI > ... m" and "CSI ? ... m" set other things on other terminals, never renditions.
    if (p.Private) return;
    VekScreen* screen = VekPublic->Screen;
    const SESSIONPROFILEDATA* opts = VekPublic->popts;
    // Colour parameters are dropped only when the "{color}" option is set on a VT100-class
    // emulation or the VT220.
    const bool noColours = NoColours && (IsVt100Class(emulation) || emulation == EMU_VT220);
    for (int i = 0; i < p.Walk(); ++i) {
        const int n = p.P[i];
        // For example, "CSI 1;31 m" with colours off sets bold only.
        if (n >= 30 && n <= 49 && noColours) continue;
        switch (n) {
            case 0:
                screen->SetAttribute(0);
                Attributes = 0;
                Foreground = 7;
                Background = 0;
                // The host's colours follow the module's, whatever its "all off" includes.
                screen->SetColors(Background, Foreground);
                break;
            case 1:
            case 2:
            case 4:
            case 5:
            case 7:
            case 8:
                screen->SetAttribute(n);
                Attributes |= 1 << n;
                break;
            case 10:
                // On Linux emulations, 10 selects set 2 into GR and 11 or 12 select set 1. Other
                // emulations ignore all three.
                if (IsLinuxClass(emulation)) GR = 2;
                break;
            case 11:
            case 12:
                if (IsLinuxClass(emulation)) GR = 1;
                break;
            case 21:
            case 22:
            case 24:
            case 25:
            case 27: {
                // 22 is mapped to 21 before the modulo, so 21 and 22 both clear bit 1. 24, 25 and
                // 27 clear bits 4, 5 and 7. The host is told with the negated number.
                const int off = (n == 22 ? 21 : n) % 10;
                screen->SetAttribute(-off);
                Attributes &= ~(1 << off);
                break;
            }
            case 39:
                Foreground = opts->default_foreground;
                screen->SetColors(-1, Foreground);
                break;
            case 49:
                Background = opts->default_background;
                screen->SetColors(Background, -1);
                break;
            default:
                if ((n >= 30 && n <= 38)) {
                    // For example, 31 gives foreground 1 and 38 gives foreground 0. 40 to 48 map
                    // to backgrounds the same way.
                    Foreground = n == 38 ? 0 : n - 30;
                    screen->SetColors(-1, Foreground);
                } else if (n >= 40 && n <= 48) {
                    Background = n == 48 ? 0 : n - 40;
                    screen->SetColors(Background, -1);
                }
                break;
        }
    }
}

void PLAVAN::SaveCursor() {
    // The position is read from the host first, so the saved one is where the cursor really is.
    ReadCursor();
    SavedX = CursorX;
    SavedY = CursorY;
    Saved.Background = Background;
    Saved.Foreground = Foreground;
    Saved.Attributes = Attributes;
    Saved.OriginMode = OriginMode;
    Saved.AutoWrap = AutoWrap;
    Saved.G0 = G[0];
    Saved.PendingWrap = PendingWrap;
    Saved.PendingX = PendingX;
    Saved.PendingY = PendingY;
}

void PLAVAN::RestoreCursor() {
    OriginMode = Saved.OriginMode;
    AutoWrap = Saved.AutoWrap;
    G[0] = Saved.G0;
    // Origin mode, autowrap and G0 are already back to their saved values when MoveCursor runs.
    MoveCursor(SavedX, SavedY);
    Background = Saved.Background;
    Foreground = Saved.Foreground;
    VekScreen* screen = VekPublic->Screen;
    screen->SetColors(Background, Foreground);
    // All renditions are cleared first, so that any rendition not in the saved set is off
    // afterwards.
    screen->SetAttribute(0);
    // Every saved rendition comes back, invisible (8) included, so the host shows what the
    // attribute set says.
    for (int n = 1; n <= 8; ++n)
        if (Saved.Attributes & kRenditions & (1 << n)) screen->SetAttribute(n);
    Attributes = Saved.Attributes;
    // Restoring the pending wrap means a character written in the last column before the save
    // still wraps after the restore.
    PendingWrap = Saved.PendingWrap;
    PendingX = Saved.PendingX;
    PendingY = Saved.PendingY;
}
