// Character-set translation: a received run through G0-G3 as GL and GR invoke them, into the
// host's 16-bit characters; and a typed character back through a national set.

#include <algorithm>

#include "plavan/charsets.h"
#include "plavan/emulations.h"
#include "plavan/plavan.h"

using namespace plavan;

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

int PLAVAN::TranslateRun(unsigned short* chars, int count) {
    const int session = VekPublic->popts->codepage;
    const bool sni = EmulationNumber == EMU_SNI97801;
    int set = G[GL & 3];
    for (int i = 0; i < count; ++i) {
        const unsigned short c = chars[i];
        if (c > 0xFF) continue;
        set = G[(c & 0x80 ? GR : GL) & 3];
        const unsigned char byte = TranslateByte(set, static_cast<unsigned char>(c), sni);
        // Each character in its own set's code page, so a single-shifted one is shown right even
        // when the run goes on in another page.
        const int codepage = CharsetCodePage(set, session);
        chars[i] = CodePageChar(codepage ? codepage : session, byte);
        if (SingleShift >= 0) {
            GL = SingleShift;
            SingleShift = -1;
        }
    }
    return CharsetCodePage(set, session);
}

int PLAVAN::TranslateTyped(int character) const {
    const int set = G[GL & 3];
    if (set == CS_ASCII || set == CS_DECSUPPLEMENTAL || set == CS_DECGRAPHICS) return character;
    return TranslateTypedChar(set, character);
}
