// Character-set translation: a received run through G0-G3 as GL and GR invoke them, into the
// host's 16-bit characters; and a typed character back through a national set.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "plavan/charsets.h"
#include "plavan/emulations.h"
#include "plavan/plavan.h"

using namespace plavan;

namespace {

// Whether every character is below 0x80: four at a time, as one word.
bool AllBelow0x80(const unsigned short* chars, int count) {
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
    // A single shift applies to the first character only.
    for (; i < count && SingleShift >= 0; ++i) {
        const unsigned short c = chars[i];
        if (c > 0xFF) continue;
        lastSet = G[(c & 0x80 ? GR : GL) & 3];
        chars[i] = SetTable(lastSet, lastSet, session).Chars[c];
        GL = SingleShift;
        SingleShift = -1;
    }
    // GL's set for the left half, GR's for the right half, composed with their code pages.
    const unsigned short* table = SetTable(G[GL & 3], G[GR & 3], session).Chars.data();
    int lastHigh = -1;  // bit 7 of the last character of the rest, -1 for none
    for (; i < count; ++i) {
        const unsigned short c = chars[i];
        if (c > 0xFF) continue;
        lastHigh = c & 0x80;
        chars[i] = table[c];
    }
    if (lastHigh >= 0) lastSet = G[(lastHigh ? GR : GL) & 3];
    return CharsetCodePage(lastSet, session);
}

int PLAVAN::TranslateTyped(int character) const {
    const int set = G[GL & 3];
    if (set == CS_ASCII || set == CS_DECSUPPLEMENTAL || set == CS_DECGRAPHICS) return character;
    return TranslateTypedChar(set, character);
}
