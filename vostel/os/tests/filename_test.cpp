/*
 * Tests FILENAME, a path string that is normalised to forward slashes with no trailing one. It
 * expands placeholders such as %APPDATA%, ~, <SELF> and <tmp>, and wraps Linux file operations:
 * Windows-style attributes, copying, renaming, exclusive opens, times and sizes. Each test runs in
 * OsSandboxTest, whose home_, Path, Put, Slurp, Set and RunHelper the tests use. The placeholder
 * table is shared state that changes through the static ShellStringSet.
 */
#include "vostel/os/filename.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "os_sandbox.h"
#include "vostel/os/assert.h"
#include "vostel/os/osys.h"

namespace {

// Maps a null STRING to "<null>", so expectations can tell it apart from an empty path and CStr is
// never read from a null one.
std::string Text(const STRING& s) {
    return s.IsNull() ? "<null>" : s.CStr();
}

class FilenameTest : public OsSandboxTest {};

TEST_F(FilenameTest, NormalFormAndJoins) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // Backslashes become slashes and a trailing separator is dropped. The root stays "/", and "."
    // parts are kept as they are.
    const Case single[] = {{"/a/b/", "/a/b"}, {"/", "/"}, {"a\\b\\c\\", "a/b/c"},
                           {"//", "/"},       {"", ""},   {"rel/./x", "rel/./x"}};
    for (const auto& c : single) EXPECT_EQ(Text(FILENAME(c.path)), c.expected) << c.path;
    EXPECT_TRUE(FILENAME(static_cast<const char*>(nullptr)).IsNull());

    struct Join {
        const char* dir;
        const char* file;
        const char* expected;
    };
    // An absolute file part replaces the folder, and an empty or null folder yields a "./" prefix.
    const Join joins[] = {{"/dir", "/x.txt", "/x.txt"},
                          {"/dir/", "x.txt", "/dir/x.txt"},
                          {"/dir\\", "x.txt", "/dir/x.txt"},
                          {"", "x", "./x"},
                          {nullptr, "x", "./x"},
                          {"/dir", "sub\\y\\", "/dir/sub/y"}};
    for (const auto& j : joins) EXPECT_EQ(Text(FILENAME(j.dir, j.file)), j.expected) << j.file;

    // With three parts, "." and empty middle parts vanish and "./" segments are folded. For
    // example, "/a/./b" + "./c" + "f" gives "/a/b/c/f".
    const Join threes[] = {
        {"/a", ".", "/a/f"}, {"/a", "", "/a/f"}, {"/a", "b/", "/a/b/f"}, {"/a/./b", "./c", "/a/b/c/f"}};
    for (const auto& t : threes)
        EXPECT_EQ(Text(FILENAME(t.dir, t.file, "f")), t.expected) << t.dir << " " << t.file;
}

TEST_F(FilenameTest, AssignmentKeepsOrExpandsAsDocumented) {
    FILENAME::ShellStringSet("%APPDATA%", "/cfg/", 0);
    FILENAME name;
    name = "%APPDATA%\\x\\";
    EXPECT_EQ(Text(name), "%APPDATA%/x");  // text assignment: separators only
    // Assigning a STRING goes through expansion, so "%APPDATA%" becomes the "/cfg/" set above,
    // with no doubled separator.
    name = STRING("%APPDATA%\\x");
    EXPECT_EQ(Text(name), "/cfg/x");
}

TEST_F(FilenameTest, SplittingAndRelativePaths) {
    struct Split {
        const char* path;
        const char* dir;
        const char* file;
    };
    // A bare name has "." as its folder, and a file directly under the root keeps "/" as its
    // folder.
    const Split splits[] = {
        {"/dir/f.txt", "/dir", "f.txt"}, {"/f", "/", "f"}, {"f", ".", "f"}, {"a/b/c", "a/b", "c"}};
    for (const auto& s : splits) {
        EXPECT_EQ(Text(FILENAME(s.path).JustPath()), s.dir) << s.path;
        EXPECT_EQ(Text(FILENAME(s.path).JustFile()), s.file) << s.path;
    }

    struct Rel {
        const char* path;
        const char* base;
        const char* expected;
    };
    // RelPath compares without regard to case and ignores a trailing separator on the base. A path
    // outside the base comes back whole, and the base itself gives an empty path.
    const Rel rels[] = {{"/data/a/x", "/data/a", "x"},
                        {"/DATA/A/x/y", "/data/a/", "x/y"},
                        {"/data/ab/x", "/data/a", "/data/ab/x"},  // not inside: only whole names count
                        {"/other/x", "/data", "/other/x"},
                        {"/data/a", "/data/a", ""}};
    for (const auto& r : rels) EXPECT_EQ(Text(FILENAME(r.path).RelPath(r.base)), r.expected) << r.path;

    const std::string cwd = std::filesystem::current_path().string();
    // FullPathAndFile resolves against the current directory and folds ".." and "." parts. A ".."
    // above the root stays at "/".
    EXPECT_EQ(Text(FILENAME("a/../b/./c").FullPathAndFile()), cwd + "/b/c");
    EXPECT_EQ(Text(FILENAME("/x/../..").FullPathAndFile()), "/");
    EXPECT_TRUE(FILENAME("").FullPathAndFile().IsNull());

    EXPECT_EQ(FILENAME("/x").IsAbsPath(), 1);
    EXPECT_EQ(FILENAME("\\x").IsAbsPath(), 1);
    EXPECT_EQ(FILENAME("x/y").IsAbsPath(), 0);
    EXPECT_EQ(FILENAME("C:x").IsAbsPath(), 0);  // no drives here
}

TEST_F(FilenameTest, RemoveIllegalCharacters) {
    struct Case {
        const char* path;
        int keep;
        const char* expected;
        int changed;
    };
    // With keep=1, separators stay and only other illegal characters are replaced. With keep=0,
    // the separators are replaced too. The return is 1 only if something changed.
    const Case cases[] = {{"/a?b", 1, "/a_b", 1},
                          {"x:y*z|w\"<>", 1, "x_y_z_w___", 1},
                          {"/a/b", 0, "_a_b", 1},
                          {"plain.txt", 0, "plain.txt", 0}};
    for (const auto& c : cases) {
        FILENAME name(c.path);
        EXPECT_EQ(name.RemoveIllegalCharacters(c.keep, '_'), c.changed) << c.path;
        EXPECT_EQ(Text(name), c.expected) << c.path;
    }
}

TEST_F(FilenameTest, ShellStringsExpandAndComeBack) {
    const std::string appData = home_ + "/.config";
    const std::string docs = home_ + "/Documents";
    // The values end in "/", so expanding "%APPDATA%\x.ini" yields exactly one separator.
    FILENAME::ShellStringSet("%APPDATA%", (appData + "/").c_str(), 0);
    FILENAME::ShellStringSet("%USERPROFILE%", (docs + "/").c_str(), 0);

    // Placeholder names match without regard to case, but AsShellStrings writes them back in the
    // registered upper-case form.
    const FILENAME ini("%appdata%\\x.ini");
    EXPECT_EQ(Text(ini), appData + "/x.ini");
    EXPECT_EQ(Text(ini.AsShellStrings(0)), "%APPDATA%/x.ini");

    EXPECT_EQ(Text(FILENAME("~/notes/a.txt")), docs + "/notes/a.txt");
    // "~" also stands for the %USERPROFILE% folder. AsShellStrings(1) writes it as "~", while
    // AsShellStrings(0) uses the %...% name.
    EXPECT_EQ(Text(FILENAME((docs + "/notes/a.txt").c_str()).AsShellStrings(1)), "~/notes/a.txt");
    EXPECT_EQ(Text(FILENAME((docs + "/notes").c_str()).AsShellStrings(0)), "%USERPROFILE%/notes");
    // Only a placeholder at the start is expanded.
    EXPECT_EQ(Text(FILENAME("/x/%APPDATA%/y")), "/x/%APPDATA%/y");

    const STRING user = OSYS::GetCurrentUserName();
    ASSERT_TRUE(user.NotEmpty());
    const std::string userPath = std::string("/home/") + user.CStr() + "/x";
    // %username% is expanded even in the middle of a path, unlike the folder placeholders, and it
    // is filled from the current user name.
    EXPECT_EQ(Text(FILENAME("/home/%username%/x")), userPath);
    EXPECT_EQ(Text(FILENAME(userPath.c_str()).AsShellStrings(0)), "/home/%USERNAME%/x");

    // An entry that is not reversible is expanded but never produced.
    static const char kTool[] = "%HALVOTOOL%";
    FILENAME::ShellStringSet(kTool, "/opt/tool/", 1);
    EXPECT_EQ(Text(FILENAME("%HALVOTOOL%/bin")), "/opt/tool/bin");
    EXPECT_EQ(Text(FILENAME("/opt/tool/bin").AsShellStrings(0)), "/opt/tool/bin");
}

TEST_F(FilenameTest, StandardTableComesFromSpecialFoldersAndHoldsThirtyTwo) {
    std::string out;
    // RunHelper runs the "shelltable" case in a separate process, so the table starts with only
    // the standard entries. In the expected text, the 32nd added name expands, but the 33rd stays
    // as text even though its set reported 1.
    ASSERT_EQ(RunHelper("shelltable", out), 0);
    const std::string expected = "%APPDATA%/a=" + home_ + "/.config/a\n" + "%USERPROFILE%/b=" + home_ +
                                 "/Documents/b\n" + "%USERDESKTOP%/c=" + home_ + "/Desktop/c\n" +
                                 "%USERPICTURES%/d=" + home_ + "/Pictures/d\n" + "set33=1\n" +
                                 "%NAME32%/x=/n32/x\n" + "%NAME33%/x=%NAME33%/x\n";
    EXPECT_EQ(out, expected);
}

TEST_F(FilenameTest, AttributesFollowTheLinuxFile) {
    Put(Path("plain"), "x");
    Put(Path(".hidden"), "x");
    Put(Path("locked"), "x");
    chmod(Path("locked").c_str(), 0444);
    std::filesystem::create_directory(Path("dir"));

    struct Case {
        const char* name;
        unsigned long attributes;
    };
    // Every regular file carries ARCHIVE, a leading dot adds HIDDEN and no write bits add
    // READONLY. A missing path returns all bits set.
    const Case cases[] = {{"plain", FILE_ATTRIBUTE_ARCHIVE},
                          {".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
                          {"locked", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
                          {"dir", FILE_ATTRIBUTE_DIRECTORY},
                          {"missing", 0xFFFFFFFFul}};
    for (const auto& c : cases)
        EXPECT_EQ(FILENAME(Path(c.name).c_str()).GetAttributes(), c.attributes) << c.name;

    FILENAME plain(Path("plain").c_str());
    EXPECT_EQ(plain.SetReadOnly(1), 1);
    EXPECT_EQ(plain.IsReadOnly(), 1);
    struct stat st {};
    stat(Path("plain").c_str(), &st);
    // SetReadOnly(1) clears all three write bits, not only the owner's.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(plain.SetReadOnly(0), 1);
    EXPECT_EQ(plain.IsReadOnly(), 0);

    EXPECT_EQ(plain.SetHidden(1), 0);  // hiding would mean renaming
    // For a name that already starts with a dot, SetHidden(1) succeeds with nothing to do.
    EXPECT_EQ(FILENAME(Path(".hidden").c_str()).SetHidden(1), 1);
    EXPECT_EQ(FILENAME(Path("missing").c_str()).SetReadOnly(1), 0);
    EXPECT_EQ(FILENAME(Path("dir").c_str()).IsDirectory(), 1);
    EXPECT_EQ(FILENAME(Path("dir").c_str()).IsFile(), 0);
    EXPECT_EQ(plain.IsFile(), 1);
    EXPECT_EQ(FILENAME(Path("missing").c_str()).IsWriteable(), 1);         // its folder is
    EXPECT_EQ(FILENAME(Path("missing/deeper").c_str()).IsOnNetwork(), 0);  // a local folder
}

TEST_F(FilenameTest, CopyToKeepsBytesAndNeverEmptiesItsSource) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i % 256);  // CR, LF and 0x1A included
    Put(Path("src"), bytes);
    Put(Path("dst"), "old");
    FILENAME src(Path("src").c_str());

    // With overwrite 0, an existing target makes CopyTo fail and keeps its old content.
    EXPECT_EQ(src.CopyTo(Path("dst").c_str(), 0), 0);
    EXPECT_EQ(Slurp(Path("dst")), "old");
    EXPECT_EQ(src.CopyTo(Path("dst").c_str(), 1), 1);
    EXPECT_EQ(Slurp(Path("dst")), bytes);

    // Copying a file onto itself fails and leaves the source intact, even with overwrite 1.
    EXPECT_EQ(src.CopyTo(Path("src").c_str(), 1), 0);
    EXPECT_EQ(Slurp(Path("src")), bytes);
    EXPECT_EQ(FILENAME(Path("missing").c_str()).CopyTo(Path("x").c_str(), 1), 0);
}

TEST_F(FilenameTest, RenameStaysInItsFolder) {
    Put(Path("a.txt"), "a");
    Put(Path("b.txt"), "b");
    FILENAME a(Path("a.txt").c_str());
    // Without overwrite, renaming onto an existing file fails and both files keep their content.
    EXPECT_EQ(a.RenameTo("b.txt", 0), 0);
    EXPECT_EQ(Slurp(Path("b.txt")), "b");
    EXPECT_EQ(a.RenameTo("/elsewhere/c.txt", 0), 1);  // only the last part counts
    EXPECT_EQ(Slurp(Path("c.txt")), "a");
    FILENAME c(Path("c.txt").c_str());
    // MoveTo with overwrite 1 replaces the existing b.txt, and the source name is gone afterwards.
    EXPECT_EQ(c.MoveTo("b.txt", 1), 1);
    EXPECT_EQ(Slurp(Path("b.txt")), "a");
    EXPECT_FALSE(std::filesystem::exists(Path("c.txt")));
}

TEST_F(FilenameTest, Win32fopenModesAndExclusiveHold) {
    Put(Path("f"), "keep");
    FILENAME f(Path("f").c_str());
    // The returned handle wraps a file descriptor, reached through FileDescriptorOf, and the
    // caller closes it.
    void* h = f.Win32fopen("w", 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Slurp(Path("f")), "keep");                       // not truncated
    EXPECT_EQ(f.Win32fopen("r", 0, 0), INVALID_HANDLE_VALUE);  // held without sharing
    EXPECT_EQ(errno, EACCES);
    // Writing one byte over "keep" shows the handle is positioned at offset 0.
    ASSERT_EQ(write(FileDescriptorOf(h), "K", 1), 1);
    close(FileDescriptorOf(h));
    EXPECT_EQ(Slurp(Path("f")), "Keep");

    EXPECT_EQ(FILENAME(Path("missing").c_str()).Win32fopen("r", 0, 0), INVALID_HANDLE_VALUE);
    // Unlike "r", the mode "r+" creates a missing file.
    void* created = FILENAME(Path("new").c_str()).Win32fopen("r+", 0, 0);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    close(FileDescriptorOf(created));
    EXPECT_TRUE(std::filesystem::exists(Path("new")));

    halvo::AssertCounter reports;
    // This call, which also passes explicit access and creation values, is reported twice but
    // still opens. CREATE_ALWAYS truncates the file to empty.
    void* other = f.Win32fopen("a", GENERIC_WRITE, CREATE_ALWAYS);
    EXPECT_EQ(reports.Count(), 2);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    close(FileDescriptorOf(other));
    EXPECT_EQ(Slurp(Path("f")), "");
}

TEST_F(FilenameTest, FileTimeSizeAndStatus) {
    // Berlin is UTC+1 in February, so local time would read 02:02:03. The expected 01:02:03 shows
    // that the time text is written in UTC.
    Set("TZ", "Europe/Berlin");
    tzset();
    Put(Path("f"), "12345");
    // 2004-02-29 01:02:03 UTC
    const timespec times[2] = {{1078016523, 0}, {1078016523, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("f").c_str(), times, 0), 0);
    FILENAME f(Path("f").c_str());
    STRING text;
    EXPECT_EQ(f.GetFileTime(text), 1);
    EXPECT_EQ(Text(text), "2004-02-29 01:02:03");
    EXPECT_EQ(Text(OSYS::GetFileTime(Path("f").c_str())), "2004-02-29 01:02:03");
    EXPECT_EQ(FILENAME(Path("missing").c_str()).GetFileTime(text), 0);
    EXPECT_TRUE(OSYS::GetFileTime(Path("missing").c_str()).IsNull());

    EXPECT_EQ(f.GetFileSize(), 5);
    EXPECT_EQ(FILENAME(Path("missing").c_str()).GetFileSize(), -1);
    EXPECT_EQ(Text(f.Load()), "12345");

    // UpdateModTime stores the modification time in seconds. HasModTimeChanged then compares the
    // file against it: 1078016523 stored, 1078016600 now.
    f.UpdateModTime();
    EXPECT_EQ(f.GetModTime(), 1078016523ul);
    EXPECT_EQ(f.HasModTimeChanged(), 0);
    const timespec later[2] = {{1078016600, 0}, {1078016600, 0}};
    utimensat(AT_FDCWD, Path("f").c_str(), later, 0);
    EXPECT_EQ(f.HasModTimeChanged(), 1);
    // Clearing TZ keeps later tests in this process out of the Berlin zone.
    Set("TZ", "");
    tzset();
}

TEST_F(FilenameTest, SizeBeyondFourGigabytes) {
    const int fd = open(Path("big").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // 5 GiB + 3 needs more than 32 bits; cut to 32 bits it would read as 1 GiB + 3.
    const long long size = 5LL * 1024 * 1024 * 1024 + 3;
    ASSERT_EQ(ftruncate(fd, size), 0);  // sparse: takes no room
    close(fd);
    EXPECT_EQ(FILENAME(Path("big").c_str()).GetFileSize(), size);
}

TEST_F(FilenameTest, SelfAndTemporaryNames) {
    // <SELF> names the running executable. Each <tmp> or <temp> creates a new, empty file in the
    // sandbox's temp folder.
    EXPECT_EQ(Text(FILENAME("<SELF>")), Text(OSYS::GetExeFileName()));
    const FILENAME a("<tmp>"), b("<temp>");
    EXPECT_NE(Text(a), Text(b));
    EXPECT_EQ(Text(a.JustPath()), Path("temp"));
    EXPECT_EQ(a.IsFile(), 1);
    EXPECT_EQ(a.GetFileSize(), 0);

    // With TEMP pointing at a folder that does not exist, <tmp> cannot create its file and reports
    // on the "fname" condition.
    Set("TEMP", Path("no/such/folder"));
    halvo::AssertCounter reports;
    const FILENAME none("<tmp>");
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "fname");
}

}  // namespace
