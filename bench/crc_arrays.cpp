// CRC over 256 MiB against zlib's crc32; STRINGARRAY::Load of a million-line file against
// std::getline into a vector; sorting a million numeric items against std::sort with atoi.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vostel/core/crc.h"
#include "vostel/core/stringarray.h"

namespace {

// 256 << 20 is 268,435,456 bytes (256 MiB), which still fits in an int. The byte counts multiply
// it by state.iterations(), a 64-bit count, so that product cannot overflow.
constexpr int kCrcBytes = 256 << 20;
constexpr int kLines = 1000000;

// The data is built on the first call and kept for the whole run, so both CRC benchmarks hash the
// same bytes. The fixed seed makes those bytes the same on every run, and the filling happens
// before either timing loop starts.
const std::vector<char>& CrcData() {
    static const std::vector<char> data = [] {
        std::vector<char> d(kCrcBytes);
        std::mt19937 rng(1);
        // Each draw is 32 bits; the cast keeps only its low byte.
        for (auto& c : d) c = static_cast<char>(rng());
        return d;
    }();
    return data;
}

void BM_CrcUpdateCrc(benchmark::State& state) {
    const auto& data = CrcData();
    for (auto _ : state) {
        // Each pass uses a new object, so no pass carries on from the checksum of the pass before.
        CRC crc;
        benchmark::DoNotOptimize(crc.UpdateCrc(data.data(), kCrcBytes));
    }
    state.SetBytesProcessed(state.iterations() * kCrcBytes);
}

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& data = CrcData();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), kCrcBytes));
    state.SetBytesProcessed(state.iterations() * kCrcBytes);
}

// A million text-mode lines as STRINGARRAY::Save writes them (CR LF).
const std::string& LinesFile() {
    static const std::string path = [] {
        const auto p = std::filesystem::temp_directory_path() / "bench_crc_arrays_lines.txt";
        std::ofstream out(p, std::ios::binary);
        std::mt19937 rng(2);
        for (int i = 0; i < kLines; ++i) out << "line " << i << " value " << rng() % 100000 << " text\r\n";
        return p.string();
    }();
    return path;
}

// Both line readers are timed twice: with the release of the lines (the whole cost a caller
// pays) and reading only, with the release outside the timing.
void BM_StringArrayLoad(benchmark::State& state) {
    const std::string& path = LinesFile();
    const bool withRelease = state.range(0) != 0;
    for (auto _ : state) {
        auto a = std::make_unique<STRINGARRAY>();
        benchmark::DoNotOptimize(a->Load(path.c_str(), 0));
        // With release=0 the timer stops around the reset, so only the reading is measured; with
        // release=1 the freeing of a million lines is counted too.
        if (!withRelease) state.PauseTiming();
        a.reset();
        if (!withRelease) state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_GetlineVector(benchmark::State& state) {
    const std::string& path = LinesFile();
    const bool withRelease = state.range(0) != 0;
    for (auto _ : state) {
        std::ifstream in(path);
        auto lines = std::make_unique<std::vector<std::string>>();
        // std::getline splits at LF only, so every stored line keeps its trailing CR, and
        // push_back copies each line into the vector.
        for (std::string line; std::getline(in, line);) lines->push_back(line);
        benchmark::DoNotOptimize(lines->data());
        if (!withRelease) state.PauseTiming();
        lines.reset();
        if (!withRelease) state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

std::vector<std::string> Numbers() {
    std::mt19937 rng(3);
    std::vector<std::string> v;
    v.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        v.push_back(std::to_string(static_cast<int>(rng() % 2000000000) - 1000000000));
    return v;
}

void BM_StringArraySortNumeric(benchmark::State& state) {
    STRINGARRAY source;
    for (const std::string& s : Numbers()) source.AppendItem(STRING(s.c_str()));
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass gets a fresh unsorted copy, made with the timer stopped, so every sort starts
        // from the same order.
        STRINGARRAY a(source);
        state.ResumeTiming();
        a.Sort(0x01);
        state.PauseTiming();
        a = STRINGARRAY();  // the teardown is not part of the sort
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_StdSortAtoi(benchmark::State& state) {
    const std::vector<std::string> source = Numbers();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> v(source);
        state.ResumeTiming();
        // atoi parses both strings at every comparison, so parsing is paid on the order of n log n
        // times, not n times.
        std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
            return std::atoi(a.c_str()) < std::atoi(b.c_str());
        });
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

}  // namespace

BENCHMARK(BM_CrcUpdateCrc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringArrayLoad)->ArgName("release")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetlineVector)->ArgName("release")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringArraySortNumeric)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortAtoi)->Unit(benchmark::kMillisecond);
