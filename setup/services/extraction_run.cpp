// Threads pay off only where inflating dominates: a run of one entry (UNZIPPER's way) or a small
// archive stays on the caller's thread. Each worker has its own file handle, extractor and chain of
// open folders; batches of neighbouring entries keep each worker's reads sequential.
#include "setup/services/extraction_run.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <unordered_set>

#include "setup/services/unzip_codes.h"

namespace unzip {
namespace {

constexpr unsigned kMaxThreads = 4;
constexpr std::uint64_t kParallelFrom = 8u << 20;  // compressed bytes
constexpr std::uint64_t kBatchBytes = 512u << 10;
constexpr std::size_t kBatchEntries = 64;

// Whether the entries may be written in any order with the same result.
bool Independent(const ZipArchive& zip, const std::vector<std::size_t>& work) {
    std::unordered_set<std::string> names, files;
    std::string norm;
    for (std::size_t i : work) {
        const ZipEntry& z = zip.Entries()[i];
        if (z.IsLink()) return false;
        if (platform::NormaliseName(z.name, norm) != platform::NameCheck::Ok) continue;  // refused anyway
        if (!names.insert(norm).second) return false;
        if (!z.IsFolder()) files.insert(norm);
    }
    for (const std::string& name : names) {
        for (std::size_t slash = name.find('/'); slash != std::string::npos;
             slash = name.find('/', slash + 1))
            if (files.count(name.substr(0, slash))) return false;
    }
    return true;
}

struct Worker {
    int code = kOk;
    std::vector<FolderStamp> stamps;
};

void Work(const ZipArchive& zip, ArchiveWindow& window, platform::SafeFolder& dest, EntryExtractor& extractor,
          const ExtractSettings& settings, const std::vector<std::size_t>& work,
          const std::vector<std::size_t>& batchStarts, std::atomic<std::size_t>& next, Worker& out) {
    try {
        for (;;) {
            const std::size_t b = next.fetch_add(1);
            if (b + 1 >= batchStarts.size()) return;
            for (std::size_t k = batchStarts[b]; k < batchStarts[b + 1]; ++k)
                out.code =
                    Worse(out.code, extractor.Extract(zip, window, work[k], dest, settings, out.stamps));
        }
    } catch (const std::bad_alloc&) {
        out.code = Worse(out.code, kNoMemory);
    }
}

}  // namespace

int ExtractSelected(ZipArchive& zip, const std::vector<char>& selected, platform::SafeFolder& dest,
                    const ExtractSettings& settings, EntryExtractor& extractor) {
    std::vector<std::size_t> work;
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (!selected[i]) continue;
        work.push_back(i);
        packed += zip.Entries()[i].compressedSize;
    }

    const unsigned threads = std::min(std::max(std::thread::hardware_concurrency(), 1u), kMaxThreads);
    Worker main;
    if (threads < 2 || work.size() < 2 || packed < kParallelFrom || !Independent(zip, work)) {
        for (std::size_t i : work)
            main.code =
                Worse(main.code, extractor.Extract(zip, zip.Window(), i, dest, settings, main.stamps));
    } else {
        std::vector<std::size_t> batchStarts{0};
        std::uint64_t bytes = 0;
        for (std::size_t k = 0; k < work.size(); ++k) {
            bytes += zip.Entries()[work[k]].compressedSize;
            if (bytes >= kBatchBytes || k + 1 - batchStarts.back() >= kBatchEntries) {
                batchStarts.push_back(k + 1);
                bytes = 0;
            }
        }
        if (batchStarts.back() != work.size()) batchStarts.push_back(work.size());

        std::atomic<std::size_t> next{0};
        std::vector<Worker> helpers(threads - 1);
        std::vector<std::thread> running;
        for (Worker& helper : helpers) {
            // A helper that can't get its own handles stays out; the caller's thread does the rest.
            auto window = zip.OpenWindow();
            auto folder = dest.Clone();
            if (!window || !folder) continue;
            running.emplace_back([&zip, &settings, &work, &batchStarts, &next, &helper,
                                  window = std::move(window), folder = std::move(folder)]() mutable {
                EntryExtractor own;
                Work(zip, *window, *folder, own, settings, work, batchStarts, next, helper);
            });
        }
        Work(zip, zip.Window(), dest, extractor, settings, work, batchStarts, next, main);
        for (std::thread& t : running) t.join();
        for (Worker& helper : helpers) {
            main.code = Worse(main.code, helper.code);
            main.stamps.insert(main.stamps.end(), helper.stamps.begin(), helper.stamps.end());
        }
    }

    // Deepest folders first, so setting a folder's time is the last change inside its parent.
    std::stable_sort(main.stamps.begin(), main.stamps.end(), [](const FolderStamp& a, const FolderStamp& b) {
        return std::count(a.name.begin(), a.name.end(), '/') > std::count(b.name.begin(), b.name.end(), '/');
    });
    for (const FolderStamp& s : main.stamps) (void)dest.SetFolderAttributes(s.name, s.modTime, s.permissions);
    return main.code;
}

}  // namespace unzip
