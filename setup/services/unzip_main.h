// The extraction engine's entry, driven like the command-line program:
//   unzip [-v|-l] [-q|-qq] [-o|-n|-f|-u] [-C] archive [pattern ...] [-x pattern ...] [-d folder]
// A first option "-Z", or a program name "zipinfo" or ending in "ii", lists only. "-v" also fills
// the listing tables. Messages go to the engine's console (the log). Returns a code of
// unzip_codes.h: the worst problem met.
#pragma once

int UnzipMain(int argc, const char* const argv[]);
