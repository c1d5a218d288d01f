/*
 * Sends the engine's formatted messages to a sink installed through SetConsoleSink or, when none
 * is installed, to the diagnostic log. Say returns early when ConsoleActive finds no reader, so
 * nothing is formatted for nobody. The mutex orders lines only on the sink path.
 */
#include "setup/services/unzip_console.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "vostel/os/logit.h"

namespace unzip {
namespace {

std::atomic<ConsoleSink> sink{nullptr};
std::mutex lines;  // the engine's worker threads speak one line at a time

}  // namespace

ConsoleSink SetConsoleSink(ConsoleSink next) {
    return sink.exchange(next);
}

bool ConsoleActive() {
    return sink.load() != nullptr || halvo::LoggingOn();
}

void Say(const char* fmt, ...) {
    if (!ConsoleActive()) return;
    char small[512];
    va_list args;
    va_start(args, fmt);
    va_list again;
    // vsnprintf consumes args, so a copy is kept for the second pass that a message of 512
    // characters or more needs.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    std::string text;
    if (n >= 0 && static_cast<std::size_t>(n) >= sizeof small) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, again);
        text.resize(static_cast<std::size_t>(n));
    } else if (n >= 0) {
        text.assign(small, static_cast<std::size_t>(n));
    }
    va_end(again);
    if (const ConsoleSink s = sink.load()) {
        std::lock_guard<std::mutex> lock(lines);
        s(text.c_str());
    } else {
        LOGIT("%s", text.c_str());
    }
}

}  // namespace unzip
