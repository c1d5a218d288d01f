// The product-sized archive the extraction and installation benchmarks share: about 200 MB in
// 11,000 text files and a few large files, made once with Info-ZIP zip and kept in /dev/shm (else
// the temporary folder).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

// These give 110 × 100 = 11,000 text files. WriteLarge adds kLargeFiles binary files of 20 MiB
// each.
inline constexpr int kFolders = 110;
inline constexpr int kFilesPerFolder = 100;
inline constexpr int kLargeFiles = 4;
// Name of the marker file that is written after a successful build. Changing it makes Archive
// discard an older archive and rebuild, since the new marker will not exist yet.
constexpr const char* kVersion = "unzip-bench-1";

fs::path WorkDir() {
    if (fs::is_directory("/dev/shm")) return "/dev/shm/halvo-unzip";
    return fs::path(platform::TempDir()) / "halvo-unzip";
}

// Returns the command's exit status. If system fails or the shell does not exit normally, it
// returns -1, so callers only need to test for zero.
int Sh(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Text from a fixed vocabulary, in lines of varying length, like sources and documentation.
void WriteText(const fs::path& path, std::size_t size, std::mt19937& rng,
               const std::vector<std::string>& words) {
    std::string text;
    text.reserve(size + 128);
    while (text.size() < size) {
        // Each line holds 3 to 14 words, with the last followed by a newline. The loop stops only
        // after a whole line, so a file can exceed size by up to one line.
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
    // Each of the 20 rounds writes 512 KiB of generator bytes, then fills the block and writes 512
    // KiB of zeros. Every file is therefore 20 MiB, and the next round overwrites the zeroed block
    // with noise again.
    for (int i = 0; i < 20; ++i) {
        for (char& c : block) c = static_cast<char>(rng());
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        std::fill(block.begin(), block.end(), '\0');
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// The archive, made on first use.
const std::string& Archive() {
    // The lambda runs once per process, on the first call, and later calls get the cached path.
    static const std::string path = [] {
        const fs::path dir = WorkDir();
        const fs::path zip = dir / "product.zip";
        const fs::path marker = dir / kVersion;
        // The marker is written only after zip succeeds, so an archive left by an interrupted
        // build is deleted and made again.
        if (fs::exists(zip) && fs::exists(marker)) return zip.string();
        fs::remove_all(dir);
        fs::create_directories(dir / "src");
        // A fixed seed gives the same word list, file sizes and contents on every build.
        std::mt19937 rng(7);
        std::vector<std::string> words;
        for (int i = 0; i < 5000; ++i) {
            std::string w;
            const int len = 2 + static_cast<int>(rng() % 9);
            for (int k = 0; k < len; ++k) w += static_cast<char>('a' + rng() % 26);
            words.push_back(w);
        }
        for (int d = 0; d < kFolders; ++d) {
            const fs::path folder =
                dir / "src" / ("dir" + std::to_string(d)) / ("sub" + std::to_string(d % 7));
            fs::create_directories(folder);
            // Requested sizes range from 500 to 59,999 bytes, before the last line's overshoot.
            for (int f = 0; f < kFilesPerFolder; ++f)
                WriteText(folder / ("file" + std::to_string(f) + ".txt"), 500 + rng() % 59500, rng, words);
        }
        fs::create_directories(dir / "src" / "big");
        for (int i = 0; i < kLargeFiles; ++i)
            WriteLarge(dir / "src" / "big" / ("blob" + std::to_string(i) + ".bin"), rng);
        // zip runs inside src, so entries are stored relative to it. A non-zero exit aborts the
        // whole benchmark process.
        if (Sh("cd '" + (dir / "src").string() + "' && zip -q -r '" + zip.string() + "' .") != 0)
            std::abort();
        fs::remove_all(dir / "src");
        std::ofstream(marker) << "made\n";
        return zip.string();
    }();
    return path;
}

}  // namespace
