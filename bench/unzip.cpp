// Extraction of a product-sized archive (about 200 MB: 11,000 text files and a few large files) into
// a tmpfs folder: the engine in one run, UNZIPPER entry by entry as the installation does it, and
// the reference programs Info-ZIP "unzip -qq -o" and "bsdtar -xf" on the same archive.
// The archive is made once with Info-ZIP zip and kept in /dev/shm (else the temporary folder).
// Also the listing of a hostile archive whose 160,000 entries all name one local header, by the
// engine, by UNZIPPER and by Info-ZIP "unzip -l".
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "setup/services/unzip_main.h"
#include "setup/services/unzipper.h"

namespace fs = std::filesystem;

namespace {

// With kFilesPerFolder this makes 110 × 100 = 11,000 text files; the kLargeFiles binaries bring
// the archive to 11,004 files.
constexpr int kFolders = 110;
constexpr int kFilesPerFolder = 100;
constexpr int kLargeFiles = 4;
// Archive reuses product.zip only when a marker file with this name sits beside it, so changing
// this text forces the archive to be rebuilt.
constexpr const char* kVersion = "unzip-bench-1";

fs::path WorkDir() {
    // /dev/shm keeps the archive and the extracted files in memory, so disk speed stays out of the
    // timings.
    if (fs::is_directory("/dev/shm")) return "/dev/shm/halvo-unzip";
    return fs::path(platform::TempDir()) / "halvo-unzip";
}

// std::system returns a wait status: a normal exit yields the program's exit code and any other
// status yields -1, so callers treat anything but 0 as failure.
int Sh(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Text from a fixed vocabulary, in lines of varying length, like sources and documentation.
void WriteText(const fs::path& path, std::size_t size, std::mt19937& rng,
               const std::vector<std::string>& words) {
    std::string text;
    text.reserve(size + 128);
    // Only whole lines are appended, so every file ends with '\n' and may exceed size by up to one
    // line.
    while (text.size() < size) {
        // Between 3 and 14 words per line.
        const int n = 3 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            text += words[rng() % words.size()];
            text += i + 1 < n ? ' ' : '\n';
        }
    }
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Half noise, half zeros: binaries that compress in parts.
void WriteLarge(const fs::path& path, std::mt19937& rng) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(512 * 1024);
    // Twenty rounds of 512 KiB noise and 512 KiB zeros give 20 MiB per file, so four files add 80
    // MiB; the noise halves barely compress while the zero halves nearly vanish.
    for (int i = 0; i < 20; ++i) {
        for (char& c : block) c = static_cast<char>(rng());
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        std::fill(block.begin(), block.end(), '\0');
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// The archive, made on first use.
const std::string& Archive() {
    // The lambda runs once per process, so every benchmark shares one archive and only the first
    // call pays for building it.
    static const std::string path = [] {
        const fs::path dir = WorkDir();
        const fs::path zip = dir / "product.zip";
        const fs::path marker = dir / kVersion;
        // Both files must exist: the marker is written only after zip succeeds, so an interrupted
        // build leaves no marker and the folder is rebuilt from scratch.
        if (fs::exists(zip) && fs::exists(marker)) return zip.string();
        fs::remove_all(dir);
        fs::create_directories(dir / "src");
        // The fixed seed makes the vocabulary, the file sizes and the contents the same on every
        // rebuild.
        std::mt19937 rng(7);
        std::vector<std::string> words;
        for (int i = 0; i < 5000; ++i) {
            std::string w;
            // 5,000 words of 2 to 10 lowercase letters.
            const int len = 2 + static_cast<int>(rng() % 9);
            for (int k = 0; k < len; ++k) w += static_cast<char>('a' + rng() % 26);
            words.push_back(w);
        }
        for (int d = 0; d < kFolders; ++d) {
            const fs::path folder =
                dir / "src" / ("dir" + std::to_string(d)) / ("sub" + std::to_string(d % 7));
            fs::create_directories(folder);
            for (int f = 0; f < kFilesPerFolder; ++f)
                WriteText(folder / ("file" + std::to_string(f) + ".txt"), 500 + rng() % 59500, rng, words);
        }
        fs::create_directories(dir / "src" / "big");
        for (int i = 0; i < kLargeFiles; ++i)
            WriteLarge(dir / "src" / "big" / ("blob" + std::to_string(i) + ".bin"), rng);
        // Zipping "." from inside src keeps entry names relative to src; a failed zip aborts
        // rather than timing a partial archive.
        if (Sh("cd '" + (dir / "src").string() + "' && zip -q -r '" + zip.string() + "' .") != 0)
            std::abort();
        // Only product.zip and the marker stay in the work folder.
        fs::remove_all(dir / "src");
        std::ofstream(marker) << "made\n";
        return zip.string();
    }();
    return path;
}

std::uint64_t UncompressedSize() {
    static const std::uint64_t size = [] {
        // Total is read while u is still alive; the result is taken as the bytes one extraction
        // writes and feeds written_MB/s.
        UNZIPPER u(Archive().c_str(), "", "");
        return static_cast<std::uint64_t>(UNZIPPER::Total());
    }();
    return size;
}

// Runs one extraction per iteration into a fresh folder; the clearing isn't timed.
template <class Extract>
void Measure(benchmark::State& state, Extract&& extract) {
    // The archive and its expanded size are obtained before the loop, so their one-time build is
    // never timed.
    const std::string archive = Archive();
    const std::string out = (WorkDir() / "out").string();
    const auto archiveSize = static_cast<std::int64_t>(fs::file_size(archive));
    const std::uint64_t expanded = UncompressedSize();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration extracts into an empty folder, so no run overwrites files left by the
        // previous one.
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        if (!extract(archive, out)) state.SkipWithError("extraction failed");
    }
    // Bytes processed count the archive read, while written_MB/s divides the expanded bytes of all
    // iterations by the elapsed time.
    state.SetBytesProcessed(state.iterations() * archiveSize);
    state.counters["archive_MB"] = static_cast<double>(archiveSize) / 1e6;
    state.counters["written_MB/s"] = benchmark::Counter(
        static_cast<double>(expanded) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    fs::remove_all(out);
}

void BM_Engine(benchmark::State& state) {
    Measure(state, [](const std::string& archive, const std::string& out) {
        // Five elements, matching the argc of 5: the same arguments a command line "unzip -qq
        // archive -d out" would pass.
        const char* argv[] = {"unzip", "-qq", archive.c_str(), "-d", out.c_str()};
        return UnzipMain(5, argv) == 0;
    });
}

void BM_UnzipperEntryByEntry(benchmark::State& state) {
    Measure(state, [](const std::string& archive, const std::string& out) {
        UNZIPPER u(archive.c_str(), "", "");
        STRING name;
        bool ok = true;
        // GetFirst and GetNext yield names until an empty one; each entry is extracted by its own
        // call, as the installation does.
        for (u.GetFirst(name); name.Length() > 0; u.GetNext(name))
            ok = u.Extract(name.CStr(), out.c_str()) == 1 && ok;
        return ok;
    });
}

void BM_InfoZipUnzip(benchmark::State& state) {
    Measure(state, [](const std::string& archive, const std::string& out) {
        // -o overwrites without prompting, so the reference program never waits for input.
        return Sh("unzip -qq -o '" + archive + "' -d '" + out + "'") == 0;
    });
}

void BM_Bsdtar(benchmark::State& state) {
    if (Sh("bsdtar --version >/dev/null 2>&1") != 0) {
        state.SkipWithError("bsdtar is not installed (libarchive-tools)");
        // The loop is still entered after SkipWithError so the state finishes normally; it runs no
        // iterations.
        for (auto _ : state) {
        }
        return;
    }
    Measure(state, [](const std::string& archive, const std::string& out) {
        return Sh("bsdtar -xf '" + archive + "' -C '" + out + "'") == 0;
    });
}

// ---- listing an archive whose entries share one local header --------------------------------

constexpr int kSharedEntries = 160000;

// Little-endian, as ZIP stores numbers: 0x1234 appends 0x34, then 0x12.
void Put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
void Put64(std::string& s, std::uint64_t v) {
    Put32(s, static_cast<std::uint32_t>(v));
    Put32(s, static_cast<std::uint32_t>(v >> 32));
}

// One empty stored entry and a central directory of kSharedEntries records that all point at its
// local header (about 8 MB); ZIP64 end records carry the count.
const std::string& SharedHeaderArchive() {
    // Unlike Archive, no marker is checked: the file is written anew on the first call of each
    // process.
    static const std::string path = [] {
        const fs::path zip = WorkDir() / "shared-header.zip";
        fs::create_directories(WorkDir());
        std::string bytes;
        // Local header: 30 fixed bytes plus the 7-byte name, so the central directory starts at
        // offset 37.
        Put32(bytes, 0x04034b50);
        Put16(bytes, 20);
        Put16(bytes, 0);
        Put16(bytes, 0);  // stored
        Put16(bytes, 0x6000);
        Put16(bytes, 0x5a21);
        // CRC, compressed and uncompressed sizes are all zero, giving an empty entry.
        Put32(bytes, 0);
        Put32(bytes, 0);
        Put32(bytes, 0);
        // Name length 7 matches "f000000"; no extra field.
        Put16(bytes, 7);
        Put16(bytes, 0);
        bytes += "f000000";
        const std::uint64_t directoryStart = bytes.size();
        char name[16];
        // Each central record is 46 fixed bytes plus a 7-byte name; 160,000 × 53 = 8,480,000
        // bytes, the directory's size.
        for (int i = 0; i < kSharedEntries; ++i) {
            // Every i below 160,000 prints as 'f' and six digits, so each name has the 7 bytes its
            // length field declares.
            std::snprintf(name, sizeof name, "f%06d", i);
            Put32(bytes, 0x02014b50);
            // A high byte of 3 marks Unix attributes, which the external attributes carry as mode
            // 0100644 in their upper 16 bits.
            Put16(bytes, (3 << 8) | 20);
            Put16(bytes, 20);
            Put16(bytes, 0);
            Put16(bytes, 0);
            Put16(bytes, 0x6000);
            Put16(bytes, 0x5a21);
            Put32(bytes, 0);
            Put32(bytes, 0);
            Put32(bytes, 0);
            Put16(bytes, 7);
            Put16(bytes, 0);
            Put16(bytes, 0);
            Put16(bytes, 0);
            Put16(bytes, 0);
            Put32(bytes, 0100644u << 16);
            Put32(bytes, 0);  // every entry's local header is the first one
            bytes += name;
        }
        // 160,000 entries exceed the 16-bit counts of the classic end record, so the counts and
        // offsets go into ZIP64 records and the classic fields are set to all ones.
        const std::uint64_t directorySize = bytes.size() - directoryStart;
        const std::uint64_t end64 = bytes.size();
        Put32(bytes, 0x06064b50);
        // 44 is the size of the ZIP64 end record after this field: two versions, two disk numbers
        // and four 64-bit values.
        Put64(bytes, 44);
        Put16(bytes, 45);
        Put16(bytes, 45);
        Put32(bytes, 0);
        Put32(bytes, 0);
        Put64(bytes, kSharedEntries);
        Put64(bytes, kSharedEntries);
        Put64(bytes, directorySize);
        Put64(bytes, directoryStart);
        // The locator gives end64, the ZIP64 end record's offset, and one disk in total.
        Put32(bytes, 0x07064b50);
        Put32(bytes, 0);
        Put64(bytes, end64);
        Put32(bytes, 1);
        Put32(bytes, 0x06054b50);
        Put16(bytes, 0);
        Put16(bytes, 0);
        // All-ones fields send readers to the ZIP64 records.
        Put16(bytes, 0xFFFF);
        Put16(bytes, 0xFFFF);
        Put32(bytes, 0xFFFFFFFF);
        Put32(bytes, 0xFFFFFFFF);
        Put16(bytes, 0);
        std::ofstream(zip, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return zip.string();
    }();
    return path;
}

template <class List>
void MeasureListing(benchmark::State& state, List&& list) {
    // There is no bytes counter here; the entries counter reports how much each listing covers.
    const std::string archive = SharedHeaderArchive();
    for (auto _ : state)
        if (!list(archive)) state.SkipWithError("listing failed");
    state.counters["entries"] = kSharedEntries;
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
}

void BM_ListSharedHeader_Engine(benchmark::State& state) {
    MeasureListing(state, [](const std::string& archive) {
        const char* argv[] = {"unzip", "-l", archive.c_str()};
        // argc 3 matches the three elements of argv.
        return UnzipMain(3, argv) == 0;
    });
}

void BM_ListSharedHeader_Unzipper(benchmark::State& state) {
    MeasureListing(state, [](const std::string& archive) {
        UNZIPPER u(archive.c_str(), "", "");
        // Any nonzero total counts as a failed listing.
        return UNZIPPER::Total() == 0;  // every entry is empty
    });
}

void BM_ListSharedHeader_InfoZipUnzip(benchmark::State& state) {
    MeasureListing(
        state, [](const std::string& archive) { return Sh("unzip -l '" + archive + "' >/dev/null") == 0; });
}

}  // namespace

// Real time is used because most of the work runs in child processes or waits on file I/O, which
// the benchmark process's CPU time would miss; five iterations bound the cost of the large runs.
BENCHMARK(BM_ListSharedHeader_Engine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ListSharedHeader_Unzipper)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ListSharedHeader_InfoZipUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_UnzipperEntryByEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_InfoZipUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
