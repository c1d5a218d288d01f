// The host's code pages: 437 and 850 (the PC pages) and 1252 (Windows Latin 1), byte to 16-bit
// character and back. Unknown pages read bytes as Latin 1.
#pragma once

namespace vekhost {

bool KnownCodePage(int codepage);
unsigned short ByteToWide(int codepage, unsigned char byte);
// The byte of a character in the page, or -1 when the page has none.
int WideToByte(int codepage, unsigned short wide);

}  // namespace vekhost
