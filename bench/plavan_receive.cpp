// Received data through the terminal plug-in and the reference host: plain text screens, a
// full-screen application's mix of cursor addressing and text, and the same data in one-byte
// pieces. The reference is the host's screen write alone (the floor the emulation adds to).
// Generated streams of about 50 MB, as they come from a pty (lines end in CR LF) and fed in 4 KiB
// blocks at 80x24, are measured side by side with libvterm on the same bytes (when it is
// installed): plain text lines; coloured text with cursor moves every few words, once as lines
// that scroll and once addressed all over the screen; and many short lines, where nearly every
// line feed scrolls.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/terminal.h"

#ifdef HALVO_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

const vekhost::PluginModule& Module() {
    return vekhost::PluginModule::Shared(PLAVAN_MODULE_PATH);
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

constexpr std::size_t kStreamSize = 50'000'000;

// Lines of `shortest` to `longest` characters drawn from the `span` ones from `first` on.
std::string RandomLines(unsigned seed, int shortest, int longest, char first, int span) {
    std::mt19937 rng(seed);
    std::string text;
    text.reserve(kStreamSize + 100);
    while (text.size() < kStreamSize) {
        const int length = shortest + static_cast<int>(rng() % static_cast<unsigned>(longest - shortest + 1));
        for (int c = 0; c < length; ++c) text += static_cast<char>(first + rng() % static_cast<unsigned>(span));
        text += "\r\n";
    }
    return text;
}

// Printable lines of 10 to 79 characters.
std::string PlainLines() {
    return RandomLines(1, 10, 79, ' ', 95);
}

// Words of 2 to 9 letters; every few words (one to four) the colour or rendition changes, and
// every few words (one to six) the cursor moves. With `acrossScreen` the moves go to any
// position, to a column, right or up, so the cursor seldom reaches the last row and hardly
// anything scrolls (a full-screen application); without it they stay on the current line (to a
// position on it, to a column, right or left), and the lines scroll as a shell's coloured output
// does. About 0.7 sequences per word.
std::string ColouredText(bool acrossScreen) {
    std::mt19937 rng(2);
    std::string text;
    text.reserve(kStreamSize + 100);
    char sequence[32];
    int column = 0, row = 1;
    int untilColour = 1, untilMove = 1;
    while (text.size() < kStreamSize) {
        if (--untilColour == 0) {
            untilColour = 1 + static_cast<int>(rng() % 4);
            switch (rng() % 4) {
                case 0:
                    std::snprintf(sequence, sizeof sequence, "\x1b[0m");
                    break;
                case 1:
                    std::snprintf(sequence, sizeof sequence, "\x1b[1;3%dm", static_cast<int>(rng() % 8));
                    break;
                case 2:
                    std::snprintf(sequence, sizeof sequence, "\x1b[3%dm", static_cast<int>(rng() % 8));
                    break;
                default:
                    std::snprintf(sequence, sizeof sequence, "\x1b[4%d;3%dm", static_cast<int>(rng() % 8),
                                  static_cast<int>(rng() % 8));
                    break;
            }
            text += sequence;
        }
        const int length = 2 + static_cast<int>(rng() % 8);
        for (int c = 0; c < length; ++c) text += static_cast<char>('a' + rng() % 26);
        text += ' ';
        column += length + 1;
        if (--untilMove == 0) {
            untilMove = 1 + static_cast<int>(rng() % 6);
            switch (rng() % 4) {
                case 0:
                    if (acrossScreen) row = 1 + static_cast<int>(rng() % 24);
                    std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row,
                                  1 + static_cast<int>(rng() % 60));
                    column = 0;
                    break;
                case 1:
                    std::snprintf(sequence, sizeof sequence, "\x1b[%dG", 1 + static_cast<int>(rng() % 60));
                    column = 0;
                    break;
                case 2:
                    std::snprintf(sequence, sizeof sequence, "\x1b[%dC", 1 + static_cast<int>(rng() % 5));
                    break;
                default:
                    if (acrossScreen) {
                        const int up = 1 + static_cast<int>(rng() % 3);
                        std::snprintf(sequence, sizeof sequence, "\x1b[%dA", up);
                        row = std::max(1, row - up);
                    } else {
                        std::snprintf(sequence, sizeof sequence, "\x1b[%dD", 1 + static_cast<int>(rng() % 5));
                    }
                    break;
            }
            text += sequence;
        }
        if (column > 60) {
            text += "\r\n";
            column = 0;
            row = std::min(24, row + 1);
        }
    }
    return text;
}

// Lines of 1 to 8 characters.
std::string ShortLines() {
    return RandomLines(3, 1, 8, '!', 94);
}

using Stream = const std::string& (*)();

// One stream, generated once, through a fresh VT220 session in 4 KiB blocks per iteration.
void BM_Stream50MB(benchmark::State& state, Stream stream) {
    const std::string& data = stream();
    vekhost::Terminal t(Module(), 3);
    t.KeepCallRecords(false);
    t.SetCapturing(false);
    t.Start();
    for (auto _ : state) {
        for (std::size_t at = 0; at < data.size(); at += 4096)
            t.Feed(std::string_view(data).substr(at, 4096));
        benchmark::DoNotOptimize(t.Screen().Cell(0, 0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// Each stream is generated once and shared by the plug-in and the reference.
const std::string& PlainLinesStream() {
    static const std::string data = PlainLines();
    return data;
}
const std::string& ColouredLinesStream() {
    static const std::string data = ColouredText(false);
    return data;
}
const std::string& ColouredScreenStream() {
    static const std::string data = ColouredText(true);
    return data;
}
const std::string& ShortLinesStream() {
    static const std::string data = ShortLines();
    return data;
}

#ifdef HALVO_HAVE_VTERM
// The reference: libvterm turning the same bytes into its screen model (VTermScreen), 80x24, in
// 4 KiB writes.
void BM_Stream50MB_Vterm(benchmark::State& state, Stream stream) {
    const std::string& data = stream();
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (auto _ : state) {
        for (std::size_t at = 0; at < data.size(); at += 4096)
            vterm_input_write(vt, data.data() + at, std::min<std::size_t>(4096, data.size() - at));
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
        benchmark::DoNotOptimize(cell);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    vterm_free(vt);
}

#endif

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

// The side-by-side figures move by 10-25% with the machine's load from one minute to the next:
// each stream is measured ten times, and `./run bench` interleaves the runs of the plug-in and
// the reference, so their medians are taken under the same conditions. "min" is the least
// disturbed run of each (its time; the same function gives the lowest bytes_per_second).
void Repeated(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

}  // namespace

BENCHMARK_CAPTURE(BM_Stream50MB, PlainLines, &PlainLinesStream)->Apply(Repeated);
BENCHMARK_CAPTURE(BM_Stream50MB, ColouredLines, &ColouredLinesStream)->Apply(Repeated);
BENCHMARK_CAPTURE(BM_Stream50MB, ColouredScreen, &ColouredScreenStream)->Apply(Repeated);
BENCHMARK_CAPTURE(BM_Stream50MB, ShortLines, &ShortLinesStream)->Apply(Repeated);
#ifdef HALVO_HAVE_VTERM
BENCHMARK_CAPTURE(BM_Stream50MB_Vterm, PlainLines, &PlainLinesStream)->Apply(Repeated);
BENCHMARK_CAPTURE(BM_Stream50MB_Vterm, ColouredLines, &ColouredLinesStream)->Apply(Repeated);
BENCHMARK_CAPTURE(BM_Stream50MB_Vterm, ColouredScreen, &ColouredScreenStream)->Apply(Repeated);
BENCHMARK_CAPTURE(BM_Stream50MB_Vterm, ShortLines, &ShortLinesStream)->Apply(Repeated);
#endif
BENCHMARK(BM_PlainText);
BENCHMARK(BM_PlainTextHostOnly);
BENCHMARK(BM_FullScreenApplication);
BENCHMARK(BM_FullScreenApplicationByteByByte);
