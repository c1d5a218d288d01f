// The extraction engine on hand-made archives: every fault of a damaged or hostile archive gives
// its result code, nothing is written outside the destination, and good entries beside a bad one
// are still extracted.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>

#include "platform/syscalls.h"
#include "setup/services/listing_tables.h"
#include "setup/services/tests/engine_fixture.h"
#include "setup/services/tests/zip_builder.h"
#include "setup/services/unzip_codes.h"
#include "vostel/os/logit.h"

using ::testing::HasSubstr;
using ziptest::Entry;

namespace {

// Method 8 is deflate and 0 is stored, as the zip format numbers them.
Entry File(const std::string& name, const std::string& data, std::uint16_t method = 8) {
    Entry e;
    e.name = name;
    e.data = data;
    e.method = method;
    return e;
}

Entry Folder(const std::string& name) {
    Entry e;
    e.name = name;
    // The upper 16 bits hold the Unix mode, a directory with 0755, and 0x10 is the DOS directory
    // bit, so either reading marks a folder.
    e.attributes = 040755u << 16 | 0x10;
    return e;
}

Entry Link(const std::string& name, const std::string& target) {
    Entry e;
    e.name = name;
    e.data = target;
    // Mode 0120777 marks a symbolic link, and the entry's data is the link's target text.
    e.attributes = 0120777u << 16;
    return e;
}

const std::string kText = "The quick brown fox jumps over the lazy dog.\n";

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A good entry beside the bad one shows that the run goes on.
Entry Good() {
    return File("good.txt", kText);
}

struct Fault {
    // make gets the test folder so absolute names can aim at its "outside", code is the run's
    // expected result, and dest is compared after presence-only files are normalised.
    const char* name;
    std::function<std::string(const std::string& root)> make;  // the archive's bytes
    int code;
    std::map<std::string, std::string> dest;  // what the destination holds afterwards
    const char* says;                         // part of the engine's message
};

std::string DeflatedWithBrokenData() {
    std::string zip = ziptest::Build({File("broken.txt", Repeat(kText, 50)), Good()});
    // The deflated data starts behind the 30-byte local header and the name; a stored block
    // header with inconsistent lengths is invalid.
    const std::size_t at = 30 + std::strlen("broken.txt");
    // Byte 0x00 opens a non-final stored block; LEN then reads 0x3412 and NLEN 0x0000, which isn't
    // LEN's complement, so inflating fails at once and broken.txt stays cut short.
    zip[at] = 0x00;
    zip[at + 1] = 0x12;
    zip[at + 2] = 0x34;
    zip[at + 3] = 0x00;
    zip[at + 4] = 0x00;
    return zip;
}

const std::map<std::string, std::string> kGoodOnly{{"good.txt", "F " + kText}};

// Faults in the end record or central directory leave the destination empty, while a fault in one
// entry still lets good.txt through.
const Fault kFaults[] = {
    {"empty_file", [](const std::string&) { return std::string(); }, unzip::kNoArchive, {}, "end-of-central"},
    {"not_an_archive",
     [](const std::string&) { return Repeat("plain text, no archive\n", 10); },
     unzip::kNoArchive,
     {},
     "end-of-central"},
    {"end_record_cut_off",
     [](const std::string&) {
         std::string zip = ziptest::Build({Good()});
         // Cutting the last 10 of the end record's 22 bytes leaves no complete end record.
         return zip.substr(0, zip.size() - 10);
     },
     unzip::kNoArchive,
     {},
     "end-of-central"},
    {"central_directory_count_too_high",
     [](const std::string&) {
         ziptest::Options o;
         // The end record claims two entries while the directory holds one.
         o.count = 2;
         return ziptest::Build({Good()}, o);
     },
     unzip::kSevereError,
     {},
     "central directory"},
    {"central_directory_size_too_big",
     [](const std::string&) {
         ziptest::Options o;
         // 500 bytes is more than lies between the directory's start and the end record.
         o.directorySize = 500;
         return ziptest::Build({Good()}, o);
     },
     unzip::kSevereError,
     {},
     "central directory"},
    {"central_directory_truncated_record",
     [](const std::string&) {
         // The stated directory ends inside the second record.
         const std::string whole = ziptest::Build({Good(), File("second.txt", kText)});
         const std::size_t cd = whole.size() - 22 - 2 * (46 + 8);
         ziptest::Options o;
         o.directorySize = static_cast<std::uint32_t>(whole.size() - 22 - cd - 5);
         return ziptest::Build({Good(), File("second.txt", kText)}, o);
     },
     unzip::kSevereError,
     {},
     "truncated"},
    {"multi_disk_set",
     [](const std::string&) {
         ziptest::Options o;
         // Disk number 1 marks the archive as part of a split set.
         o.disk = 1;
         return ziptest::Build({Good()}, o);
     },
     unzip::kMultiDisk,
     {},
     "multi-disk"},
    {"local_header_name_mismatch",
     [](const std::string&) {
         Entry e = File("named.txt", kText);
         // The local header carries a different name than its directory entry, and the two must
         // agree.
         e.localName = "other.txt";
         return ziptest::Build({e, Good()});
     },
     unzip::kDataError, kGoodOnly, "name"},
    {"local_header_method_mismatch",
     [](const std::string&) {
         Entry e = File("named.txt", kText);
         // The local header says stored while the directory says deflate.
         e.localMethod = 0;
         return ziptest::Build({e, Good()});
     },
     unzip::kDataError, kGoodOnly, "method"},
    {"local_header_crc_mismatch",
     [](const std::string&) {
         Entry e = File("named.txt", kText);
         e.localCrc = 0x12345678;
         return ziptest::Build({e, Good()});
     },
     unzip::kDataError, kGoodOnly, "CRC or sizes"},
    {"local_header_offset_wrong",
     [](const std::string&) {
         Entry e = File("named.txt", kText);
         // Offset 3 lands inside the entry's own local header, where no signature starts.
         e.offset = 3;
         return ziptest::Build({e, Good()});
     },
     unzip::kDataError, kGoodOnly, "signature"},
    {"bad_crc",
     [](const std::string&) {
         Entry e = File("crc.txt", kText);
         // The CRC can only be checked after inflating, so the file stays written and the run
         // still reports a data error.
         e.crc = ziptest::Crc(kText) ^ 1;
         return ziptest::Build({e, Good()});
     },
     unzip::kDataError,
     {{"crc.txt", "F " + kText}, {"good.txt", "F " + kText}},
     "bad CRC"},
    {"corrupt_deflated_data",
     [](const std::string&) { return DeflatedWithBrokenData(); },
     unzip::kDataError,
     {{"broken.txt", "F "}, {"good.txt", "F " + kText}},
     "invalid compressed data"},
    {"size_points_past_end",
     [](const std::string&) {
         Entry e = File("long.txt", kText);
         // A compressed size near 2 GiB reaches far past the file, so the entry is skipped before
         // any output; good.txt comes first and is extracted.
         e.compressedSize = 0x7FFFFFF0;
         e.localCrc = ziptest::Crc(kText);
         return ziptest::Build({Good(), e});
     },
     unzip::kUnexpectedEnd, kGoodOnly, "past the end"},
    {"offset_points_past_end",
     [](const std::string&) {
         Entry e = File("far.txt", kText);
         // The local header offset lies beyond the end of the file.
         e.offset = 0x7FFFFFF0;
         return ziptest::Build({e, Good()});
     },
     unzip::kUnexpectedEnd, kGoodOnly, "past the end"},
    {"size_larger_than_data",
     [](const std::string&) {
         Entry e = File("short.txt", kText);
         // A stated size 100 bytes too large still leaves the whole inflated text written.
         e.size = static_cast<std::uint32_t>(kText.size() + 100);
         return ziptest::Build({e, Good()});
     },
     unzip::kDataError,
     {{"short.txt", "F " + kText}, {"good.txt", "F " + kText}},
     "less data"},
    {"size_smaller_than_data",
     [](const std::string&) {
         // 2,000,000 bytes against a stated 1000 leave the file cut short, so it is compared by
         // presence only.
         Entry e = File("big.txt", Repeat("0123456789", 200000));
         e.size = 1000;
         return ziptest::Build({e, Good()});
     },
     unzip::kDataError,
     {{"big.txt", "F "}, {"good.txt", "F " + kText}},
     "more data"},
    {"bomb_with_absurd_size",
     [](const std::string&) {
         Entry e = File("bomb.txt", kText);
         // A size near 4 GiB for a 45-byte text is refused before the file is made.
         e.size = 0xFFFFFFF0;
         return ziptest::Build({e, Good()});
     },
     unzip::kDataError, kGoodOnly, "impossible"},
    {"stored_sizes_differ",
     [](const std::string&) {
         // A stored entry needs equal compressed and original sizes, and 45 against 5 is refused.
         Entry e = File("stored.txt", kText, 0);
         e.size = 5;
         return ziptest::Build({e, Good()});
     },
     unzip::kDataError, kGoodOnly, "impossible"},
    {"entries_share_a_local_header",
     [](const std::string&) {
         // The twin names the first entry's local header. Both entries are refused, so not even
         // good.txt is written.
         Entry twin = Good();
         twin.offset = 0;
         return ziptest::Build({Good(), twin});
     },
     unzip::kDataError,
     {},
     "shares"},
    {"data_overlaps_next_entry",
     [](const std::string&) {
         Entry e = File("first.txt", kText, 0);
         // The stated length runs 40 bytes into good.txt's local header; the first entry is
         // refused, and good.txt still comes out.
         e.compressedSize = e.size = static_cast<std::uint32_t>(kText.size() + 40);
         e.localCrc = ziptest::Crc(kText);
         return ziptest::Build({e, Good()});
     },
     unzip::kDataError, kGoodOnly, "overlaps"},
    {"encrypted_entry",
     [](const std::string&) {
         Entry e = File("secret.txt", kText, 0);
         // Flag bit 0 marks encryption: the entry is skipped with a warning, not a data error.
         e.flags = 1;
         return ziptest::Build({e, Good()});
     },
     unzip::kWarning, kGoodOnly, "encrypted"},
    {"lzma_method",
     [](const std::string&) {
         // Unsupported methods, 14 here and 6 below, skip the entry with a warning naming the
         // number.
         return ziptest::Build({File("lzma.bin", kText, 14), Good()});
     },
     unzip::kWarning, kGoodOnly, "unsupported compression method 14"},
    {"imploded_method",
     [](const std::string&) {
         return ziptest::Build({File("old.bin", kText, 6), Good()});
     },
     unzip::kWarning, kGoodOnly, "unsupported compression method 6"},
    {"dot_dot_name",
     [](const std::string&) {
         // Any ".." component, split by slash or backslash, is refused even where the path would
         // lead back into the test folder.
         return ziptest::Build({File("../evil.txt", kText), Good()});
     },
     unzip::kDataError, kGoodOnly, "unsafe name"},
    {"dot_dot_inside_name",
     [](const std::string&) {
         return ziptest::Build({File("a/../../outside/keep.txt", kText), Good()});
     },
     unzip::kDataError, kGoodOnly, "unsafe name"},
    {"backslash_dot_dot_name",
     [](const std::string&) {
         return ziptest::Build({File("..\\outside\\evil.txt", kText), Good()});
     },
     unzip::kDataError, kGoodOnly, "unsafe name"},
    {"absolute_name",
     [](const std::string& root) {
         // root is the test folder, so this absolute name aims straight at the checked "outside"
         // folder.
         return ziptest::Build({File(root + "/outside/abs.txt", kText), Good()});
     },
     unzip::kDataError, kGoodOnly, "absolute"},
    {"drive_name",
     [](const std::string&) {
         return ziptest::Build({File("C:\\evil.txt", kText), Good()});
     },
     unzip::kDataError, kGoodOnly, "drive"},
    {"symlink_entry_leading_out",
     [](const std::string&) {
         // Targets are resolved from the link's own folder: "../outside" from the destination's
         // top leaves it.
         return ziptest::Build({Link("out", "../outside"), Good()});
     },
     unzip::kDataError, kGoodOnly, "outside the destination"},
    {"symlink_entry_absolute",
     [](const std::string& root) {
         return ziptest::Build({Link("out", root + "/outside"), Good()});
     },
     unzip::kDataError, kGoodOnly, "outside the destination"},
    {"write_through_symlink_entry",
     [](const std::string&) {
         // The link itself stays inside, but nothing is written through a link.
         return ziptest::Build({Folder("real/"), Link("alias", "real"), File("alias/x.txt", kText), Good()});
     },
     unzip::kDataError,
     {{"real", "D"}, {"alias", "L real"}, {"good.txt", "F " + kText}},
     "symbolic link"},
};

class Faults : public EngineFixture, public ::testing::WithParamInterface<Fault> {};

TEST_P(Faults, GiveTheirCodeAndWriteNothingOutside) {
    const Fault& f = GetParam();
    const std::string zip = PutArchive(std::string(f.name) + ".zip", f.make(root_.string()));
    // The console text goes with each check, so a mismatch shows the engine's own messages.
    EXPECT_EQ(Extract(zip), f.code) << Console();
    EXPECT_THAT(Console(), HasSubstr(f.says));
    auto tree = Tree(dest_);
    // Files cut short by the fault are compared by presence only.
    for (auto& [path, want] : f.dest)
        if (want == "F " && tree.count(path)) tree[path] = "F ";
    EXPECT_EQ(tree, f.dest) << Console();
    ExpectNothingOutside();
}

// The fault's name becomes the instance name, so a failure reads as that fault.
INSTANTIATE_TEST_SUITE_P(Engine, Faults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

using Engine = EngineFixture;

TEST_F(Engine, CommandLine) {
    // A missing archive, a folder given as the archive, no archive at all and an unknown option
    // each get their own code.
    EXPECT_EQ(Run({"-qq", Path("missing.zip"), "-d", dest_}), unzip::kNoArchive);
    EXPECT_EQ(Run({"-qq", Path("outside"), "-d", dest_}), unzip::kArchiveIsFolder);
    EXPECT_EQ(Run({"-qq"}), unzip::kBadOptions);
    EXPECT_EQ(Run({"-qK", Path("x.zip")}), unzip::kBadOptions);
    // Without an extension the name with ".zip" is tried too.
    PutArchive("plain.zip", ziptest::Build({Good()}));
    // "plain" doesn't exist, so the retry with ".zip" appended finds plain.zip.
    EXPECT_EQ(Run({"-qq", Path("plain"), "-d", dest_}), unzip::kOk);
    EXPECT_EQ(Slurp(dest_ + "/good.txt"), kText);
    // Listing-only modes write nothing.
    const std::string other = Path("other");
    EXPECT_EQ(Run({"-Z", Path("plain.zip"), "-d", other}), unzip::kOk);
    const std::string plain = Path("plain.zip");
    // A program name ending in zipinfo lists the archive as -Z does. None of the three listings
    // creates "other".
    const char* zipinfo[] = {"/usr/bin/zipinfo", plain.c_str()};
    EXPECT_EQ(UnzipMain(2, zipinfo), unzip::kOk);
    EXPECT_EQ(Run({"-l", Path("plain.zip"), "-d", other}), unzip::kOk);
    EXPECT_FALSE(fs::exists(other));
    EXPECT_THAT(Console(), HasSubstr("1 file\n"));
}

// A link planted in the destination before the run, pointing outside.
TEST_F(Engine, PlantedLinkIsNeitherWalkedNorWrittenThrough) {
    // Both links exist before the run: "sub" links to the outside folder and "file.txt" to
    // keep.txt.
    fs::create_directories(dest_);
    fs::create_directory_symlink(root_ / "outside", fs::path(dest_) / "sub");
    fs::create_symlink(root_ / "outside" / "keep.txt", fs::path(dest_) / "file.txt");
    const std::string zip =
        PutArchive("planted.zip",
                   ziptest::Build({File("sub/evil.txt", kText), File("sub/", ""), File("file.txt", kText)}));
    EXPECT_EQ(Extract(zip), unzip::kDataError) << Console();
    EXPECT_THAT(Console(), HasSubstr("symbolic link stands in its path"));
    ExpectNothingOutside();
    // The link at the leaf was replaced by the file, not followed.
    EXPECT_FALSE(fs::is_symlink(fs::path(dest_) / "file.txt"));
    EXPECT_EQ(Slurp(dest_ + "/file.txt"), kText);
}

TEST_F(Engine, SymlinkEntriesInsideTheDestinationAreMade) {
    const std::string zip = PutArchive(
        "links.zip",
        ziptest::Build({Folder("lib/"), File("lib/libx.so.1", kText), Link("lib/libx.so", "libx.so.1"),
                        Folder("bin/"), Link("bin/lib", "../lib")}));
    // Both targets resolve inside: libx.so to its sibling, and bin/lib through ".." to lib.
    // Reading bin/lib/libx.so follows both links to the file.
    EXPECT_EQ(Extract(zip), unzip::kOk) << Console();
    EXPECT_EQ(fs::read_symlink(fs::path(dest_) / "lib/libx.so"), "libx.so.1");
    EXPECT_EQ(fs::read_symlink(fs::path(dest_) / "bin/lib"), "../lib");
    EXPECT_EQ(Slurp(dest_ + "/bin/lib/libx.so"), kText);
}

TEST_F(Engine, ReadsZip64RecordsAndDataInFront) {
    Entry big = File("dir/zip64.txt", Repeat(kText, 100));
    big.zip64 = true;
    ziptest::Options o;
    // The stub shifts every offset by its length, which the engine reports as extra bytes. The
    // comment carries the end record's signature, so a search from the end must not stop there.
    o.zip64End = true;
    o.prefix = "#!/bin/sh\nexit 0\n";  // a stub in front, offsets not corrected
    o.comment = "comment with PK\x05\x06 inside";
    const std::string zip = PutArchive("zip64.zip", ziptest::Build({big, File("stored.txt", kText, 0)}, o));
    EXPECT_EQ(Extract(zip), unzip::kOk) << Console();
    EXPECT_EQ(Slurp(dest_ + "/dir/zip64.txt"), Repeat(kText, 100));
    EXPECT_EQ(Slurp(dest_ + "/stored.txt"), kText);
    EXPECT_THAT(Console(), HasSubstr("extra bytes"));
}

TEST_F(Engine, ListingFillsTheTablesWithConvertedNames) {
    // Host 0 is FAT: its all-capital name is lowered, backslashes become slashes, and byte 0x84 is
    // read as CP437 and listed in UTF-8.
    Entry dos = File("DOS\\SUB\\READ ME.TXT", kText);
    dos.host = 0;
    dos.attributes = 0x20;
    Entry oem = File("\x84rger.txt", "x");  // CP437 a-umlaut from a FAT host
    oem.host = 0;
    Entry unix = File("Unix/Mixed.TXT", "yz");
    // Flag 0x800 marks the name as UTF-8 already, so it is kept although the host is FAT; the Unix
    // host's name kept its case.
    Entry utf8 = File("caf\xc3\xa9.txt", "");
    utf8.flags = 0x800;
    utf8.host = 0;
    const std::string zip = PutArchive("names.zip", ziptest::Build({Folder("Unix/"), dos, oem, unix, utf8}));
    EXPECT_EQ(Run({"-v", zip}), unzip::kOk);
    const auto& t = unzip::Listing();
    EXPECT_EQ(t.names, (std::vector<std::string>{"Unix/", "dos/sub/read me.txt", "\xc3\xa4rger.txt",
                                                 "Unix/Mixed.TXT", "caf\xc3\xa9.txt"}));
    EXPECT_EQ(t.sizes, (std::vector<unsigned long>{0, kText.size(), 1, 2, 0}));
    // 45 bytes of kText plus 1 and 2 make 48; the folder and the empty file add nothing.
    EXPECT_EQ(t.total, kText.size() + 3);
    EXPECT_THAT(Console(), HasSubstr("5 files"));
}

TEST_F(Engine, PatternsSelectEntries) {
    Entry dos = File("SUB\\FILE.TXT", "dos");
    dos.host = 0;
    const std::string zip = PutArchive(
        "patterns.zip", ziptest::Build({File("a.txt", "a"), File("b.cfg", "b"), File("data[1].txt", "d1"),
                                        File("data1.txt", "plain"), File("Case.txt", "c"), dos}));
    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> written;
    };
    // "*" also crosses "/", so "*.txt" takes sub/file.txt and creates sub, and -x then drops both
    // data files. "[!a-b]" is a negated range.
    const Case cases[] = {
        {{"*.txt", "-x", "data*"}, unzip::kOk, {"Case.txt", "a.txt", "sub"}},
        {{"[ab].*"}, unzip::kOk, {"a.txt", "b.cfg"}},
        {{"[!a-b]*.txt"}, unzip::kOk, {"Case.txt", "data1.txt", "data[1].txt", "sub"}},
        {{"data\\[1\\].txt"}, unzip::kOk, {"data[1].txt"}},  // escaped: the name itself
        {{"data[1].txt"}, unzip::kOk, {"data1.txt"}},        // a set
        {{"SUB/File.Txt"}, unzip::kOk, {"sub"}},             // a FAT host's entry ignores case
        {{"case.txt"}, unzip::kWarning, {}},                 // a Unix host's entry doesn't
        {{"-C", "case.txt"}, unzip::kOk, {"Case.txt"}},
        {{"a.txt", "nothing*"}, unzip::kWarning, {"a.txt"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(dest_);
        std::vector<std::string> args{"-qq"};
        std::vector<std::string> patterns = c.args;
        // "-C" joins the quiet option string as "-qqC", and the remaining arguments stay patterns.
        if (patterns.front() == "-C") {
            args.front() = "-qqC";
            patterns.erase(patterns.begin());
        }
        args.push_back(zip);
        args.insert(args.end(), patterns.begin(), patterns.end());
        args.insert(args.end(), {"-d", dest_});
        EXPECT_EQ(Run(args), c.code) << c.args.front();
        std::vector<std::string> written;
        for (const auto& item : fs::directory_iterator(dest_))
            written.push_back(item.path().filename().string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.written) << c.args.front();
    }
    // The unmatched pattern is named while a.txt is still extracted, and the result is a warning.
    EXPECT_THAT(Console(), HasSubstr("filename not matched:  nothing*"));
}

TEST_F(Engine, AppliesTimesAndAttributes) {
    Entry unixTime = File("unix.txt", kText);
    unixTime.attributes = 0100750u << 16;
    unixTime.extra = ziptest::UnixTimeField(1000000000);
    Entry dosTime = File("dos.txt", kText);
    dosTime.host = 0;
    dosTime.attributes = 0x21;  // read-only, archive
    // The date packs years since 1980, month and day, here 15 June 2010. The time packs hour,
    // minute and seconds halved, so 10 means 20. Both are local time, hence mktime with tm_isdst
    // -1.
    dosTime.dosDate = static_cast<std::uint16_t>(((2010 - 1980) << 9) | (6 << 5) | 15);
    dosTime.dosTime = static_cast<std::uint16_t>((13 << 11) | (30 << 5) | 10);
    Entry setuid = File("setuid", kText);
    setuid.attributes = 0104755u << 16;
    Entry folder = Folder("folder/");
    folder.attributes = 040500u << 16;
    folder.extra = ziptest::UnixTimeField(900000000);
    const std::string zip = PutArchive(
        "attrs.zip", ziptest::Build({unixTime, dosTime, setuid, folder, File("folder/in.txt", "x")}));
    EXPECT_EQ(Extract(zip), unzip::kOk) << Console();

    EXPECT_EQ(Mode(dest_ + "/unix.txt"), 0750u);
    EXPECT_EQ(MTime(dest_ + "/unix.txt"), 1000000000);
    // Attribute bit 0x01, read-only, removes every write bit.
    EXPECT_EQ(Mode(dest_ + "/dos.txt") & 0222, 0u);
    std::tm tm{};
    tm.tm_year = 110, tm.tm_mon = 5, tm.tm_mday = 15, tm.tm_hour = 13, tm.tm_min = 30, tm.tm_sec = 20;
    tm.tm_isdst = -1;
    EXPECT_EQ(MTime(dest_ + "/dos.txt"), static_cast<long long>(std::mktime(&tm)));
    EXPECT_EQ(Mode(dest_ + "/setuid"), 0755u);  // no set-id bits from an archive
    // The folder gets its time after its contents were written; its owner keeps access.
    EXPECT_EQ(MTime(dest_ + "/folder"), 900000000);
    // The archive's 0500 is widened by the owner's write bit to 0700.
    EXPECT_EQ(Mode(dest_ + "/folder"), 0700u);
}

TEST_F(Engine, OverwriteModes) {
    Entry newer = File("file.txt", "new");
    newer.extra = ziptest::UnixTimeField(2000000000);
    const std::string zip = PutArchive("modes.zip", ziptest::Build({newer, File("other.txt", "other")}));
    struct Case {
        const char* option;
        long long existingTime;
        const char* file;   // content of file.txt afterwards
        bool otherWritten;  // other.txt doesn't exist before
    };
    // The archived file.txt is dated 2000000000. -o always replaces, -n never does, -f replaces
    // only an older file and creates none, and -u also creates missing files.
    const Case cases[] = {
        {"-qq", 1500000000, "new", true},   {"-qqo", 2100000000, "new", true},
        {"-qqn", 1500000000, "old", true},  {"-qqf", 1500000000, "new", false},
        {"-qqf", 2100000000, "old", false}, {"-qqu", 1500000000, "new", true},
        {"-qqu", 2100000000, "old", true},
    };
    for (const Case& c : cases) {
        fs::remove_all(dest_);
        fs::create_directories(dest_);
        Put(dest_ + "/file.txt", "old");
        // Access and modification times are both set, and the mode options compare the latter.
        const timespec times[2] = {{c.existingTime, 0}, {c.existingTime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dest_ + "/file.txt").c_str(), times, 0), 0);
        EXPECT_EQ(Run({c.option, zip, "-d", dest_}), unzip::kOk) << c.option;
        EXPECT_EQ(Slurp(dest_ + "/file.txt"), c.file) << c.option << " " << c.existingTime;
        EXPECT_EQ(fs::exists(dest_ + "/other.txt"), c.otherWritten) << c.option;
    }
}

TEST_F(Engine, FullDiskGivesWriteError) {
    const std::string zip =
        PutArchive("full.zip", ziptest::Build({File("big.txt", Repeat(kText, 1000)), Good()}));
    // The table starts as the real one with only write replaced. Every write fails with ENOSPC
    // until the scope ends and restores the previous table.
    platform::Syscalls table = platform::RealSyscalls();
    table.write = [](int, const void*, std::size_t) -> long {
        errno = ENOSPC;
        return -1;
    };
    int code;
    {
        platform::ScopedSyscalls scope(table);
        code = Extract(zip);
    }
    EXPECT_EQ(code, unzip::kWriteError);
    EXPECT_THAT(Console(), HasSubstr("disk full"));
}

TEST_F(Engine, FileInTheWayGivesWriteError) {
    const std::string zip = PutArchive("inway.zip", ziptest::Build({File("x/y.txt", kText), Good()}));
    // With a file where dest should be, the run stops at folder creation. In the second run only
    // x/y.txt fails on the file named x, and good.txt is still written.
    Put(dest_, "a file where the destination folder should be");
    EXPECT_EQ(Extract(zip), unzip::kWriteError);
    EXPECT_THAT(Console(), HasSubstr("cannot create extraction folder"));
    fs::remove(dest_);
    fs::create_directories(dest_);
    Put(dest_ + "/x", "a file where a folder should be");
    EXPECT_EQ(Extract(zip), unzip::kWriteError);
    EXPECT_EQ(Slurp(dest_ + "/good.txt"), kText);
}

// Large archives are extracted on several threads; the result must not depend on that, and
// archives whose entries depend on each other keep their order.
TEST_F(Engine, LargeArchivesGiveTheSameResultOnSeveralThreads) {
    std::mt19937 rng(3);
    std::vector<Entry> entries{Folder("first/")};
    std::map<std::string, std::string> expected{{"first", "D"}};
    // 200 entries of 48 KiB random bytes over nine folders, odd ones deflated and even ones
    // stored, make the archive large.
    for (int i = 0; i < 200; ++i) {
        std::string data(48 * 1024, '\0');
        for (char& c : data) c = static_cast<char>(rng());  // incompressible: 9.6 MB of entries
        const std::string folder = "f" + std::to_string(i % 9);
        const std::string name = folder + "/file" + std::to_string(i) + ".bin";
        entries.push_back(File(name, data, i % 2 ? 8 : 0));
        expected[folder] = "D";
        expected[name] = "F " + data;
    }
    Entry bad = File("f3/bad.txt", kText);
    // CRC 7 gives a data error only after writing, so the bad file must still appear on whichever
    // thread handled it.
    bad.crc = 7;
    entries.push_back(bad);
    expected["f3/bad.txt"] = "F " + kText;
    const std::string zip = PutArchive("large.zip", ziptest::Build(entries));
    EXPECT_EQ(Extract(zip), unzip::kDataError) << Console();
    EXPECT_EQ(Tree(dest_), expected);

    // The same name twice: the later entry wins, as in a run on one thread.
    entries.push_back(File("f0/file0.bin", "the later one"));
    const std::string twice = PutArchive("twice.zip", ziptest::Build(entries));
    fs::remove_all(dest_);
    EXPECT_EQ(Extract(twice), unzip::kDataError);
    EXPECT_EQ(Slurp(dest_ + "/f0/file0.bin"), "the later one");
}

// Archivers that pack "." write a folder entry for the destination itself.
TEST_F(Engine, FolderEntriesNamingTheDestinationItselfAreNoFault) {
    // "." as a folder by Unix mode or DOS bit, "./", ".//" and "././" all mean the destination and
    // are passed over. "./sub/a.txt" lands at sub/a.txt.
    Entry dotByMode = File(".", "");
    dotByMode.attributes = 040755u << 16;
    Entry dotByDosAttribute = File(".", "");
    dotByDosAttribute.host = 0;
    dotByDosAttribute.attributes = 0x10;
    const std::string zip =
        PutArchive("dot.zip", ziptest::Build({Folder("./"), Folder(".//"), Folder("././"), dotByMode,
                                              dotByDosAttribute, File("./sub/a.txt", kText), Good()}));
    EXPECT_EQ(Extract(zip), unzip::kOk) << Console();
    EXPECT_EQ(Tree(dest_), (std::map<std::string, std::string>{
                               {"sub", "D"}, {"sub/a.txt", "F " + kText}, {"good.txt", "F " + kText}}));
    // A pattern naming "./" selects those entries and still gives kOk.
    EXPECT_EQ(Extract(zip, {"./"}), unzip::kOk) << Console();

    // A plain file of that name is still no name to write to.
    const std::string file = PutArchive("dotfile.zip", ziptest::Build({File(".", kText), Good()}));
    EXPECT_EQ(Extract(file), unzip::kDataError);
    EXPECT_THAT(Console(), HasSubstr("empty name"));
}

// Every entry pointing at one local header: finding the shared headers must not take a pass over
// all entries for each of them.
TEST_F(Engine, EntriesSharingOneLocalHeaderAreFoundInOnePass) {
    // 100000 entries exceed the plain end record's 16-bit count of 65535, hence the zip64 end
    // record.
    constexpr int kEntries = 100000;
    std::vector<Entry> entries;
    entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        Entry e = File("e" + std::to_string(i), "", 0);
        e.offset = 0;
        entries.push_back(std::move(e));
    }
    ziptest::Options options;
    options.zip64End = true;
    const std::string zip = PutArchive("shared.zip", ziptest::Build(entries, options));
    const auto start = std::chrono::steady_clock::now();
    // Listing gives kOk. Extracting just e7 reports the shared header with a data error.
    EXPECT_EQ(Run({"-l", "-qq", zip}), unzip::kOk);
    EXPECT_EQ(Extract(zip, {"e7"}), unzip::kDataError);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_THAT(Console(), HasSubstr("shares its local header"));
    // Well over what it takes in a sanitizer build; checking every entry for each shared header
    // took longer than this even in an optimised one.
    EXPECT_LT(took, std::chrono::seconds(10));
}

// Windowed programs have no terminal: the engine speaks only to the log.
TEST_F(Engine, DiagnosticsGoToTheLogNotTheTerminal) {
    Entry bad = File("crc.txt", kText);
    bad.crc = 1;
    const std::string zip = PutArchive("log.zip", ziptest::Build({bad}));
    const std::string log = Path("engine.log");
    // With the sink removed and both streams captured, any byte meant for a terminal would show in
    // the captures.
    unzip::SetConsoleSink(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The log opens at that path and is closed before reading, so its whole text can be checked.
    LOGITARG(("/LOGIT:" + log).c_str());
    EXPECT_EQ(Run({zip, "-d", dest_}), unzip::kDataError);  // not quiet: names every entry
    LOGITARG("/LOGITCLOSE");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_THAT(Slurp(log), HasSubstr("bad CRC"));
    EXPECT_THAT(Slurp(log), HasSubstr("inflating: crc.txt"));
}

TEST_F(Engine, ChangedArchiveIsReadAnew) {
    const std::string path = Path("changing.zip");
    Put(path, ziptest::Build({File("one.txt", "1")}));
    EXPECT_EQ(Extract(path, {"one.txt"}), unzip::kOk);
    // Same path, new contents: the cached directory must not be used.
    Put(path, ziptest::Build({File("two.txt", "2"), File("three.txt", "3")}));
    // "t*" matches names of the new archive only; the old directory would match nothing and give a
    // warning, not kOk.
    EXPECT_EQ(Extract(path, {"t*"}), unzip::kOk) << Console();
    EXPECT_EQ(Slurp(dest_ + "/three.txt"), "3");
}

}  // namespace
