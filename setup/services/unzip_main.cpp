// The command line is read like the stand-alone program's: options before the archive, patterns
// behind it, "-x" and "-d" anywhere behind it. Entries are always handled in central-directory
// order, whatever the order of the patterns.
#include "setup/services/unzip_main.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_attributes.h"
#include "platform/safe_path.h"
#include "platform/system_error.h"
#include "setup/services/engine_state.h"
#include "setup/services/extraction_run.h"
#include "setup/services/listing_tables.h"
#include "setup/services/unzip_codes.h"
#include "setup/services/unzip_console.h"
#include "setup/services/wildcard.h"

namespace unzip {
namespace {

// Extract writes files, List prints the short listing, and Verbose prints the long one and also
// fills the shared listing tables. ZipInfo lists in the short form and stops -l and -v from
// changing the mode.
enum class Mode { Extract, List, Verbose, ZipInfo };

struct Options {
    Mode mode = Mode::Extract;
    int quiet = 0;
    // Overwrite defaults to Always, the same as -o. Each of -o, -n, -f and -u overwrites the
    // field, so the last one given wins.
    Overwrite overwrite = Overwrite::Always;
    bool ignoreCase = false;  // -C: every name matched without regard to case
    std::string archive;
    std::string folder;
    std::vector<std::string> include, exclude;
};

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Fills o from argv and returns kOk, or returns kBadOptions after saying why. Option letters are
// read only before the archive name. After it, each plain word is a pattern that goes to include,
// or to exclude once "-x" has been seen. A "-d" ends an exclusion run.
int ParseOptions(int argc, const char* const argv[], Options& o) {
    std::string_view program = argc > 0 && argv[0] ? argv[0] : "unzip";
    if (const auto slash = program.find_last_of('/'); slash != std::string_view::npos)
        program = program.substr(slash + 1);
    // The program name after its last "/" can pick ZipInfo mode: "zipinfo", or any name ending in
    // "ii".
    if (program == "zipinfo" || EndsWith(program, "ii")) o.mode = Mode::ZipInfo;
    int i = 1;
    // "-Z" counts only as the very first argument. Later but before the archive its letter is
    // unknown, and after the archive it is taken as a pattern.
    if (i < argc && argv[i] && std::string_view(argv[i]) == "-Z") {
        o.mode = Mode::ZipInfo;
        ++i;
    }
    bool excluding = false;
    for (; i < argc; ++i) {
        if (!argv[i]) continue;
        const std::string_view a = argv[i];
        // A lone "-" is not an option, so it can name the archive or a pattern.
        const bool option = a.size() > 1 && a[0] == '-';
        // "-d" works both before and after the archive, with the folder joined ("-dout") or as the
        // next argument. A later -d replaces an earlier one.
        if (option && a[1] == 'd') {
            if (a.size() > 2) {
                o.folder.assign(a.substr(2));
            } else if (i + 1 < argc && argv[i + 1]) {
                o.folder = argv[++i];
            } else {
                Say("error:  -d needs a folder\n");
                return kBadOptions;
            }
            // Words after "-d folder" are include patterns again: "a.zip -x b -d out c" excludes b
            // and includes c.
            excluding = false;
            continue;
        }
        // A "-x" before the archive name falls through to the letter loop, where x is an unknown
        // option.
        if (option && a == "-x" && !o.archive.empty()) {
            excluding = true;
            continue;
        }
        // Letters combine in one argument: "-qq" raises quiet to 2, and "-vo" picks the verbose
        // listing and overwrite Always.
        if (option && o.archive.empty()) {
            for (std::size_t k = 1; k < a.size(); ++k) {
                switch (a[k]) {
                    case 'q':
                        ++o.quiet;
                        break;
                    case 'v':
                        if (o.mode != Mode::ZipInfo) o.mode = Mode::Verbose;
                        break;
                    case 'l':
                        if (o.mode != Mode::ZipInfo) o.mode = Mode::List;
                        break;
                    case 'o':
                        o.overwrite = Overwrite::Always;
                        break;
                    case 'n':
                        o.overwrite = Overwrite::Never;
                        break;
                    case 'f':
                        o.overwrite = Overwrite::Freshen;
                        break;
                    case 'u':
                        o.overwrite = Overwrite::Update;
                        break;
                    case 'C':
                        o.ignoreCase = true;
                        break;
                    default:
                        Say("error:  unknown option -%c\n", a[k]);
                        return kBadOptions;
                }
            }
            continue;
        }
        // The first non-option word is the archive. Every later word that isn't -d or -x is a
        // pattern, even one starting with "-".
        if (o.archive.empty())
            o.archive.assign(a);
        else
            (excluding ? o.exclude : o.include).emplace_back(a);
    }
    if (o.archive.empty()) {
        Say("usage: unzip [-v|-l] [-q|-qq] [-o|-n|-f|-u] [-C] archive [pattern ...] [-x pattern ...] [-d "
            "folder]\n");
        return kBadOptions;
    }
    return kOk;
}

// Marks (or with value false unmarks) the entries that pattern matches; false when none.
bool Mark(ZipArchive& zip, const std::string& pattern, bool ignoreCase, std::vector<char>& selected,
          char value) {
    const auto& entries = zip.Entries();
    bool any = false;
    std::string literal;
    // Without -C, a pattern with no wildcard is looked up in the sorted name index instead of
    // being matched against every entry. With -C every entry is scanned.
    if (!ignoreCase && LiteralPattern(pattern, literal)) {
        std::vector<std::size_t> found;
        zip.FindName(literal, found);
        for (std::size_t i : found) selected[i] = value;
        return !found.empty();
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An entry flagged ignoreCase matches without regard to case even without -C.
        if (WildcardMatch(pattern, entries[i].name, ignoreCase || entries[i].ignoreCase)) {
            selected[i] = value;
            any = true;
        }
    }
    return any;
}

// Builds the verbose listing's method column. For the numbered forms the text lives in buf, so buf
// must outlive every use of the returned pointer.
const char* MethodName(const ZipEntry& z, char (&buf)[16]) {
    static constexpr const char* kDeflateKinds[4] = {"Defl:N", "Defl:X", "Defl:F", "Defl:S"};
    switch (z.method) {
        case 0:
            return "Stored";
        case 1:
            return "Shrunk";
        case 2:
        case 3:
        case 4:
        case 5:
            // Methods 2 to 5 show as Reduce1 to Reduce4.
            std::snprintf(buf, sizeof buf, "Reduce%d", z.method - 1);
            return buf;
        case 6:
            return "Implode";
        case 8:
            // For deflate, flag bits 1 and 2 pick one of four labels. For example, flags 0x0004
            // give (4 >> 1) & 3 = 2, which is "Defl:F".
            return kDeflateKinds[(z.flags >> 1) & 3];
        default:
            // Any other method shows as its number padded to three digits, so method 99 shows as
            // "Unk:099".
            std::snprintf(buf, sizeof buf, "Unk:%03u", static_cast<unsigned>(z.method));
            return buf;
    }
}

// Percent saved, rounded down: 1000 bytes packed into 250 give 750 * 100 / 1000 = 75. Empty
// entries, and entries that grew, give 0.
int Ratio(std::uint64_t size, std::uint64_t packed) {
    if (size == 0 || packed >= size) return 0;
    return static_cast<int>((size - packed) * 100 / size);
}

void ListEntries(ZipArchive& zip, const Options& o, const std::vector<char>& selected) {
    const bool verbose = o.mode == Mode::Verbose;
    const bool talk = ConsoleActive();  // a long listing nobody reads isn't formatted
    ListingTables& tables = Listing();
    // Only a verbose run clears and refills the shared listing tables, so a -l run leaves an
    // earlier listing in place.
    if (verbose) ClearListing();
    unsigned long long sum = 0, packed = 0, count = 0;
    if (talk && o.quiet == 0) Say("Archive:  %s\n", o.archive.c_str());
    if (talk && o.quiet == 0 && !zip.Comment().empty()) Say("%s\n", zip.Comment().c_str());
    if (talk && o.quiet < 2) {
        if (verbose) {
            Say(" Length   Method    Size  Cmpr    Date    Time   CRC-32   Name\n");
            Say("--------  ------  ------- ---- ---------- ----- --------  ----\n");
        } else {
            Say("  Length      Date    Time    Name\n");
            Say("---------  ---------- -----   ----\n");
        }
    }
    const auto& entries = zip.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!selected[i]) continue;
        const ZipEntry& z = entries[i];
        if (verbose) {
            // Names and sizes are appended in central-directory order for each selected entry,
            // whether or not anyone reads the console.
            tables.names.push_back(z.name);
            tables.sizes.push_back(static_cast<unsigned long>(z.size));
        }
        // The sums are kept even when nothing is printed, because tables.total needs them.
        sum += z.size;
        packed += z.compressedSize;
        ++count;
        if (!talk) continue;
        // The top seven bits of the date count years from 1980, the next four hold the month and
        // the low five the day. In the time, the top five bits hold the hour and the next six the
        // minute; the seconds are not shown.
        const int year = 1980 + (z.dosDate >> 9), month = (z.dosDate >> 5) & 15, day = z.dosDate & 31;
        const int hour = z.dosTime >> 11, minute = (z.dosTime >> 5) & 63;
        if (verbose) {
            char buf[16];
            Say("%8llu  %-6s %8llu %3d%% %04d-%02d-%02d %02d:%02d %08x  %s\n",
                static_cast<unsigned long long>(z.size), MethodName(z, buf),
                static_cast<unsigned long long>(z.compressedSize), Ratio(z.size, z.compressedSize), year,
                month, day, hour, minute, z.crc, z.name.c_str());
        } else {
            Say("%9llu  %04d-%02d-%02d %02d:%02d   %s\n", static_cast<unsigned long long>(z.size), year,
                month, day, hour, minute, z.name.c_str());
        }
    }
    // The sum of the selected entries' uncompressed sizes, which UNZIPPER::Total reports.
    if (verbose) tables.total = static_cast<unsigned long>(sum);
    if (talk && o.quiet < 2) {
        if (verbose) {
            Say("--------          -------  ---                            -------\n");
            Say("%8llu         %8llu %3d%%                            %llu file%s\n", sum, packed,
                Ratio(sum, packed), count, count == 1 ? "" : "s");
        } else {
            Say("---------                     -------\n");
            Say("%9llu                     %llu file%s\n", sum, count, count == 1 ? "" : "s");
        }
    }
}

int ExtractEntries(ZipArchive& zip, const Options& o, const std::vector<char>& selected) {
    // Without -d the current folder is the destination. It and any missing parents are created
    // first.
    const std::string folder = o.folder.empty() ? "." : o.folder;
    if (!platform::CreateFolderPath(folder)) {
        Say("error:  cannot create extraction folder %s: %s\n", folder.c_str(),
            platform::ErrorText(platform::LastError()).c_str());
        return kWriteError;
    }
    // Extraction writes beneath this opened folder, which is passed to ExtractSelected.
    auto dest = platform::SafeFolder::Open(folder);
    if (!dest) {
        Say("error:  cannot open extraction folder %s: %s\n", folder.c_str(),
            platform::ErrorText(platform::LastError()).c_str());
        return kWriteError;
    }
    if (o.quiet == 0) Say("Archive:  %s\n", o.archive.c_str());
    ExtractSettings settings;
    settings.overwrite = o.overwrite;
    settings.quiet = o.quiet;
    // The only settings the engine receives here are the overwrite mode and the quiet level.
    return ExtractSelected(zip, selected, *dest, settings, Engine().extractor);
}

int Run(int argc, const char* const argv[]) {
    Options o;
    if (const int parsed = ParseOptions(argc, argv, o); parsed != kOk) return parsed;

    std::shared_ptr<ZipArchive> zip;
    std::string message;
    int code = OpenArchive(o.archive, zip, message);
    // When the archive can't be found and the last path component has no dot, "name.zip" is tried.
    // For example, "pkg" is retried as "pkg.zip", but "pkg.v2" is not. If the retry fails, the
    // first message is kept.
    if (code == kNoArchive && o.archive.find('.', o.archive.find_last_of('/') + 1) == std::string::npos) {
        std::string again;
        if (OpenArchive(o.archive + ".zip", zip, again) == kOk) code = kOk, message = again;
    }
    if (code != kOk) {
        Say("error:  %s: %s\n", o.archive.c_str(), message.c_str());
        return code;
    }
    // A message on success is a warning, such as extra bytes in front of the archive, and leaves
    // the result unchanged.
    if (!message.empty()) Say("%s\n", message.c_str());

    const std::size_t n = zip->Entries().size();
    // With no include patterns every entry starts selected; otherwise only matched entries are
    // selected. Exclusions are applied afterwards, so they win over inclusions.
    std::vector<char> selected(n, o.include.empty() ? 1 : 0);
    int result = kOk;
    for (const std::string& pattern : o.include) {
        if (!Mark(*zip, pattern, o.ignoreCase, selected, 1)) {
            Say("caution: filename not matched:  %s\n", pattern.c_str());
            result = Worse(result, kWarning);
        }
    }
    // An exclude pattern that matches nothing raises no warning.
    for (const std::string& pattern : o.exclude) (void)Mark(*zip, pattern, o.ignoreCase, selected, 0);

    // A listing adds nothing to the result beyond the unmatched-pattern warning.
    if (o.mode == Mode::Extract) return Worse(result, ExtractEntries(*zip, o, selected));
    ListEntries(*zip, o, selected);
    return result;
}

}  // namespace
}  // namespace unzip

int UnzipMain(int argc, const char* const argv[]) {
    unzip::EngineState& engine = unzip::Engine();
    // The engine mutex is held for the whole run, so runs from different threads never overlap on
    // the engine's shared state.
    std::lock_guard<std::mutex> lock(engine.run);
    try {
        return unzip::Run(argc, argv);
    } catch (const std::bad_alloc&) {
        unzip::Say("error:  can't allocate unzip buffers\n");
        return unzip::kNoBuffers;
    } catch (...) {
        unzip::Say("error:  unexpected failure\n");
        return unzip::kSevereError;
    }
}
