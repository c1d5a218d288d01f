// Set and reset mode (CSI h, CSI l) in the ANSI and the private forms, among them the switch to
// VT52 and back (made by the instance itself) and the 132-column mode; the LEDs of the VT100 class.

#include "plavan/emulations.h"
#include "plavan/plavan.h"

using namespace plavan;

void PLAVAN::SetModes(const CSIPARAMS& p, bool on, int emulation) {
    const int value = on ? 1 : 0;
    for (int i = 0; i < p.Walk(); ++i) {
        const int mode = p.P[i];
        if (!p.Private) {
            if (mode == 4) InsertMode = value;
            if (mode == 20) NewLineMode = value;
            continue;
        }
        switch (mode) {
            case 1:
                CursorKeyMode = value;
                break;
            case 2:
                // The instance itself changes between ANSI and VT52 mode, at once: the next
                // character, in this block or the next, is read by the rules of the mode selected,
                // and leaving VT52 mode returns to the emulation that entered it. The host is told
                // so that its session follows.
                if (!on) {
                    if (EmulationNumber == EMU_VT52) break;
                    ReturnEmulation = EmulationNumber;
                    EmulationNumber = EMU_VT52;
                } else if (ReturnEmulation) {
                    EmulationNumber = ReturnEmulation;
                    ReturnEmulation = 0;
                } else {
                    break;
                }
                VekPublic->popts->emulation = EmulationNumber;
                VekPublic->EmulationChanged();
                break;
            case 3: {
                const int width = on ? 132 : 80;
                if (width == VekPublic->popts->columns) break;
                ExecuteSequence("\x1b[2J", emulation);
                ExecuteSequence("\x1b[H", emulation);
                VekPublic->Session->SetScreenSize(width, -1);
                ExecuteSequence("\x1b[r", emulation);
                break;
            }
            case 5:
                VekPublic->Screen->SetReverse(value);
                break;
            case 6:
                OriginMode = value;
                break;
            case 7:
                AutoWrap = value;
                break;
            case 12:
                if (EmulationNumber != EMU_XTERM) VekPublic->popts->steady_cursor = on ? 0 : 1;
                break;
            case 19:
                PrintExtent = value;
                break;
            case 25:
                VekPublic->Screen->ShowCursor(value);
                break;
            default:  // 18, 42 and the unknown ones
                break;
        }
    }
}

void PLAVAN::LoadLeds(const CSIPARAMS& p) {
    for (int i = 0; i < p.Walk(); ++i) {
        const int n = p.P[i];
        if (n == 0) {
            LedState = 0x100;
            for (int led = 0; led < 4; ++led) VekPublic->SetLed(led, 0, 1);
        } else if (n >= 1 && n <= 4) {
            LedState |= 1 << (n - 1);
            VekPublic->SetLed(n - 1, 1, 1);
        }
    }
    VekPublic->ShowLeds(1);
}
