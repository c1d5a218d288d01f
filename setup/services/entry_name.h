// How an entry's stored name becomes the name the engine lists, matches and writes: names from
// the original platform's file systems are turned from the OEM code page (437) into UTF-8, "\" is
// a separator like "/", and names from hosts with upper-case-only file systems are lower-cased.
#pragma once

#include <string>
#include <string_view>

namespace unzip {

// The "made by" hosts whose names are lower-cased and matched without regard to case: MS-DOS FAT
// (0), VM/CMS (4), Atari ST (5), CP/M (9) and TOPS-20 (10).
bool LowerCaseHost(int host);

// The engine's name for a stored name. host is the high byte of "version made by"; utf8 is general
// purpose flag bit 11. unicodePath, when not empty, is a UTF-8 name from the archive's Unicode path
// field that replaces the stored one.
std::string EntryName(std::string_view stored, int host, bool utf8, std::string_view unicodePath);

}  // namespace unzip
