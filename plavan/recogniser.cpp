// The recogniser: Receive cuts each received block into runs of printable characters, single
// control characters and escape sequences. A sequence may be split over any number of blocks; its
// state word and the characters collected so far live in the instance.

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plavan/emulations.h"
#include "plavan/plavan.h"
#include "vostel/os/assert.h"

using namespace plavan;

namespace {

constexpr unsigned short BEL = 0x07, BS = 0x08, LF = 0x0A, CR = 0x0D, DEL = 0x7F;
constexpr int kSequenceMax = 1024;  // CurrentSequence, its NUL included

constexpr bool IsLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
// The C0 and C1 controls, and DEL just below the C1 range: each leaves the run of text. Two range
// tests, DEL and C1 in one.
constexpr bool IsControlOrDel(unsigned short c) {
    return c < 0x20 || static_cast<unsigned short>(c - DEL) < 0xA0 - DEL;
}

// The characters that complete a control sequence (after ESC [ or CSI), and those that complete
// an escape sequence right after ESC.
constexpr std::array<bool, 256> kEndsControlSequence = [] {
    std::array<bool, 256> ends{};
    for (int c = 0; c < 256; ++c) ends[c] = IsLetter(c) || c == 0x40 || c == '{' || c == '!';
    return ends;
}();
constexpr std::array<bool, 256> kEndsEscapeSequence = [] {
    std::array<bool, 256> ends{};
    for (int c = 0; c < 256; ++c)
        ends[c] = IsLetter(c) || IsDigit(c) || c < 0x20 || c == '<' || c == '>' || c == '=' || c == '~' ||
                  c == '}' || c == '|' || c == '\\';
    return ends;
}();

// The collected characters (each below 0x100) as bytes. Eight at a time where the processor has
// SSE2: the buffer is a whole number of eights long, so the last eight read stay inside it.
void NarrowSequence(const unsigned short (&sequence)[kSequenceMax], int count, char* bytes) {
    static_assert(kSequenceMax % 8 == 0);
#if defined(__SSE2__)
    for (int i = 0; i < count; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sequence + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(eight, eight));
    }
#else
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<char>(sequence[i]);
#endif
}

// What may follow ESC [ or CSI in a sequence that does not stop the batch-scroll count: digits,
// ";" and "[" ending in "m" or "C". Returns the position after it, or -1.
int SkipHarmlessSequence(const unsigned short* chars, int count, int i) {
    for (; i < count; ++i) {
        const unsigned short c = chars[i];
        if (IsDigit(c) || c == ';' || c == '[') continue;
        return c == 'm' || c == 'C' ? i + 1 : -1;
    }
    return -1;
}

}  // namespace

int PLAVAN::IsSequence(int* state, int character) {
    const int c = character & 0xFF;
    const int now = *state;
    // Inside a control sequence, where most steps are taken (no VT52 state is 3).
    if (now == 3) {
        *state = kEndsControlSequence[static_cast<std::size_t>(c)] ? 0 : 3;
        return 1;
    }
    if (EmulationNumber == EMU_VT52) {
        switch (now) {
            case 0:
                if (c != ESC) return 0;
                *state = 0x100;
                return 1;
            case 0x100:
                *state = c == 'Y' ? 2 : 0;
                return 1;
            case 2:
                *state = 1;
                return 1;
            default:  // the column byte of ESC Y completes it
                *state = 0;
                return 1;
        }
    }
    if (now == 0) {
        if (c == ESC) {
            *state = 1;
            return 1;
        }
        if (c == CSI && (IsVt220Class(EmulationNumber) || IsLinuxClass(EmulationNumber))) {
            *state = 3;
            return 1;
        }
        return 0;
    }
    const int next = c == '[' ? now | 2 : now;
    if (next == 3)
        *state = kEndsControlSequence[static_cast<std::size_t>(c)] ? 0 : 3;
    else if (next == 1)
        *state = kEndsEscapeSequence[static_cast<std::size_t>(c)] ? 0 : 1;
    else
        *state = 0;  // no other state is ever set; end whatever it was
    return 1;
}

void PLAVAN::PrintRun(const unsigned short* begin, const unsigned short* end) {
    if (end > begin) PrintText(begin, static_cast<int>(end - begin));
}

void PLAVAN::Receive(const unsigned short* chars, int count) {
    if (!chars) count = 0;
    if (count == -1) count = WideLength(chars);
    if (count < 0) count = 0;

    if (SequenceState == 0) BatchScroll(chars, count);

    const unsigned short* at = chars;
    const unsigned short* const end = chars + count;
    // An empty print still carries out a pending wrap.
    if (count == 0 && SequenceState == 0) PrintText(chars, 0);
    // Text and sequences take turns to the end of the block.
    while (at < end) {
        if (SequenceState != 0)
            at = ReceiveSequence(at, end);
        else
            at = ReceiveText(at, end);
    }
    CheckScreenState();
}

// Prints the text from `at` on, cut into runs and control characters, up to the end of the block
// or a character that opens a sequence; that one is collected. Returns the position after the
// last character taken.
const unsigned short* PLAVAN::ReceiveText(const unsigned short* at, const unsigned short* end) {
    const unsigned short* run = at;
    for (; at < end; ++at) {
        // Characters above 0xFF are always text, whatever their low byte says.
        if (*at <= 0xFF) {
            // (The host's session object is looked up each time: holding it would cost the loop
            // a register.)
            VekPublic->Session->AdvanceSequence(&SequenceState, *at, 1);
            if (SequenceState != 0) {
                PrintRun(run, at);
                if (CurrentSequencePtr - CurrentSequence >= kSequenceMax)
                    AssertMsg(0, "this->CurrentSequencePtr-this->CurrentSequence<ARRAYMAX(this->CurrentSequence)",
                              "vt", __LINE__, "PLAVAN::Receive", 0);
                CurrentSequence[0] = *at & 0xFF;
                CurrentSequencePtr = CurrentSequence + 1;
                return at + 1;
            }
        }
        const unsigned short c = *at;
        if (IsControlOrDel(c)) {
            PrintRun(run, at);
            // NUL and DEL are fill characters, dropped unless the printer takes everything.
            if ((c != 0 && c != DEL) || PrinterJob()) ControlChar(c, 1);
            run = at + 1;
        } else if (((c ^ *run) & 0x80) && at > run) {
            PrintRun(run, at);
            run = at;
        }
    }
    PrintRun(run, end);
    return end;
}

// Collects the characters of the open sequence from `at` on and runs it once it is complete.
// Returns the position after the last character taken.
const unsigned short* PLAVAN::ReceiveSequence(const unsigned short* at, const unsigned short* end) {
    VekSession* const session = VekPublic->Session;
    // The next free place is held here and stored when the loop ends; only the recogniser's state
    // goes through the host.
    unsigned short* next = CurrentSequencePtr;
    // A sequence that fills the buffer is complete there: nothing is ever stored past its end.
    unsigned short* const last = CurrentSequence + kSequenceMax - 1;
    for (; at < end; ++at) {
        unsigned short c = *at;
        if ((c & ~BS) == 0) {  // NUL or BS, with one test
            if (c == 0) {
                c = CR;
            } else {
                if (next > CurrentSequence) --next;
                continue;
            }
        }
        *next++ = c & 0xFF;
        if (next >= last)
            SequenceState = 0;
        else
            session->AdvanceSequence(&SequenceState, c, 1);
        if (SequenceState == 0) {
            CurrentSequencePtr = next;
            CompleteSequence();
            return at + 1;
        }
    }
    CurrentSequencePtr = next;
    return end;
}

void PLAVAN::CompleteSequence() {
    *CurrentSequencePtr = 0;
    const int length = static_cast<int>(CurrentSequencePtr - CurrentSequence);
    CurrentSequencePtr = CurrentSequence;
    // Executing works on its own copy and collects nothing, so the sequence stays as it is here.
    const unsigned short* seq = CurrentSequence;

    const char* text = nullptr;
    if (const VEKJOB job = PrinterJob(); job && !IsEndOfPrinting(seq)) {
        PrintSequence(job, seq);
        // On the ANSI emulations a printed sequence is not logged either.
        if (IsAnsi(EmulationNumber)) return;
    } else {
        text = Interpret(seq, length, EmulationNumber);
    }
    if (VekPublic->popts->capture_filter == 0) {
        std::array<char, kSequenceMax> bytes;
        NarrowSequence(CurrentSequence, length, bytes.data());
        VekPublic->LogSequence(bytes.data(), length);
    } else if (text) {
        VekPublic->LogSequence(text, static_cast<int>(std::char_traits<char>::length(text)));
    }
}

void PLAVAN::BatchScroll(const unsigned short* chars, int count) {
    if (!VekPublic->popts->batch_scroll) return;
    if ((Attributes & ((1 << 4) | (1 << 7))) || TopMargin != 0 || BottomMargin != Rows - 1 ||
        Background != 0 || CursorY != Rows - 1)
        return;
    const bool ansi = IsAnsi(EmulationNumber);
    int lines = 0;
    bool stopped = false;
    for (int i = 0; i < count && !stopped; ++i) {
        const unsigned short c = chars[i];
        if (c == BEL) return;
        if (c == LF) {
            ++lines;
        } else if (ansi && (c == ESC || c == CSI)) {
            const int next = SkipHarmlessSequence(chars, count, i + 1);
            if (next < 0)
                stopped = true;
            else
                i = next - 1;
        }
    }
    if (stopped) {
        if (lines < 2) return;
        --lines;
    }
    if (lines < 2) return;
    // The cursor moves up by the count, so it can be no more than the rows above the last.
    if (lines >= Rows) lines = Rows - 1;
    if (lines < 1) return;
    VekPublic->Screen->ScrollRect(0, 0, Columns - 1, Rows - 1, lines, 8);
    CursorY -= lines;
    VekPublic->Screen->SetCursor(CursorX, CursorY);
    ReadCursor();
}
