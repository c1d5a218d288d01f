// Test support: the plug-in loaded once by its name, as a host does, and sessions of the reference
// host around it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "host/terminal.h"

namespace plavantest {

inline const vekhost::PluginModule& Module() {
    static const std::unique_ptr<vekhost::PluginModule> module = [] {
        std::string error;
        auto loaded = vekhost::PluginModule::Load("plavan", &error);
        if (!loaded) {
            std::fprintf(stderr, "cannot load plavan: %s\n", error.c_str());
            std::abort();
        }
        return loaded;
    }();
    return *module;
}

inline std::unique_ptr<vekhost::Terminal> Open(int number, vekhost::Terminal::SETTINGS settings = {},
                                               const char* options = nullptr) {
    auto terminal = std::make_unique<vekhost::Terminal>(Module(), number, settings);
    terminal->Start(options);
    return terminal;
}

// Feeds the bytes in pieces of the given size (0: all at once).
inline void FeedInChunks(vekhost::Terminal& t, std::string_view bytes, std::size_t chunk) {
    if (chunk == 0) chunk = bytes.size() ? bytes.size() : 1;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) t.Feed(bytes.substr(at, chunk));
}

struct CURSOR {
    int x, y;
    bool operator==(const CURSOR&) const = default;
};

inline CURSOR CursorOf(vekhost::Terminal& t) {
    return {t.Screen().CursorX(), t.Screen().CursorY()};
}

inline std::ostream& operator<<(std::ostream& os, const CURSOR& c) {
    return os << "(" << c.x << "," << c.y << ")";
}

// One letter per cell of a row's first n cells: "." none, B bold, F faint, U underline, K blink,
// R reverse, I invisible, P protected, "+" for more than one.
inline std::string Renditions(vekhost::Terminal& t, int row, int n) {
    std::string out;
    for (int c = 0; c < n; ++c) {
        const unsigned attr = t.Screen().Cell(c, row).attr;
        char letter = '.';
        for (const auto& [bit, name] :
             {std::pair{1, 'B'}, {2, 'F'}, {4, 'U'}, {5, 'K'}, {7, 'R'}, {8, 'I'}, {9, 'P'}})
            if (attr & (1u << bit)) letter = letter == '.' ? name : '+';
        out += letter;
    }
    return out;
}

// The foreground (or background) colour index of a row's first n cells, one digit each.
inline std::string Colours(vekhost::Terminal& t, int row, int n, bool background = false) {
    std::string out;
    for (int c = 0; c < n; ++c) {
        const vekhost::CELL& cell = t.Screen().Cell(c, row);
        out += static_cast<char>('0' + (background ? cell.bg : cell.fg) % 10);
    }
    return out;
}

}  // namespace plavantest
