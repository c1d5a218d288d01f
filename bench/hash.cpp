// HASH::Load of configuration files of 10,000 to 1,000,000 lines, against inih's ini_parse on
// the same lines (it only hands each pair to a callback and builds no table), and 100,000
// lookups of random keys in the loaded table. Files come in two orders: as Save writes them
// (sorted) and shuffled, as an edited file may be.
#include "vostel/stores/hash.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef HALVO_HAVE_INIH
#include <ini.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kLookups = 100000;

struct ConfigFile {
    std::string path;
    std::vector<std::string> keys;
};

// Keys that look like setup descriptions ("Shortcut1234", "Registry98"): long shared prefixes,
// so the order is decided past the first bytes often. A quarter of the values are paths with
// escaped backslashes.
std::vector<std::pair<std::string, std::string>> MakeLines(int n) {
    static const char* const words[] = {"File",     "Shortcut", "Target",   "Icon",   "Name",    "Folder",
                                        "Registry", "Service",  "Language", "Option", "Product", "Component",
                                        "Feature",  "Path",     "Value",    "Text"};
    std::mt19937 rng(static_cast<unsigned>(n));
    std::vector<std::pair<std::string, std::string>> lines;
    lines.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string key = std::string(words[rng() % 16]) + std::to_string(i);
        std::string value = rng() % 4 == 0 ? "C:\\\\Program Files\\\\Halvo\\\\" + key + ".dat"
                                           : "value text " + std::to_string(rng());
        lines.emplace_back(std::move(key), std::move(value));
    }
    return lines;
}

const ConfigFile& File(int n, bool sorted) {
    static std::map<std::pair<int, bool>, ConfigFile> files;
    auto& f = files[{n, sorted}];
    if (!f.path.empty()) return f;
    auto lines = MakeLines(n);
    if (sorted) {
        std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
            return std::lexicographical_compare(
                a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
        });
    } else {
        std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
    }
    const fs::path dir = fs::temp_directory_path() / ("bench_hash_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    f.path = (dir / (std::to_string(n) + (sorted ? "_sorted.cfg" : "_shuffled.cfg"))).string();
    std::ofstream out(f.path, std::ios::binary);
    for (const auto& [k, v] : lines) out << k << '=' << v << "\r\n";
    std::mt19937 rng(3);
    for (int i = 0; i < kLookups; ++i) f.keys.push_back(lines[rng() % lines.size()].first);
    return f;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("bench_hash_" + std::to_string(::getpid())), ec);
    }
} cleanup;

// Load alone: the table is freed outside the timing, and the freed memory given back to the
// system, so every load starts from the heap a program's first load meets. Without that, glibc
// keeps the memory of a freed small table for the next load but returns that of a large one,
// and the sizes would be measured under different conditions (page faults for one, none for
// the other).
void BM_HashLoad(benchmark::State& state) {
    const ConfigFile& f = File(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        auto h = std::make_unique<HASH>();
        if (!h->Load(f.path.c_str())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(h.get());
        state.PauseTiming();
        h.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Load and free: the whole life of a loaded table.
void BM_HashLoadAndFree(benchmark::State& state) {
    const ConfigFile& f = File(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        HASH h;
        if (!h.Load(f.path.c_str())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#ifdef HALVO_HAVE_INIH
int CountPair(void* user, const char*, const char* name, const char* value) {
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(value);
    ++*static_cast<long*>(user);
    return 1;
}

void BM_InihParse(benchmark::State& state) {
    const ConfigFile& f = File(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        long pairs = 0;
        if (ini_parse(f.path.c_str(), CountPair, &pairs) != 0 || pairs != state.range(0))
            state.SkipWithError("ini_parse failed");
        benchmark::DoNotOptimize(pairs);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
#endif

void BM_HashLookup(benchmark::State& state) {
    const ConfigFile& f = File(static_cast<int>(state.range(0)), false);
    HASH h;
    h.Load(f.path.c_str());
    for (auto _ : state) {
        for (const std::string& key : f.keys) benchmark::DoNotOptimize(h[key.c_str()].Buffer);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const int sorted : {1, 0})
        for (const int n : {10000, 100000, 1000000}) b->Args({n, sorted});
    // Medians of three interleaved runs (see ./run bench): the ratios between sizes and against
    // inih are read from these.
    b->ArgNames({"lines", "sorted"})
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_HashLoad)->Apply(Sizes);
BENCHMARK(BM_HashLoadAndFree)->Apply(Sizes);
#ifdef HALVO_HAVE_INIH
BENCHMARK(BM_InihParse)->Apply(Sizes);
#endif
BENCHMARK(BM_HashLookup)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("lines")
    ->Unit(benchmark::kMillisecond);

}  // namespace
