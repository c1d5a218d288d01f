// Archives made at test time by Info-ZIP zip, extracted by the engine and by Info-ZIP unzip: both
// trees must agree file for file in content, permissions and modification time.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <sstream>

#include "setup/services/listing_tables.h"
#include "setup/services/tests/engine_fixture.h"
#include "setup/services/unzip_codes.h"
#include "setup/services/unzipper.h"

namespace {

int Sh(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void SetTime(const fs::path& p, long long t) {
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

std::string Text(int lines, int seed) {
    std::mt19937 rng(seed);
    static const char* words[] = {"alpha", "beta",    "gamma", "delta", "install",
                                  "setup", "archive", "entry", "folder"};
    std::string s;
    for (int i = 0; i < lines; ++i) {
        for (int w = 0; w < 8; ++w) s += std::string(words[rng() % 9]) + (w < 7 ? " " : "\n");
    }
    return s;
}

std::string Random(std::size_t n, int seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Type, content (or link text), permissions and the modification time of files (and, where asked,
// of folders) of every entry. A folder that has no entry of its own gets the time it was made at,
// which differs between two extractions by however long lay between them: a folder time from
// recent onwards reads as "recent".
std::map<std::string, std::string> Described(const fs::path& root, bool folderTimes, long long recent = 0) {
    std::map<std::string, std::string> out;
    for (const auto& [rel, what] : TreeOf(root)) {
        struct stat st {};
        const std::string path = (root / rel).string();
        ::lstat(path.c_str(), &st);
        std::ostringstream d;
        d << what.substr(0, 1) << " mode=" << std::oct << (st.st_mode & 07777) << std::dec;
        // Neither program gives a link its entry's time.
        if (what[0] == 'F') d << " mtime=" << st.st_mtime;
        if (what[0] == 'D' && folderTimes) {
            if (recent > 0 && st.st_mtime >= recent)
                d << " mtime=recent";
            else
                d << " mtime=" << st.st_mtime;
        }
        if (what[0] != 'D') d << " " << what.substr(2);
        out[rel] = d.str();
    }
    return out;
}

class InfoZip : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        if (Sh("zip -v >/dev/null 2>&1") != 0 || Sh("unzip -v >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "Info-ZIP zip and unzip are needed";
        src_ = root_ / "src";
        ref_ = root_ / "ref";
    }

    void File(const std::string& rel, const std::string& data, unsigned mode = 0644,
              long long time = 1600000000) {
        const fs::path p = src_ / rel;
        fs::create_directories(p.parent_path());
        Put(p.string(), data);
        fs::permissions(p, static_cast<fs::perms>(mode));
        SetTime(p, time);
    }

    // The usual product tree: text, binary, empty files, folders (one empty), odd permissions.
    void ProductTree() {
        File("readme.txt", Text(2000, 1));
        File("bin/tool", Random(70000, 2), 0755, 1500000000);
        File("bin/empty.dat", "", 0644, 1400000000);
        File("etc/private.cfg", Text(10, 3), 0600);
        File("docs/Mixed Case Name.TXT", Text(300, 4), 0444);
        File("docs/deep/er/still/deeper.txt", Text(50, 5));
        fs::create_directories(src_ / "emptydir");
        for (const char* dir :
             {"emptydir", "docs/deep/er/still", "docs/deep/er", "docs/deep", "docs", "etc", "bin"})
            SetTime(src_ / dir, 1300000000);
    }

    // Zips what (the source folder's contents) with the given options, input piped in front;
    // returns the archive's path.
    std::string Zip(const std::string& name, const std::string& options, const std::string& input = "",
                    const std::string& what = ".") {
        const std::string zip = Path(name + ".zip");
        const std::string cmd = "cd '" + src_.string() + "' && " + input + "zip -q " + options + " '" + zip +
                                "' " + what + " >/dev/null";
        EXPECT_EQ(Sh(cmd), 0) << cmd;
        return zip;
    }

    // Extracts with the engine and with unzip, and compares the two trees.
    void ExpectSameAsInfoZip(const std::string& zip, const std::string& unzipOptions = "",
                             int code = unzip::kOk) {
        // A second of slack for a clock that ticks over right at the start.
        const long long recent = static_cast<long long>(std::time(nullptr)) - 1;
        EXPECT_EQ(Extract(zip), code) << Console();
        const std::string cmd =
            "unzip -qq -o " + unzipOptions + " '" + zip + "' -d '" + ref_.string() + "' 2>/dev/null";
        EXPECT_LE(Sh(cmd), 1) << cmd;
        const auto ours = Described(dest_, true, recent), theirs = Described(ref_, true, recent);
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(ours, theirs);
    }

    // The names UNZIPPER lists, against zipinfo's.
    void ExpectListingLikeZipinfo(const std::string& zip, bool lowerCase = false) {
        const std::string names = Path("names.txt");
        ASSERT_EQ(Sh("zipinfo -1 '" + zip + "' >'" + names + "'"), 0);
        std::vector<std::string> expected;
        std::istringstream in(Slurp(names));
        for (std::string line; std::getline(in, line);) {
            for (char& c : line) {
                if (c == '\\') c = '/';
                if (lowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            expected.push_back(line);
        }
        UNZIPPER u(zip.c_str(), "", "");
        std::vector<std::string> listed;
        STRING name;
        for (u.GetFirst(name); name.Length() > 0; u.GetNext(name)) listed.emplace_back(name.CStr());
        EXPECT_EQ(listed, expected);
    }

    fs::path src_, ref_;
};

TEST_F(InfoZip, StoredAndDeflatedLevels) {
    ProductTree();
    for (const char* level : {"-0", "-1", "-9"}) {
        fs::remove_all(dest_);
        fs::remove_all(ref_);
        const std::string zip = Zip(std::string("level") + level, std::string(level) + " -r -y");
        ExpectSameAsInfoZip(zip);
        ExpectListingLikeZipinfo(zip);
    }
}

TEST_F(InfoZip, EntryByEntryThroughUnzipper) {
    ProductTree();
    const std::string zip = Zip("product", "-r");
    ASSERT_EQ(Sh("unzip -qq '" + zip + "' -d '" + ref_.string() + "'"), 0);
    UNZIPPER u(zip.c_str(), "", "");
    STRING name;
    unsigned long done = u.GetFirst(name);
    for (; name.Length() > 0; done += u.GetNext(name))
        EXPECT_EQ(u.Extract(name.CStr(), dest_.c_str()), 1) << name.CStr();
    EXPECT_EQ(done, UNZIPPER::Total());
    // Entry by entry a folder's time is changed again by what goes into it later: compare files.
    EXPECT_EQ(Described(dest_, false), Described(ref_, false));
}

TEST_F(InfoZip, ArchiveComment) {
    ProductTree();
    const std::string zip = Zip("comment", "-r -z", "printf 'Product 5.0\\nbuilt for the test\\n' | ");
    ExpectSameAsInfoZip(zip);
}

TEST_F(InfoZip, DosNamesAreLowerCased) {
    File("Sub/MixedCase.TXT", "mixed");
    File("UPPER.TXT", "upper");
    File("back\\slash.txt", "slash");
    const std::string zip = Zip("dos", "-k -r");
    // Info-ZIP unzip lower-cases these names only when asked ("-L").
    ExpectSameAsInfoZip(zip, "-L");
    EXPECT_EQ(Slurp(dest_ + "/back/sla.txt"), "slash");  // names cut to 8.3 by zip
    ExpectListingLikeZipinfo(zip, true);
}

TEST_F(InfoZip, BackslashNamesFromUnixBecomeFolders) {
    File("dir\\file.txt", "from a unix host");
    const std::string zip = Zip("backslash", "-r");
    EXPECT_EQ(Extract(zip), unzip::kOk) << Console();
    EXPECT_EQ(Slurp(dest_ + "/dir/file.txt"), "from a unix host");
    ExpectListingLikeZipinfo(zip);
}

TEST_F(InfoZip, ThousandEntriesAndLongNames) {
    for (int i = 0; i < 1000; ++i) File("many/f" + std::to_string(i) + ".txt", std::to_string(i) + "\n");
    const std::string longName =
        std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(58, 'c');
    ASSERT_EQ(longName.size(), 300u);
    File(longName, "a name of 300 characters");
    const std::string zip = Zip("many", "-r");
    ExpectSameAsInfoZip(zip);
    ExpectListingLikeZipinfo(zip);
}

TEST_F(InfoZip, StreamedZip64EntryWithDataDescriptor) {
    File("input.txt", Text(5000, 7));
    const std::string zip = Zip("streamed", "-fz", "cat input.txt | ", "-");
    ExpectSameAsInfoZip(zip);
    EXPECT_EQ(Slurp(dest_ + "/-"), Text(5000, 7));
}

TEST_F(InfoZip, DataInFrontOfTheArchive) {
    ProductTree();
    const std::string plain = Zip("plain", "-r");
    const std::string zip = Path("stub.zip");
    ASSERT_EQ(Sh("printf '#!/bin/sh\\nexit 0\\n' | cat - '" + plain + "' >'" + zip + "'"), 0);
    ExpectSameAsInfoZip(zip);
}

}  // namespace
