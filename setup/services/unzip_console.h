// The extraction engine's console: listings and diagnostics are text lines that go to the
// diagnostic log, never to a terminal, since the engine runs inside windowed programs. Tests put
// their own sink in place to read what the engine said.
#pragma once

#include <string>

namespace unzip {

// Receives each message, a line ending in "\n". The default writes it to the log with LOGIT.
using ConsoleSink = void (*)(const char* text);

// Puts sink in force (nullptr: the default); returns the sink it replaced.
ConsoleSink SetConsoleSink(ConsoleSink sink);

// Whether anyone reads messages now; callers skip formatting long listings when not.
bool ConsoleActive();

// Formats and sends one message.
void Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace unzip
