// BINARY and STRING against reference implementations: Base64 against OpenSSL's block codec,
// one-byte appends against std::string::push_back, and the hex codec.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "vostel/core/string.h"

namespace {

// Each iteration uses 16 MiB of codec input or 64 MiB of single-byte appends.
constexpr int kCodecBytes = 16 << 20;
constexpr int kAppendBytes = 64 << 20;

const BINARY& RandomData() {
    // Built once with a fixed seed and shared by every codec benchmark, so generating the data is
    // never timed.
    static const BINARY data = [] {
        std::mt19937 gen(42);
        std::string s(kCodecBytes, '\0');
        for (char& c : s) c = static_cast<char>(gen());
        return BINARY(s.data(), static_cast<int>(s.size()));
    }();
    return data;
}

void BM_AsMime(benchmark::State& state) {
    const BINARY& data = RandomData();
    for (auto _ : state) {
        STRING out = data.AsMime(0);
        benchmark::DoNotOptimize(out.Buffer);
    }
    // Every codec benchmark, decoders included, counts the 16 MiB of raw bytes, so their
    // throughputs compare on one basis.
    state.SetBytesProcessed(state.iterations() * kCodecBytes);
}
BENCHMARK(BM_AsMime)->Unit(benchmark::kMillisecond);

void BM_EVP_EncodeBlock(benchmark::State& state) {
    const BINARY& data = RandomData();
    for (auto _ : state) {
        // Room for the Base64 output plus its terminator: 4 × ((16,777,216 + 2) / 3) + 1 =
        // 22,369,625 bytes. It is allocated inside the loop, so allocation is part of the timing.
        std::string out(4 * ((kCodecBytes + 2) / 3) + 1, '\0');
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(data.Buffer), kCodecBytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kCodecBytes);
}
BENCHMARK(BM_EVP_EncodeBlock)->Unit(benchmark::kMillisecond);

void BM_UnMime(benchmark::State& state) {
    // Encoded once outside the loop so that only decoding is timed.
    const STRING mime = RandomData().AsMime(0);
    for (auto _ : state) {
        STRING out = mime.UnMime();
        benchmark::DoNotOptimize(out.Buffer);
    }
    state.SetBytesProcessed(state.iterations() * kCodecBytes);
}
BENCHMARK(BM_UnMime)->Unit(benchmark::kMillisecond);

void BM_UnMimeWithLineBreaks(benchmark::State& state) {
    // Same as BM_UnMime, except the input comes from AsMime(1) instead of AsMime(0).
    const STRING mime = RandomData().AsMime(1);
    for (auto _ : state) {
        STRING out = mime.UnMime();
        benchmark::DoNotOptimize(out.Buffer);
    }
    state.SetBytesProcessed(state.iterations() * kCodecBytes);
}
BENCHMARK(BM_UnMimeWithLineBreaks)->Unit(benchmark::kMillisecond);

void BM_EVP_DecodeBlock(benchmark::State& state) {
    const STRING mime = RandomData().AsMime(0);
    for (auto _ : state) {
        // Three output bytes for every four input characters, plus three spare bytes.
        std::string out(mime.Length() / 4 * 3 + 3, '\0');
        const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(mime.Buffer), mime.Length());
        // Both the returned count and the buffer are kept live so the decode cannot be optimised
        // away.
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kCodecBytes);
}
BENCHMARK(BM_EVP_DecodeBlock)->Unit(benchmark::kMillisecond);

void BM_AsHex(benchmark::State& state) {
    const BINARY& data = RandomData();
    for (auto _ : state) {
        STRING out = data.AsHex();
        benchmark::DoNotOptimize(out.Buffer);
    }
    state.SetBytesProcessed(state.iterations() * kCodecBytes);
}
BENCHMARK(BM_AsHex)->Unit(benchmark::kMillisecond);

void BM_UnHex(benchmark::State& state) {
    // The hex text is made once, outside the timed loop.
    const STRING hex = RandomData().AsHex();
    for (auto _ : state) {
        BINARY out = hex.UnHex();
        benchmark::DoNotOptimize(out.Buffer);
    }
    state.SetBytesProcessed(state.iterations() * kCodecBytes);
}
BENCHMARK(BM_UnHex)->Unit(benchmark::kMillisecond);

void BM_StringAppendChar(benchmark::State& state) {
    for (auto _ : state) {
        STRING s;
        // A fresh empty STRING each iteration means growth from zero is timed. The value i is
        // truncated to char, so it cycles through every byte value.
        for (int i = 0; i < kAppendBytes; ++i) s.Append(static_cast<char>(i));
        benchmark::DoNotOptimize(s.Buffer);
    }
    state.SetBytesProcessed(state.iterations() * kAppendBytes);
}
BENCHMARK(BM_StringAppendChar)->Unit(benchmark::kMillisecond);

void BM_StdStringPushBack(benchmark::State& state) {
    for (auto _ : state) {
        std::string s;
        // The same loop on std::string, as the reference for STRING::Append.
        for (int i = 0; i < kAppendBytes; ++i) s.push_back(static_cast<char>(i));
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * kAppendBytes);
}
BENCHMARK(BM_StdStringPushBack)->Unit(benchmark::kMillisecond);

}  // namespace
