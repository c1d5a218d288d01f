// ExecuteSequence: normalises one complete sequence (ESC [ becomes CSI, VT52 sequences are rewritten
// into their ANSI equivalents), parses the parameters of a control sequence and dispatches on its
// final character or on the character after ESC.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "plavan/charsets.h"
#include "plavan/emulations.h"
#include "plavan/plavan.h"
#include "vostel/os/assert.h"

using namespace plavan;

namespace {

// Upper bound on the units ExecuteSequence measures; a sequence that reaches it trips the assert
// and is cut to 1023 units.
constexpr int kSequenceMax = 1024;
// VT and CR can sit inside a control sequence. The parser skips them as white space, and
// ExecuteControl looks for them again to adjust cursor up and cursor forward.
constexpr unsigned short VT = 0x0B, CR = 0x0D;

constexpr bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
// The blank and the C0 range 0x09 to 0x0D, that is tab, LF, VT, FF and CR.
constexpr bool IsSpace(int c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// Appends ASCII text to a 16-bit buffer; returns the new length.
int Put(unsigned short* out, int at, int capacity, const char* text) {
    // Stops one unit short of capacity so the closing zero always fits, which needs at below
    // capacity. Returning the new length lets calls nest: Put(out, Put(out, 0, cap, csi), cap,
    // text) writes CSI and then the text.
    for (; *text && at < capacity - 1; ++text) out[at++] = static_cast<unsigned char>(*text);
    out[at] = 0;
    return at;
}

}  // namespace

namespace plavan {

int WideLength(const unsigned short* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

// Searches all Length units, the introducer and final included, not only the parameters.
bool CSIPARAMS::Contains(unsigned short c) const {
    return std::find(Text, Text + Length, c) != Text + Length;
}

// seq[0] is the introducer, either CSI or the "[" that Interpret leaves in its place, so parsing
// starts at index 1. The final is the last unit; a sequence of one unit gets 0.
CSIPARAMS ParseControlSequence(const unsigned short* seq, int length) {
    CSIPARAMS p;
    p.Text = seq;
    p.Length = length;
    p.Final = length > 1 ? seq[length - 1] : 0;
    int i = 1;
    // Only one "?" or ">" is skipped as the private marker.
    if (i < length && (seq[i] == '?' || seq[i] == '>')) {
        p.Private = true;
        ++i;
    }
    // The first character after any marker decides below whether the sequence has parameters at
    // all.
    const int first = i < length ? seq[i] : 0;
    // One pass: each parameter takes digits and skips white space, and the first other character
    // ends it. How many count is known only at the end: one more than the ";" (at most 11).
    int semicolons = 0, k = 0, value = 0;
    for (; i < length; ++i) {
        const int c = seq[i];
        // The subtraction is done unsigned, so characters below '0' wrap to a large value, and one
        // comparison rejects both sides of the digit range.
        if (const unsigned digit = static_cast<unsigned>(c - '0'); digit <= 9) {
            // Held at the largest value once it would pass it.
            static_assert(CSIPARAMS::kValueMax == 99999);
            // Example: 999999 runs 9, 99, 999, 9999, 99999 and then stays at 99999, since 99999 is
            // not below 10000.
            value = value < 10000 ? value * 10 + static_cast<int>(digit) : CSIPARAMS::kValueMax;
            continue;
        }
        // A ";" both ends a parameter and is counted. Any other character that is not a digit or
        // space only ends it: a colon, an intermediate such as '"', or the final itself.
        if (c == ';')
            ++semicolons;
        else if (IsSpace(c))
            continue;
        // Parameters past kMax are dropped, though their ";" are still counted. Example: in ESC [
        // 3:5;7H the values 3, 5 and 7 are stored at k 0, 1 and 2.
        if (k < CSIPARAMS::kMax) p.P[k++] = value;
        value = 0;
    }
    // Stores the value still open at the end, which is 0 whenever the final closed the last
    // parameter.
    if (k < CSIPARAMS::kMax) p.P[k] = value;
    semicolons = std::min(semicolons, CSIPARAMS::kMax - 1);
    p.HasSemicolon = semicolons > 0;
    // ESC [ H has no ";" and neither a digit nor white space after the introducer, so it gets
    // Count 0 and NoParams. ESC [ followed by a blank and H gets Count 1 with P[0] 0.
    if (semicolons == 0 && !IsDigit(first) && !IsSpace(first)) {
        p.NoParams = true;
        p.Count = 0;
    } else {
        p.Count = semicolons + 1;
    }
    // What was taken beyond the parameters that count reads as 0.
    for (int j = p.Count; j <= k && j < CSIPARAMS::kMax; ++j)
        if (p.P[j]) p.P[j] = 0;
    return p;
}

}  // namespace plavan

const char* PLAVAN::ExecuteSequence(const char* ctrlseq, int emulation) {
    unsigned short wide[64];
    int n = 0;
    // Each byte is widened as unsigned char, so bytes of 0x80 and above keep their value instead
    // of going negative. The input is cut to 63 bytes so the terminator fits. FullReset uses this
    // form for ESC 7.
    for (; ctrlseq[n] && n < 63; ++n) wide[n] = static_cast<unsigned char>(ctrlseq[n]);
    wide[n] = 0;
    return ExecuteSequence(wide, emulation);
}

const char* PLAVAN::ExecuteSequence(const unsigned short* ctrlseq, int emulation) {
    if (!ctrlseq) return nullptr;
    // While PrinterJob returns a job, each sequence goes to the job through PrintSequence instead
    // of being executed. The one exception is a sequence that IsEndOfPrinting accepts.
    if (const VEKJOB job = PrinterJob(); job && !IsEndOfPrinting(ctrlseq)) {
        PrintSequence(job, ctrlseq);
        return nullptr;
    }
    int length = 0;
    while (length < kSequenceMax && ctrlseq[length]) ++length;
    // The assert reports the overlong sequence; execution still goes on with its first 1023 units.
    if (length >= kSequenceMax) {
        AssertMsg(0, "wcslen(ctrlseq)<ARRAYMAX(sequence)", "vt", __LINE__, "PLAVAN::ExecuteSequence", 0);
        length = kSequenceMax - 1;
    }
    return Interpret(ctrlseq, length, emulation);
}

const char* PLAVAN::Interpret(const unsigned short* seq, int length, int emulation) {
    // Nothing here changes the sequence, so it is read where it lies; only VT52 rewriting needs
    // room of its own.
    unsigned short rewritten[32];
    // A VT52 sequence is rewritten into its ANSI form and then handled by VT102 rules. A length of
    // 0 means Vt52ToAnsi has no translation, and the sequence is dropped.
    if (emulation == EMU_VT52) {
        length = Vt52ToAnsi(seq, rewritten, 32);
        if (length == 0) return nullptr;
        seq = rewritten;
        emulation = EMU_VT102;
    }
    // ESC [ counts as the single character CSI: the "[" takes its place.
    bool control = length > 0 && seq[0] == CSI;
    // Dropping the ESC leaves "[" at seq[0], where the parser expects the introducer, so both
    // introducers parse the same from index 1.
    if (length >= 2 && seq[0] == ESC && seq[1] == '[') {
        ++seq;
        --length;
        control = true;
    }
    // Each sequence whose last unit is 'C', such as cursor forward, first makes the same
    // ControlChar(0, 0) call that FullReset makes.
    if (length > 0 && seq[length - 1] == 'C') ControlChar(0, 0);

    // The text a handler returns is handed back to ExecuteSequence's caller; examples are "\r\n"
    // after an index or "\b" after cursor back. nullptr means there is none.
    if (control) return ExecuteControl(ParseControlSequence(seq, length), emulation);
    return ExecuteEscape(seq, length, emulation);
}

// Returns the number of units written to out. It returns 0 for anything without an ANSI
// equivalent, including input that does not start with ESC.
int PLAVAN::Vt52ToAnsi(const unsigned short* in, unsigned short* out, int capacity) const {
    out[0] = 0;
    if (in[0] != ESC) return 0;
    // CSI is written as one unit. Put reads it back through unsigned char, so a value above 0x7F
    // is not sign-extended.
    const char csi[] = {static_cast<char>(CSI), 0};
    int n = 0;
    switch (in[1]) {
        case 'A':
        case 'B':
        case 'C':
        case 'D': {
            const char final[] = {static_cast<char>(in[1]), 0};
            // Cursor moves keep their letter and gain a CSI with no parameters, which
            // ExecuteControl reads as a count of 1.
            n = Put(out, Put(out, 0, capacity, csi), capacity, final);
            break;
        }
        case 'H':
            n = Put(out, Put(out, 0, capacity, csi), capacity, "1;1H");
            break;
        case 'I':
            n = Put(out, 0, capacity, "\x1bM");
            break;
        case 'J':
            n = Put(out, Put(out, 0, capacity, csi), capacity, "0J");
            break;
        case 'K':
            n = Put(out, Put(out, 0, capacity, csi), capacity, "0K");
            break;
        case 'Y': {
            // ESC Y needs a row byte and a column byte after it; without both, the sequence is
            // dropped.
            if (!in[2] || !in[3]) return 0;
            // Position bytes below the blank would give negative numbers; they mean the first row
            // or column.
            char position[32];
            // Each byte less 31 gives a 1-based number, so a blank means row or column 1. Example:
            // ESC Y % % has bytes of 37, giving CSI 6;6H, which is row 5 and column 5 counted from
            // 0.
            std::snprintf(position, sizeof position, "%d;%dH", std::max(0, in[2] - 31),
                          std::max(0, in[3] - 31));
            n = Put(out, Put(out, 0, capacity, csi), capacity, position);
            break;
        }
        case '<':
            // Leaving VT52 mode goes through the ANSI-mode set, CSI ? 2 h, which SetModes handles
            // like any other mode.
            n = Put(out, Put(out, 0, capacity, csi), capacity, "?2h");
            break;
        case '=':
            n = Put(out, 0, capacity, "\x1b=");
            break;
        case '>':
            n = Put(out, 0, capacity, "\x1b>");
            break;
        default:  // ESC F, ESC G, ESC Z and the rest are ignored
            return 0;
    }
    return n;
}

const char* PLAVAN::ExecuteEscape(const unsigned short* seq, int length, int emulation) {
    // c is the character after ESC and next the one after it; characters that are not there read
    // as 0 and fall to the default.
    const int c = length > 1 ? seq[1] : 0;
    const int next = length > 2 ? seq[2] : 0;
    switch (c) {
        case '7':
            SaveCursor();
            return nullptr;
        case '8':
            RestoreCursor();
            return nullptr;
        case 'D':
            Index(false, true);
            return "\r\n";
        case 'E':
            // The pending wrap is dropped and the column set to 0 before indexing, so the next
            // character lands in column 0 of the new row.
            PendingWrap = 0;
            CursorX = 0;
            Index(false, false);
            return "\r\n";
        case 'M':
            ReverseIndex();
            return "\r\n";
        case 'H':
            SetTabStop(CursorX, true);
            return nullptr;
        case '=':
            KeypadMode = 1;
            return nullptr;
        case '>':
            KeypadMode = 0;
            return nullptr;
        case 'c':
            // Resets to the instance's own EmulationNumber, not to the emulation argument, which
            // Interpret turns into VT102 for rewritten VT52 sequences.
            FullReset(EmulationNumber, nullptr);
            return nullptr;
        case 'Z':
            Identify(emulation);
            return nullptr;
        case 'n':
        case 'o':
            GL = c == 'n' ? 2 : 3;
            return nullptr;
        case '~':
            GR = 1;
            return nullptr;
        case '}':
            GR = 2;
            return nullptr;
        case '|':
            GR = 3;
            return nullptr;
        case 'N':
        case 'O':
            SingleShiftTo(c == 'N' ? 2 : 3);
            return nullptr;
        case '(':
        case ')':
        case '*':
        case '+': {
            const int set = CharsetByDesignator(next);
            // The intermediate's position in "()*+" picks G0 to G3. An unknown designator gives a
            // negative result and leaves the set as it was.
            if (set >= 0) G[std::string_view("()*+").find(static_cast<char>(c))] = set;
            return nullptr;
        }
        case '#':
            if (next >= '3' && next <= '6') {
                // ESC # 3 to 6 give the cursor row a line attribute equal to the digit.
                VekPublic->Screen->SetLineAttribute(7, CursorY, next - '0');
            } else if (next == '8') {
                // ESC # 8 fills every cell with 'E' and leaves the cursor where it was.
                VekPublic->Screen->FillChars('E', Rows * Columns, 0, 0, -1);
            }
            return nullptr;
        case ' ':
            // Only an xterm instance switches: ESC space G turns 8-bit controls on, and ESC space
            // F turns them off.
            if (EmulationNumber == EMU_XTERM && (next == 'F' || next == 'G')) Controls8Bit = next == 'G';
            return nullptr;
        default:
            return nullptr;
    }
}

const char* PLAVAN::ExecuteControl(const CSIPARAMS& p, int emulation) {
    // Count for the simple functions: a missing or 0 first parameter means 1.
    const int n = p.P[0] ? p.P[0] : 1;
    switch (p.Final) {
        case '@':
            if (emulation != EMU_VT100) InsertChars(n);
            return nullptr;
        case 'A': {
            // A VT inside the sequence takes one row off: from row 9, ESC [ 2 VT A ends on row 8.
            const int up = p.Contains(VT) ? n - 1 : n;
            // A cursor at or below the top margin stops at it; one above the region stops at row
            // 0.
            const int limit = CursorY >= TopMargin ? TopMargin : 0;
            MoveCursor(CursorX, std::max(limit, CursorY - up));
            return nullptr;
        }
        case 'B': {
            // Likewise downward: at or above the bottom margin the limit is that margin, and below
            // it the limit is the last row.
            const int limit = CursorY <= BottomMargin ? BottomMargin : Rows - 1;
            MoveCursor(CursorX, std::min(limit, CursorY + n));
            return "\n";
        }
        case 'C': {
            // A CR inside the sequence counts from column 0: from column 9, ESC [ CR 3 C ends on
            // column 3.
            const int from = p.Contains(CR) ? 0 : CursorX;
            MoveCursor(std::min(Columns - 1, from + n), CursorY);
            return " ";
        }
        case 'D':
            MoveCursor(std::max(0, CursorX - n), CursorY);
            return "\b";
        case 'G':
            // Column n is 1-based and clamped to Columns first: ESC [ 200 G on 80 columns gives
            // column 79.
            MoveCursor(std::min(n, Columns) - 1, CursorY);
            return nullptr;
        case 'H':
        case 'f':
            return CursorPosition(p, false);
        case 'd':
            return CursorPosition(p, true);
        case 'J':
            return EraseInDisplay(p, emulation);
        case 'K':
            EraseInLine(p, emulation);
            return nullptr;
        case 'L':
            ScrollFromCursor(n, 2);
            return nullptr;
        case 'M':
            ScrollFromCursor(n, 8);
            return nullptr;
        case 'P':
            DeleteChars(n);
            return nullptr;
        case 'S':
            ScrollRegion(n, 8);
            return nullptr;
        case 'T':
            ScrollRegion(n, 2);
            return nullptr;
        case 'X':
            EraseChars(n);
            return nullptr;
        case 'g':
            // Missing or 0 clears the stop at the cursor, and 3 clears all of them; other values
            // do nothing.
            if (p.P[0] == 0) {
                SetTabStop(CursorX, false);
            } else if (p.P[0] == 3) {
                std::fill(std::begin(TabStops), std::end(TabStops), 0);
            }
            return nullptr;
        case 'h':
        case 'l':
            SetModes(p, p.Final == 'h', emulation);
            return nullptr;
        case 'i':
            // Media copy: printer-controller mode (the host keeps the job), print screen and print
            // line. The "?" forms (auto print) are not supported.
            if (p.Private) return nullptr;
            if (p.P[0] == 5) VekPublic->Session->PrinterControl(5, 0);
            if (p.P[0] == 4) VekPublic->Session->PrinterControl(4, 0);
            if (p.P[0] == 0 || p.P[0] == 1) PrintRows(p.P[0] == 1);
            return nullptr;
        case 'm':
            SelectGraphicRendition(p, emulation);
            return nullptr;
        case 'p':
            // On SNI97801 only CSI 6 p and CSI 7 p act, passing 0 or 1 to SetLineAttribute. On
            // every other emulation, any CSI p, private or not, is a full reset.
            if (emulation == EMU_SNI97801) {
                if (p.P[0] == 6 || p.P[0] == 7) VekPublic->Screen->SetLineAttribute(2, p.P[0] - 6, 0);
            } else {
                FullReset(EmulationNumber, nullptr);
            }
            return nullptr;
        case 'q':
            // Elsewhere a first parameter of 1 gives SetAttribute(9), and anything else gives -9.
            // Intermediates are not looked at, so CSI 1 " q and CSI 1 q act alike.
            if (IsVt100Class(emulation))
                LoadLeds(p);
            else
                VekPublic->Screen->SetAttribute(p.P[0] == 1 ? 9 : -9);
            return nullptr;
        case 'r':
            SetScrollingRegion(p);
            return nullptr;
        case 's':
            // CSI s and CSI u share the ESC 7 and ESC 8 paths.
            SaveCursor();
            return nullptr;
        case 'u':
            RestoreCursor();
            return nullptr;
        case 'c':
        case 'n':
        case 't':
            return Report(p, emulation);
        default:
            return nullptr;
    }
}
