// Received data through the terminal plug-in and the reference host: plain text screens, a
// full-screen application's mix of cursor addressing and text, and the same data in one-byte
// pieces. The reference is the host's screen write alone (the floor the emulation adds to).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

std::string PlainText() {
    std::string text;
    for (int line = 0; line < 2000; ++line) {
        for (int c = 0; c < 78; ++c) text += static_cast<char>('!' + (line + c) % 90);
        text += "\r\n";
    }
    return text;
}

std::string FullScreenApplication() {
    std::string text;
    char position[32];
    for (int frame = 0; frame < 40; ++frame) {
        text += "\x1b[H\x1b[2J";
        for (int row = 1; row <= 24; ++row) {
            std::snprintf(position, sizeof position, "\x1b[%d;%dH", row, 1 + (row * 7) % 20);
            text += position;
            text += "\x1b[1m field \x1b[m";
            text += std::string(40, static_cast<char>('a' + row % 26));
            text += "\x1b[K";
        }
    }
    return text;
}

void Feed(benchmark::State& state, const std::string& data, std::size_t piece) {
    vekhost::Terminal t(Module(), 3);
    t.KeepCallRecords(false);
    t.Start();
    for (auto _ : state) {
        for (std::size_t at = 0; at < data.size(); at += piece)
            t.Feed(std::string_view(data).substr(at, piece));
        t.ClearRecords();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_PlainText(benchmark::State& state) {
    Feed(state, PlainText(), 4096);
}
void BM_FullScreenApplication(benchmark::State& state) {
    Feed(state, FullScreenApplication(), 4096);
}
void BM_FullScreenApplicationByteByByte(benchmark::State& state) {
    Feed(state, FullScreenApplication(), 1);
}

// The host's own work for plain text: the same characters written straight into the buffer.
void BM_PlainTextHostOnly(benchmark::State& state) {
    const std::string data = PlainText();
    std::vector<unsigned short> line(78);
    vekhost::ScreenBuffer screen(80, 24);
    for (auto _ : state) {
        for (std::size_t at = 0; at + 80 <= data.size(); at += 80) {
            for (int c = 0; c < 78; ++c)
                line[static_cast<std::size_t>(c)] = static_cast<unsigned char>(data[at + c]);
            screen.SetCursor(0, 23);
            screen.Write(line.data(), 78);
            screen.Scroll(0, 0, 79, 23, 1, 8);
        }
        benchmark::DoNotOptimize(screen.Cell(0, 0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

}  // namespace

BENCHMARK(BM_PlainText);
BENCHMARK(BM_PlainTextHostOnly);
BENCHMARK(BM_FullScreenApplication);
BENCHMARK(BM_FullScreenApplicationByteByByte);
