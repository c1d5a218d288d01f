// Character-set translation: a received run through G0-G3 as GL and GR invoke them, into the
// host's 16-bit characters; and a typed character back through a national set.

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plavan/charsets.h"
#include "plavan/emulations.h"
#include "plavan/plavan.h"

using namespace plavan;

namespace {

// Whether every character is below 0x80: eight at a time where the processor has SSE2, the last
// eight overlapping the ones before; four at a time, as one word, otherwise and for short runs.
bool AllBelow0x80(const unsigned short* chars, int count) {
#if defined(__SSE2__)
    if (count >= 8) {
        const auto eight = [chars](int at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
        };
        __m128i any = eight(count - 8);
        for (int i = 0; i + 8 < count; i += 8) any = _mm_or_si128(any, eight(i));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, _mm_set1_epi16(-0x80)),
                                                 _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    std::uint64_t any = 0;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint64_t four;
        std::memcpy(&four, chars + i, sizeof four);
        any |= four;
    }
    for (; i < count; ++i) any |= chars[i];
    return (any & 0xFF80FF80FF80FF80u) == 0;
}

// Each character below 0x100 through the table; those above stay. Returns bit 7 of the last one
// translated, -1 when there was none. (Kept out of line: plain text, the common case, then needs
// no registers saved for it.)
[[gnu::noinline]] int TranslateThrough(const unsigned short* table, unsigned short* chars, int count) {
    int lastHigh = -1;
    for (int i = 0; i < count; ++i) {
        const unsigned short c = chars[i];
        if (c > 0xFF) continue;
        lastHigh = c & 0x80;
        chars[i] = table[c];
    }
    return lastHigh;
}

}  // namespace

unsigned short PLAVAN::CodePageChar(int codepage, unsigned char byte) {
    for (const CODEPAGETABLE& table : CodePageTables)
        if (table.CodePage == codepage) return table.Chars[byte];
    CODEPAGETABLE& table = CodePageTables[static_cast<std::size_t>(NextCodePageTable)];
    NextCodePageTable = (NextCodePageTable + 1) % static_cast<int>(CodePageTables.size());
    for (int b = 0; b < 256; ++b)
        table.Chars[static_cast<std::size_t>(b)] = VekPublic->CodePages->ToWide(codepage, b);
    table.CodePage = codepage;
    return table.Chars[byte];
}

void PLAVAN::SingleShiftTo(int set) {
    // A second shift before the next character must not lose the set to return to.
    if (SingleShift < 0) SingleShift = GL;
    GL = set;
}

const PLAVAN::SETTABLE& PLAVAN::SetTable(int left, int right, int sessionCodePage) {
    const SETTABLE& last = SetTables[static_cast<std::size_t>(LastSetTable)];
    if (last.Left == left && last.Right == right && last.CodePage == sessionCodePage) [[likely]]
        return last;
    return FindSetTable(left, right, sessionCodePage);
}

const PLAVAN::SETTABLE& PLAVAN::FindSetTable(int left, int right, int sessionCodePage) {
    for (std::size_t t = 0; t < SetTables.size(); ++t) {
        const SETTABLE& table = SetTables[t];
        if (table.Left == left && table.Right == right && table.CodePage == sessionCodePage) {
            LastSetTable = static_cast<int>(t);
            return table;
        }
    }
    LastSetTable = NextSetTable;
    SETTABLE& table = SetTables[static_cast<std::size_t>(NextSetTable)];
    NextSetTable = (NextSetTable + 1) % static_cast<int>(SetTables.size());
    const bool sni = EmulationNumber == EMU_SNI97801;
    for (int c = 0; c < 256; ++c) {
        const int set = c < 0x80 ? left : right;
        const unsigned char byte = TranslateByte(set, static_cast<unsigned char>(c), sni);
        const int codepage = CharsetCodePage(set, sessionCodePage);
        table.Chars[static_cast<std::size_t>(c)] = CodePageChar(codepage ? codepage : sessionCodePage, byte);
    }
    table.AsciiSame = true;
    for (int c = 0; c < 0x80; ++c)
        table.AsciiSame = table.AsciiSame && table.Chars[static_cast<std::size_t>(c)] == c;
    table.Left = left;
    table.Right = right;
    table.CodePage = sessionCodePage;
    return table;
}

// The single shift applies to the first character only: translates up to and including it, with
// the set it invokes alone. Returns how many characters were taken; `lastSet` is the set used.
int PLAVAN::TranslateShifted(unsigned short* chars, int count, int sessionCodePage, int& lastSet) {
    int i = 0;
    for (; i < count && SingleShift >= 0; ++i) {
        const unsigned short c = chars[i];
        if (c > 0xFF) continue;
        lastSet = G[(c & 0x80 ? GR : GL) & 3];
        chars[i] = SetTable(lastSet, lastSet, sessionCodePage).Chars[c];
        GL = SingleShift;
        SingleShift = -1;
    }
    return i;
}

// The code page of a run that translation would leave as it is (no single shift pending, 7-bit
// text through sets that show it unchanged), or -1.
int PLAVAN::PlainRunCodePage(const unsigned short* chars, int count) {
    if (SingleShift >= 0) return -1;
    const int session = VekPublic->popts->codepage;
    if (!SetTable(G[GL & 3], G[GR & 3], session).AsciiSame || !AllBelow0x80(chars, count)) return -1;
    return CharsetCodePage(G[GL & 3], session);
}

int PLAVAN::TranslateRun(unsigned short* chars, int count) {
    const int session = VekPublic->popts->codepage;
    int lastSet = G[GL & 3];  // the set of the last character translated, G[GL] without any
    int i = 0;
    if (SingleShift >= 0) [[unlikely]]
        i = TranslateShifted(chars, count, session, lastSet);
    // GL's set for the left half, GR's for the right half, composed with their code pages.
    const SETTABLE& composed = SetTable(G[GL & 3], G[GR & 3], session);
    // Plain 7-bit text shown as it comes needs no change at all.
    if (composed.AsciiSame && i < count && AllBelow0x80(chars + i, count - i)) [[likely]]
        return CharsetCodePage(G[GL & 3], session);
    const int lastHigh = TranslateThrough(composed.Chars.data(), chars + i, count - i);
    if (lastHigh >= 0) lastSet = G[(lastHigh ? GR : GL) & 3];
    return CharsetCodePage(lastSet, session);
}

int PLAVAN::TranslateTyped(int character) const {
    const int set = G[GL & 3];
    if (set == CS_ASCII || set == CS_DECSUPPLEMENTAL || set == CS_DECGRAPHICS) return character;
    return TranslateTypedChar(set, character);
}
