/*
 * Tests the file-system services of OSYS inside the sandbox of OsSandboxTest. It covers listing,
 * copying and deleting trees by mask, creating folder paths, taking the folder from a file name,
 * the current folder, and WakeupHarddisk. MakeTree builds one fixed tree with a folder whose name
 * matches *.txt and two symbolic links that lead outside it. Each operation is therefore checked
 * both for how it follows masks and for never reaching through a link into the outside folder.
 * List runs ListFiles on that tree and strips the tree prefix, so expectations compare relative
 * names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os_sandbox.h"
#include "vostel/core/stringarray.h"
#include "vostel/os/assert.h"
#include "vostel/os/osys.h"

namespace {

namespace fs = std::filesystem;

// Shows a null STRING as "<null>" so it differs from an empty result.
std::string Text(const STRING& s) {
    return s.IsNull() ? "<null>" : s.CStr();
}

class OsysFilesTest : public OsSandboxTest {
protected:
    // tree/a.txt, tree/b.log, tree/sub/c.txt, tree/sub/deep/d.txt, tree/dir.txt/e.txt, and
    // tree/out -> ../outside (a folder with a file that must survive everything).
    void MakeTree() {
        fs::create_directories(Path("tree/sub/deep"));
        fs::create_directories(Path("tree/dir.txt"));
        fs::create_directories(Path("outside"));
        Put(Path("tree/a.txt"), "a");
        Put(Path("tree/b.log"), "b");
        Put(Path("tree/sub/c.txt"), "c");
        Put(Path("tree/sub/deep/d.txt"), "d");
        Put(Path("tree/dir.txt/e.txt"), "e");
        Put(Path("outside/keep.txt"), "keep");
        fs::create_directory_symlink("../outside", Path("tree/out"));
        fs::create_symlink("../outside/keep.txt", Path("tree/sub/link.txt"));
    }

    // Reports the count from ListFiles through count when one is given, and keeps the names in the
    // order ListFiles returned them.
    std::vector<std::string> List(const char* mask, int recursive, int* count = nullptr) {
        STRINGARRAY out;
        const int n = OSYS::ListFiles(Path("tree").c_str(), mask, &out, recursive);
        if (count) *count = n;
        std::vector<std::string> names;
        // Each returned entry is taken to start with the tree's path and a slash, which substr
        // cuts off.
        for (int i = 0; i < out.NumItems(); ++i) names.push_back(Text(out[i]).substr(Path("tree/").size()));
        return names;
    }
};

TEST_F(OsysFilesTest, ListFilesMasksRecursionAndOrder) {
    MakeTree();
    int count = 0;
    auto all = List("*", 1, &count);
    EXPECT_EQ(count, static_cast<int>(all.size()));
    // Each folder comes after its contents; links are listed, never entered.
    auto at = [&](const std::string& n) { return std::find(all.begin(), all.end(), n) - all.begin(); };
    // A name missing from all gets the size of all as its index, so each check fails only when
    // that name is absent.
    for (const char* name :
         {"a.txt", "b.log", "sub", "sub/c.txt", "sub/deep", "sub/deep/d.txt", "out", "sub/link.txt"})
        EXPECT_LT(at(name), static_cast<long>(all.size())) << name;
    EXPECT_LT(at("sub/deep/d.txt"), at("sub/deep"));
    EXPECT_LT(at("sub/deep"), at("sub"));
    // No entry lies under out/, so the folder link to outside was listed but not walked.
    EXPECT_EQ(
        std::count_if(all.begin(), all.end(), [](const std::string& n) { return n.rfind("out/", 0) == 0; }),
        0);

    // Folders are found and entered only when their names match the mask.
    auto txt = List("*.txt", 1);
    std::sort(txt.begin(), txt.end());
    EXPECT_EQ(txt, (std::vector<std::string>{"a.txt", "dir.txt", "dir.txt/e.txt"}));
    // sub has no dot in its name, yet the flat listing with *.* still includes it, so *.* also
    // matches names without an extension.
    auto flat = List("*.*", 0);
    EXPECT_EQ(std::count(flat.begin(), flat.end(), "sub/c.txt"), 0);
    EXPECT_EQ(std::count(flat.begin(), flat.end(), "sub"), 1);
    // A missing folder lists nothing, and a null array is accepted.
    EXPECT_EQ(OSYS::ListFiles(Path("missing").c_str(), "*", nullptr, 1), 0);
    STRINGARRAY root;
    // Listing the root folder with a plain name as the mask gives "/proc", with no doubled slash.
    EXPECT_EQ(OSYS::ListFiles("/", "proc", &root, 0), 1);
    EXPECT_EQ(Text(root[0]), "/proc");
}

// TreeCopy creates the missing target folders; copy/here doesn't exist before this call. Links are
// recreated with their stored target text instead of having their contents copied.
TEST_F(OsysFilesTest, TreeCopyCopiesNestedFoldersAndLinksAsLinks) {
    MakeTree();
    ASSERT_EQ(OSYS::TreeCopy(Path("tree").c_str(), Path("copy/here").c_str(), "*.*", 1, 1), 1);
    EXPECT_EQ(Slurp(Path("copy/here/a.txt")), "a");
    EXPECT_EQ(Slurp(Path("copy/here/sub/deep/d.txt")), "d");
    EXPECT_EQ(Slurp(Path("copy/here/dir.txt/e.txt")), "e");
    EXPECT_TRUE(fs::is_symlink(Path("copy/here/out")));
    EXPECT_EQ(fs::read_symlink(Path("copy/here/out")), "../outside");
    EXPECT_TRUE(fs::is_symlink(Path("copy/here/sub/link.txt")));

    // failIfExists: existing files stay and the result says so; the others are still copied.
    Put(Path("copy/here/a.txt"), "changed");
    fs::remove(Path("copy/here/b.log"));
    EXPECT_EQ(OSYS::TreeCopy(Path("tree").c_str(), Path("copy/here").c_str(), "*.*", 1, 1), 0);
    EXPECT_EQ(Slurp(Path("copy/here/a.txt")), "changed");
    EXPECT_EQ(Slurp(Path("copy/here/b.log")), "b");
    // With the last argument 0, the changed file is overwritten, and keep.txt behind the links
    // stays untouched.
    EXPECT_EQ(OSYS::TreeCopy(Path("tree").c_str(), Path("copy/here").c_str(), "*.*", 1, 0), 1);
    EXPECT_EQ(Slurp(Path("copy/here/a.txt")), "a");
    EXPECT_EQ(Slurp(Path("outside/keep.txt")), "keep");

    // A link in the target is not written through.
    fs::create_directories(Path("copy2"));
    fs::create_symlink("../outside/keep.txt", Path("copy2/a.txt"));
    // The link that already sits at copy2/a.txt makes the copy return 0 instead of writing into
    // keep.txt, even though overwriting is allowed.
    EXPECT_EQ(OSYS::TreeCopy(Path("tree").c_str(), Path("copy2").c_str(), "a.txt", 0, 0), 0);
    EXPECT_EQ(Slurp(Path("outside/keep.txt")), "keep");

    // Only what matches the mask, and no descent into folders that don't.
    ASSERT_EQ(OSYS::TreeCopy(Path("tree").c_str(), Path("logs").c_str(), "*.log", 1, 0), 1);
    EXPECT_TRUE(fs::exists(Path("logs/b.log")));
    EXPECT_FALSE(fs::exists(Path("logs/a.txt")));
    EXPECT_FALSE(fs::exists(Path("logs/sub")));
}

TEST_F(OsysFilesTest, TreeDelRemovesTheTreeButNothingOutside) {
    MakeTree();
    // The result counts only the folders removed, not the files or links inside them.
    const int second = OSYS::TreeDel(Path("tree").c_str(), "*.*", 1);
    EXPECT_EQ(second, 4);  // sub/deep, sub, dir.txt and tree itself
    EXPECT_FALSE(fs::exists(Path("tree")));
    EXPECT_EQ(Slurp(Path("outside/keep.txt")), "keep");

    // With a mask, only matching files go; folders that still hold something stay.
    MakeTree();
    OSYS::TreeDel(Path("tree").c_str(), "*.log", 1);
    EXPECT_FALSE(fs::exists(Path("tree/b.log")));
    EXPECT_TRUE(fs::exists(Path("tree/a.txt")));
    EXPECT_TRUE(fs::exists(Path("tree/sub/deep/d.txt")));

    // A start folder that is itself a link is not walked.
    fs::create_directory_symlink("outside", Path("alias"));
    // alias is a link to outside, so deleting through it with *.* must leave keep.txt untouched.
    OSYS::TreeDel(Path("alias").c_str(), "*.*", 1);
    EXPECT_EQ(Slurp(Path("outside/keep.txt")), "keep");
}

TEST_F(OsysFilesTest, CreateDirectoryPathAndDirFromFile) {
    // The backslash counts as a separator too, so "a\b/c" creates three nested folders.
    EXPECT_EQ(OSYS::CreateDirectoryPath(Path("a\\b/c").c_str()), 1);
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
    // A relative path is resolved against the sandbox's current folder.
    EXPECT_EQ(OSYS::CreateDirectoryPath("rel/one"), 1);  // below the current folder
    EXPECT_TRUE(fs::is_directory(Path("rel/one")));
    Put(Path("file"), "x");
    // A path that runs through an existing file fails and returns 0.
    EXPECT_EQ(OSYS::CreateDirectoryPath(Path("file/sub").c_str()), 0);

    const std::string cwd = fs::current_path().string();
    struct Case {
        const char* path;
        std::string dir;
    };
    // DirFromFile drops the last part of the path. A file directly under the root keeps "/", and a
    // bare name gives the full current folder rather than an empty string.
    const Case cases[] = {{"/dir/sub/f.txt", "/dir/sub"}, {"/f.txt", "/"}, {"f.txt", cwd}, {"rel/f", "rel"}};
    for (const auto& c : cases) EXPECT_EQ(Text(OSYS::DirFromFile(c.path)), c.dir) << c.path;

    EXPECT_EQ(OSYS::SetCurrentDir(Path("a").c_str()), 1);
    EXPECT_EQ(Text(OSYS::GetCurrentDir()), Path("a"));
    // A missing folder returns 0.
    EXPECT_EQ(OSYS::SetCurrentDir(Path("missing").c_str()), 0);
}

TEST_F(OsysFilesTest, WakeupHarddiskLeavesNothingBehind) {
    // Afterwards no wakeup_harddisk.tmp is left in the folder. A missing folder raises one
    // assertion, on the file handle.
    OSYS::WakeupHarddisk(Path("").c_str());
    EXPECT_FALSE(fs::exists(Path("wakeup_harddisk.tmp")));
    halvo::AssertCounter reports;
    OSYS::WakeupHarddisk(Path("missing").c_str());
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "hFile");
}

}  // namespace
