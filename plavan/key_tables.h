// The key tables: key names and the characters each sends, one table for VT52, one for the VT100
// and VT220 classes and one for the Linux class. LookupKey finds a name, without regard to case,
// in the table of an emulation.
#pragma once

namespace plavan {

// Copies the characters of the key name for the emulation into out (NUL-terminated) and returns
// their number; 0 when the name is unknown, the emulation has no table, or out cannot hold them
// (out is then left as it was). With 8-bit controls on (xterm), ESC [ comes out as the one byte CSI.
int LookupKey(int emulation, const char* name, char* out, int capacity, bool controls8Bit);

}  // namespace plavan
