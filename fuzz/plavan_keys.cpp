// Key events for the terminal plug-in, through the reference host: the first byte picks the
// emulation and the session's modes, the second the options; then every five bytes are one key
// event (flags, character, key code, scan code, character in code page 1252). Every emulation must
// take any key without a report, and send only what a terminal's keyboard can: characters of the
// typed key or one of its key sequences, never more than a key sequence holds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/terminal.h"
#include "vostel/os/assert.h"

namespace {

const vekhost::PluginModule& Module() {
    return vekhost::PluginModule::Shared(PLAVAN_MODULE_PATH);
}

[[noreturn]] void Fail(const char* what, std::size_t at) {
    std::fprintf(stderr, "%s at key byte %zu\n", what, at);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const int numbers[] = {2, 5, 3, 4, 14, 13, 15};
    const int number = numbers[data[0] % 7];
    static const char* const tokens[] = {"{del}",  "{nopad}", "{orig}",    "{color}",
                                         "{meta}", "{pfrow}", "{vt100fk}", "{utf8}"};
    std::string options = "[" + std::to_string(number) + "]";
    for (int bit = 0; bit < 8; ++bit)
        if (data[1] & (1 << bit)) options += tokens[bit];
    if (data[0] & 0x80) options += "{nrc:K}";
    options += "*";

    halvo::AssertCounter reports;
    vekhost::Terminal t(Module(), number);
    t.KeepCallRecords(false);
    t.Start(options.c_str());
    // Modes that change what keys send: keypad application, cursor keys, new-line, and VT52 mode.
    std::string modes;
    if (data[0] & 0x08) modes += "\x1b=";
    if (data[0] & 0x10) modes += "\x1b[?1h";
    if (data[0] & 0x20) modes += "\x1b[20h";
    if (data[0] & 0x40) modes += "\x1b[?2l";
    t.Feed(modes);
    t.SetMetaAllowed((data[1] & 0x80) == 0);
    t.ClearRecords();

    for (std::size_t at = 2; at + 5 <= size; at += 5) {
        KEYEVENT key{};
        key.flags =
            data[at] | data[at + 4] << 8 | static_cast<int>(static_cast<unsigned>(data[at + 3]) << 24);
        key.key = data[at + 1] | data[at + 2] << 16;
        const int consumed = t.Call([&](EmulatorBase& e) { return e.OnKey(&key); });
        if (consumed != 0 && consumed != 1) Fail("OnKey result neither 0 nor 1", at);
        // One key sends at most an ESC of Meta and a key sequence; the longest is six bytes, a
        // 16-bit character at most three in UTF-8.
        const std::string sent = t.Sent();
        if (sent.size() > 8) Fail("too much sent for one key", at);
        if (!sent.empty() && !consumed) Fail("sent for a key left to the host", at);
        if (reports.Count() != 0) Fail(reports.Last().condition.c_str(), at);
        t.ClearRecords();
    }
    return 0;
}
