// Registry values through REGISTRY: durable writes (each one a complete, synced file rewrite)
// and reads, on a key of a few values and on one of 10,000. The reference is the bare atomic
// replacement of a file of the same size, the floor under every durable write.
#include "vostel/os/registry.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/atomic_file.h"

namespace {

namespace fs = std::filesystem;

// A registry folder of its own per value count, filled by writing the file directly (10,000
// single writes would each rewrite the whole file).
std::string Prepare(int values) {
    const fs::path dir = fs::temp_directory_path() / ("halvo_bench_registry_" + std::to_string(values));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream out(dir / "HKEY_CURRENT_USER.reg", std::ios::binary);
    out << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n\r\n[HKEY_CURRENT_USER\\Software\\Bench]\r\n";
    for (int i = 0; i < values; ++i) out << "\"value" << i << "\"=\"text of value number " << i << "\"\r\n";
    out << "\r\n";
    out.close();
    setenv("HALVO_REGISTRY", dir.c_str(), 1);
    return (dir / "HKEY_CURRENT_USER.reg").string();
}

void BM_DurableWrite(benchmark::State& state) {
    const int values = static_cast<int>(state.range(0));
    Prepare(values);
    REGISTRY reg(HKEY_CURRENT_USER, "Software\\Bench", nullptr, REGISTRY_WRITE);
    if (reg.hkApp == nullptr) return state.SkipWithError("no key");
    unsigned long n = 0;
    for (auto _ : state) {
        const std::string name = "value" + std::to_string(n % static_cast<unsigned long>(values));
        if (!reg.WriteDword(name.c_str(), ++n)) return state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DurableWrite)->Arg(10)->Arg(10000)->UseRealTime();

void BM_Read(benchmark::State& state) {
    const int values = static_cast<int>(state.range(0));
    Prepare(values);
    REGISTRY reg(HKEY_CURRENT_USER, "Software\\Bench", nullptr, REGISTRY_READ);
    if (reg.hkApp == nullptr) return state.SkipWithError("no key");
    std::mt19937 rng(1);
    char buf[64];
    for (auto _ : state) {
        const std::string name = "value" + std::to_string(rng() % static_cast<unsigned>(values));
        benchmark::DoNotOptimize(reg.Read(name.c_str(), buf, static_cast<int>(sizeof buf)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Read)->Arg(10)->Arg(10000)->UseRealTime();

// Reference: only the synced replacement of a file as large as the registry file.
void BM_AtomicReplaceOnly(benchmark::State& state) {
    const std::string path = Prepare(static_cast<int>(state.range(0)));
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (auto _ : state) {
        if (!platform::WriteFileAtomic(path.c_str(), text, false)) return state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtomicReplaceOnly)->Arg(10)->Arg(10000)->UseRealTime();

}  // namespace
