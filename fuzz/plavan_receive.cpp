// Received data for the terminal plug-in, through the reference host: the first byte picks the
// emulation and the session settings, then each piece is a length byte and that many bytes. Every
// emulation must survive any input, never ask the host for anything off the screen, and never
// leave its scrolling region or saved cursor off the screen (the instance reports that at the end
// of every block). Whatever it sends back must be whole, well-formed replies: a control sequence
// with a reply's final, the window title between ESC ] 0 ; and BEL without a control character in
// it (the host's title holds some), or the SNI97801 identification.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/terminal.h"
#include "vostel/os/assert.h"

namespace {

const vekhost::PluginModule& Module() {
    return vekhost::PluginModule::Shared(PLAVAN_MODULE_PATH);
}

// Length of the well-formed reply at the start of the text, or 0.
std::size_t ReplyLength(const std::string& s, std::size_t at) {
    if (s.compare(at, 6, "\x1bPtA\x1b\\") == 0) return 6;
    if (s.compare(at, 4, "\x1b]0;") == 0) {
        for (std::size_t i = at + 4; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == 0x07) return i + 1 - at;
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
        }
        return 0;
    }
    if (s.compare(at, 2, "\x1b[") != 0) return 0;
    std::size_t i = at + 2;
    if (i < s.size() && s[i] == '?') ++i;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if ((c >= '0' && c <= '9') || c == ';') continue;
        return c == 'c' || c == 'n' || c == 'R' || c == 't' ? i + 1 - at : 0;
    }
    return 0;
}

void CheckReplies(const std::string& sent, std::size_t at) {
    for (std::size_t i = 0; i < sent.size();) {
        const std::size_t n = ReplyLength(sent, i);
        if (n == 0) {
            std::fprintf(stderr, "malformed reply after %zu bytes at %zu of %zu\n", at, i, sent.size());
            std::abort();
        }
        i += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const int numbers[] = {2, 5, 3, 4, 14, 13, 15};
    const std::uint8_t setup = data[0];
    vekhost::Terminal::SETTINGS settings;
    settings.captureFilter = setup >> 3 & 1;
    settings.batchScroll = setup >> 4 & 1;
    if (setup & 0x20) {
        settings.columns = 13;
        settings.rows = 4;
    }
    halvo::AssertCounter reports;
    vekhost::Terminal t(Module(), numbers[setup % 7], settings);
    t.KeepCallRecords(false);
    static const char* const options[] = {"[3]{nrc:K}*", "[13]{csribm}*", "[5]{csrasc}{color}*",
                                          "[2]{color}*"};
    t.Start(setup & 0x40 ? options[setup % 4] : nullptr);
    t.Window().SetTitle("T\x1b]2;\x07\x9b\x7f\x85\xe9|");
    const bool wide = setup & 0x80;

    std::size_t at = 1;
    while (at < size) {
        const std::size_t wanted = data[at++];
        const std::size_t piece = std::min(wanted, size - at);
        if (wide) {
            std::u16string chars;
            for (std::size_t i = at; i + 1 < at + piece; i += 2)
                chars += static_cast<char16_t>(data[i] | data[i + 1] << 8);
            t.Feed(chars);
        } else {
            t.Feed(std::string_view(reinterpret_cast<const char*>(data + at), piece));
        }
        at += piece;
        const vekhost::ScreenBuffer& screen = t.Screen();
        if (screen.OffScreenRequests() != 0 || screen.CursorX() < 0 || screen.CursorX() >= screen.Columns() ||
            screen.CursorY() < 0 || screen.CursorY() >= screen.Rows()) {
            std::fprintf(stderr, "off the screen after %zu bytes\n", at);
            std::abort();
        }
        CheckReplies(t.Sent(), at);
        t.ClearRecords();
        if (reports.Count() != 0) {
            std::fprintf(stderr, "report after %zu bytes: %s\n", at, reports.Last().condition.c_str());
            std::abort();
        }
    }
    return 0;
}
