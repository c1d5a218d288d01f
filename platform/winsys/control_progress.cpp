// The progress bar (msctls_progress32): a range, a position and a step. Each setter answers
// with what it replaced, as the original does.

#include "platform/winsys/controls.h"

namespace winsys {
namespace {

// Range and position are full ints and low may exceed high, so every clamp below orders the two
// ends first.
struct ProgressState : ControlState {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
    int Value() const override { return position; }
};

// Packs the current range the way PBM_SETRANGE reports it, low end in the low word and high end in
// the high word, so an end outside 16 bits keeps only its low 16 bits.
LRESULT Range16(const ProgressState& s) {
    return MAKELRESULT(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
}

}  // namespace

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        InstallState<ProgressState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // Messages outside the PBM_ range go to the default procedure, except PBM_SETBKCOLOR, which
    // answers 0 and changes nothing.
    if (msg < PBM_SETRANGE || msg > PBM_SETMARQUEE) {
        if (msg == PBM_SETBKCOLOR) return 0;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    LRESULT result = WithState<ProgressState>(hwnd, [&](ProgressState& s, WindowRecord&) -> LRESULT {
        // Takes a long long so a sum such as position plus a large delta is clamped before it is
        // narrowed back to int.
        auto clampPos = [&](long long value) {
            return static_cast<int>(
                std::clamp<long long>(value, std::min(s.low, s.high), std::max(s.low, s.high)));
        };
        LRESULT old = 0;
        switch (msg) {
            case PBM_SETRANGE:
                old = Range16(s);
                s.low = LOWORD(static_cast<DWORD_PTR>(lParam));
                s.high = HIWORD(static_cast<DWORD_PTR>(lParam));
                s.position = clampPos(s.position);
                return old;
            case PBM_SETRANGE32:
                old = Range16(s);
                s.low = static_cast<int>(wParam);
                s.high = static_cast<int>(lParam);
                s.position = clampPos(s.position);
                return old;
            case PBM_GETRANGE: {
                struct Range {
                    int low, high;
                };
                // lParam, when set, points at a low-then-high pair that gets both ends; the return
                // picks one end: non-zero wParam gives low, zero gives high.
                if (lParam) *reinterpret_cast<Range*>(lParam) = Range{s.low, s.high};
                return wParam ? s.low : s.high;
            }
            case PBM_SETPOS:
                old = s.position;
                s.position = clampPos(static_cast<int>(wParam));
                return old;
            case PBM_DELTAPOS:
                old = s.position;
                s.position = clampPos(static_cast<long long>(s.position) + static_cast<int>(wParam));
                return old;
            case PBM_SETSTEP:
                old = s.step;
                s.step = static_cast<int>(wParam);
                return old;
            case PBM_STEPIT: {
                old = s.position;
                long long next = static_cast<long long>(s.position) + s.step;
                // Only a step past the top end wraps: with range 0..100, position 95 and step 10,
                // next is 105 and restarts at 0 + 5 = 5; a result below the bottom end is clamped
                // instead.
                if (next > std::max(s.low, s.high))
                    next = std::min(s.low, s.high) + (next - std::max(s.low, s.high));
                s.position = clampPos(next);
                return old;
            }
            case PBM_GETPOS:
                return s.position;
            default:
                return 0;
        }
    });
    // Every handled message except the two getters reports a change, even when nothing moved.
    if (msg != PBM_GETPOS && msg != PBM_GETRANGE) Driver().StateChanged(hwnd);
    return result;
}

}  // namespace winsys
