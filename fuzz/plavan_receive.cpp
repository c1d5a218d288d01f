// Received data for the terminal plug-in, through the reference host: the first byte picks the
// emulation and the session settings, then each piece is a length byte and that many bytes. Every
// emulation must survive any input and never ask the host for anything off the screen.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/terminal.h"

namespace {

const vekhost::PluginModule& Module() {
    static const std::unique_ptr<vekhost::PluginModule> module = [] {
        std::string error;
        auto loaded = vekhost::PluginModule::Load(PLAVAN_MODULE_PATH, &error);
        if (!loaded) {
            std::fprintf(stderr, "cannot load %s: %s\n", PLAVAN_MODULE_PATH, error.c_str());
            std::abort();
        }
        return loaded;
    }();
    return *module;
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
    vekhost::Terminal t(Module(), numbers[setup % 7], settings);
    t.KeepCallRecords(false);
    t.Start(setup & 0x40 ? "[3]{nrc:K}*" : nullptr);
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
    }
    return 0;
}
