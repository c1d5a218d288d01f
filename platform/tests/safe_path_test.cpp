// The path checkpoint: which names it accepts and how it normalises them, which link texts stay
// beneath, and that no operation beneath the base is led outside by a link planted in the tree.
#include "platform/safe_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/system_error.h"

namespace fs = std::filesystem;
using platform::Beneath;
using platform::NameCheck;

namespace {

// Each case pins both the verdict of NormaliseName and the text it leaves behind. Backslashes
// count as separators, "." and empty segments drop out, and a trailing slash is ignored. Any ".."
// segment is refused, even one that would only land back on the base, as "a/.." does.
TEST(SafePath, NormalisesOrRefusesNames) {
    struct Case {
        std::string name;
        NameCheck check;
        const char* normal;
    };
    const Case cases[] = {
        {"a.txt", NameCheck::Ok, "a.txt"},
        {"dir/sub/a.txt", NameCheck::Ok, "dir/sub/a.txt"},
        {"dir\\sub\\a.txt", NameCheck::Ok, "dir/sub/a.txt"},
        {"./dir//sub/./a.txt", NameCheck::Ok, "dir/sub/a.txt"},
        {"dir/", NameCheck::Ok, "dir"},
        {"..a/b..", NameCheck::Ok, "..a/b.."},  // dots inside names are names
        {"", NameCheck::Empty, ""},
        {"./", NameCheck::Empty, ""},
        {"/etc/passwd", NameCheck::Absolute, ""},
        {"\\\\server\\share", NameCheck::Absolute, ""},
        {"C:\\evil", NameCheck::Drive, ""},
        {"c:evil", NameCheck::Drive, ""},
        {"..", NameCheck::Parent, ""},
        {"../a", NameCheck::Parent, ""},
        {"a/../../b", NameCheck::Parent, ""},
        {"a\\..\\..\\b", NameCheck::Parent, ""},
        {"a/..", NameCheck::Parent, ""},
        {std::string("a\0b", 3), NameCheck::Nul, ""},
    };
    for (const Case& c : cases) {
        // out starts as "junk", and every refused case expects "", so the table also checks that a
        // refusal empties the output instead of leaving old text in it.
        std::string out = "junk";
        EXPECT_EQ(platform::NormaliseName(c.name, out), c.check) << c.name;
        EXPECT_EQ(out, c.normal) << c.name;
    }
}

// The target is read relative to the link's own folder. For "a/b/c" -> "../../x/y", the walk
// climbs from a/b to the base and then goes into x/y, so it stays beneath. "../../.." climbs one
// step too far. Absolute, drive, backslash and empty targets are all refused.
TEST(SafePath, LinkTextsThatStayBeneath) {
    struct Case {
        const char* link;
        const char* target;
        bool stays;
    };
    const Case cases[] = {
        {"lib/libx.so", "libx.so.1", true},
        {"bin/lib", "../lib", true},
        {"a/b/c", "../../x/y", true},
        {"a/b/c", "../../..", false},  // the base's parent
        {"top", "../x", false},
        {"a/l", "x/../../y", false},  // ".." behind a name that may itself be a link
        {"a/l", "./x", true},
        {"l", "/etc", false},
        {"l", "C:\\x", false},
        {"l", "a\\b", false},
        {"l", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::LinkStaysBeneath(c.link, c.target), c.stays) << c.link << " -> " << c.target;
}

// Each test gets its own root, named after the test, under gtest's temp folder. "base" is the
// folder under test, and "outside" holds a single keep.txt that no operation beneath the base may
// reach.
class SafeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(::testing::TempDir()) / (std::string("safe_path_") + info->name());
        // Clears anything left by an earlier run that stopped before TearDown, so each test starts
        // from an empty tree.
        fs::remove_all(root_);
        fs::create_directories(root_ / "base");
        fs::create_directories(root_ / "outside");
        Put(root_ / "outside" / "keep.txt", "keep");
        folder_ = platform::SafeFolder::Open((root_ / "base").string());
        // An ASSERT in SetUp skips the test body when Open fails, so every test can use folder_
        // without checking it.
        ASSERT_TRUE(folder_);
    }
    void TearDown() override {
        // The SafeFolder is released before its tree is deleted, so anything it holds open on the
        // base is closed first.
        folder_.reset();
        fs::remove_all(root_);
    }
    static void Put(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Returns CreateFile's verdict unchanged and writes only when it is Ok, so refused names leave
    // no file behind. With replace false, an existing file is reported as Exists.
    Beneath Write(const std::string& name, const std::string& data, bool replace = true) {
        platform::SafeFile file;
        const Beneath b = folder_->CreateFile(name, replace, file);
        if (b == Beneath::Ok) {
            EXPECT_TRUE(file.Write(data.data(), data.size()));
            EXPECT_TRUE(file.Close());
        }
        return b;
    }
    // Fails if outside gained any entry or if keep.txt changed, which is what a write led through
    // a planted link would cause.
    void ExpectOutsideUntouched() {
        std::size_t count = 0;
        for (const auto& item : fs::directory_iterator(root_ / "outside")) {
            ++count;
            EXPECT_EQ(item.path().filename(), "keep.txt");
        }
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(Slurp(root_ / "outside" / "keep.txt"), "keep");
    }

    fs::path root_;
    std::unique_ptr<platform::SafeFolder> folder_;
};

TEST_F(SafeFolderTest, CreatesFilesAndFoldersBeneath) {
    EXPECT_EQ(Write("a/b/c.txt", "abc"), Beneath::Ok);
    EXPECT_EQ(Write("a/d.txt", "d"), Beneath::Ok);  // back up the chain of open folders
    EXPECT_EQ(Write("a/b/e.txt", "e"), Beneath::Ok);
    // Under the default name rule, backslashes split the name just as slashes do, so f.txt lands
    // beside c.txt in a/b.
    EXPECT_EQ(Write("a\\b\\f.txt", "f"), Beneath::Ok);
    EXPECT_EQ(Slurp(root_ / "base/a/b/c.txt"), "abc");
    EXPECT_EQ(Slurp(root_ / "base/a/b/f.txt"), "f");
    EXPECT_EQ(folder_->MakeFolders("x/y/z"), Beneath::Ok);
    EXPECT_TRUE(fs::is_directory(root_ / "base/x/y/z"));

    // Without replace, the existing file is left as "abc" and the verdict is Exists; the next
    // call, with replace, overwrites it.
    EXPECT_EQ(Write("a/b/c.txt", "new", false), Beneath::Exists);
    EXPECT_EQ(Write("a/b/c.txt", "new"), Beneath::Ok);
    EXPECT_EQ(Slurp(root_ / "base/a/b/c.txt"), "new");

    // Both a ".." name and an absolute path into the outside folder are refused before anything is
    // created.
    EXPECT_EQ(Write("../escape.txt", "x"), Beneath::Unsafe);
    EXPECT_EQ(Write((root_ / "outside/abs.txt").string(), "x"), Beneath::Unsafe);
    EXPECT_EQ(Write("a/b", "x"), Beneath::Failed);  // a folder is never replaced
    // LastError holds the errno of the step that failed, here the attempt to open a folder as a
    // file.
    EXPECT_EQ(platform::LastError(), EISDIR);
    EXPECT_EQ(Write("a/b/c.txt/g", "x"), Beneath::Failed);  // a file is no folder
    EXPECT_EQ(platform::LastError(), ENOTDIR);
    ExpectOutsideUntouched();
}

// The links are planted directly with std::filesystem, behind the SafeFolder's back. Every
// operation whose path passes through such a link, at the first level or deeper down, must answer
// Unsafe.
TEST_F(SafeFolderTest, PlantedLinksAreNeverFollowed) {
    fs::create_directory_symlink(root_ / "outside", root_ / "base/dirlink");
    fs::create_symlink(root_ / "outside/keep.txt", root_ / "base/filelink");
    fs::create_directories(root_ / "base/deep/er");
    fs::create_directory_symlink(root_ / "outside", root_ / "base/deep/er/link");

    EXPECT_EQ(Write("dirlink/evil.txt", "evil"), Beneath::Unsafe);
    EXPECT_EQ(Write("deep/er/link/evil.txt", "evil"), Beneath::Unsafe);
    EXPECT_EQ(folder_->MakeFolders("dirlink/sub"), Beneath::Unsafe);
    EXPECT_EQ(folder_->SetFolderAttributes("dirlink", 0, 0777), Beneath::Unsafe);
    EXPECT_EQ(folder_->CreateLink("dirlink/l", "x", true), Beneath::Unsafe);
    // A link at the leaf is replaced, not written through.
    EXPECT_EQ(Write("filelink", "mine"), Beneath::Ok);
    // The link entry itself was swapped for a regular file; keep.txt is checked unchanged just
    // below.
    EXPECT_FALSE(fs::is_symlink(root_ / "base/filelink"));
    EXPECT_EQ(Slurp(root_ / "base/filelink"), "mine");
    ExpectOutsideUntouched();

    platform::EntryState state;
    // Examine describes a link at the leaf as Link without following it, refuses a path that
    // crosses a link, and reports a missing path as Ok with type Missing rather than as a failure,
    // even when its parents are missing too.
    EXPECT_EQ(folder_->Examine("dirlink", state), Beneath::Ok);
    EXPECT_EQ(state.type, platform::EntryType::Link);
    EXPECT_EQ(folder_->Examine("dirlink/keep.txt", state), Beneath::Unsafe);
    EXPECT_EQ(folder_->Examine("no/such/file", state), Beneath::Ok);
    EXPECT_EQ(state.type, platform::EntryType::Missing);
    EXPECT_EQ(folder_->Examine("deep/er", state), Beneath::Ok);
    EXPECT_EQ(state.type, platform::EntryType::Folder);
}

TEST_F(SafeFolderTest, LinksAndAttributes) {
    EXPECT_EQ(Write("lib/libx.so.1", "lib"), Beneath::Ok);
    EXPECT_EQ(folder_->CreateLink("lib/libx.so", "libx.so.1", false), Beneath::Ok);
    // Without replace, a second link under the same name is Exists; with replace, its text is
    // swapped for "other".
    EXPECT_EQ(folder_->CreateLink("lib/libx.so", "libx.so.1", false), Beneath::Exists);
    EXPECT_EQ(folder_->CreateLink("lib/libx.so", "other", true), Beneath::Ok);
    EXPECT_EQ(fs::read_symlink(root_ / "base/lib/libx.so"), "other");
    // From lib, "../../outside" climbs above the base, so the link is refused. The check below
    // uses symlink_status so that even a dangling link entry would be noticed.
    EXPECT_EQ(folder_->CreateLink("lib/out", "../../outside", true), Beneath::Unsafe);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "base/lib/out")));

    platform::SafeFile file;
    ASSERT_EQ(folder_->CreateFile("lib/mode.txt", true, file), Beneath::Ok);
    EXPECT_TRUE(file.SetPermissions(0640));
    // The mode and time set on the open file read back through Examine unchanged.
    EXPECT_TRUE(file.SetModTime(1234567890));
    EXPECT_TRUE(file.Close());
    platform::EntryState state;
    EXPECT_EQ(folder_->Examine("lib/mode.txt", state), Beneath::Ok);
    EXPECT_EQ(state.permissions, 0640u);
    EXPECT_EQ(state.modTime, 1234567890);
    // Sets a folder's time and mode by name; both read back below.
    EXPECT_EQ(folder_->SetFolderAttributes("lib", 1000000000, 0750), Beneath::Ok);
    EXPECT_EQ(folder_->Examine("lib", state), Beneath::Ok);
    EXPECT_EQ(state.modTime, 1000000000);
    EXPECT_EQ(state.permissions, 0750u);
}

TEST_F(SafeFolderTest, RemovesEntriesNotWhatLinksPointTo) {
    EXPECT_EQ(Write("a/b/c.txt", "c"), Beneath::Ok);
    fs::create_symlink(root_ / "outside/keep.txt", root_ / "base/a/filelink");
    fs::create_directory_symlink(root_ / "outside", root_ / "base/a/dirlink");

    // Removing a link deletes the link entry and leaves its target alone. Reaching through a link
    // to remove something is Unsafe.
    EXPECT_EQ(folder_->Remove("a/filelink", false), Beneath::Ok);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "base/a/filelink")));
    EXPECT_EQ(folder_->Remove("a/dirlink/keep.txt", false), Beneath::Unsafe);
    EXPECT_EQ(folder_->Remove("a/dirlink", false), Beneath::Ok);
    EXPECT_EQ(folder_->Remove("../outside/keep.txt", false), Beneath::Unsafe);
    ExpectOutsideUntouched();

    // With true, a folder that still holds c.txt is not removed, and the call fails with
    // ENOTEMPTY.
    EXPECT_EQ(folder_->Remove("a/b", true), Beneath::Failed);  // not empty
    EXPECT_EQ(platform::LastError(), ENOTEMPTY);
    EXPECT_EQ(folder_->Remove("a/b/c.txt", false), Beneath::Ok);
    EXPECT_EQ(folder_->Remove("a/b", true), Beneath::Ok);
    EXPECT_FALSE(fs::exists(root_ / "base/a/b"));
    // A folder made again under the removed one's name is the one written to.
    EXPECT_EQ(Write("a/b/d.txt", "d"), Beneath::Ok);
    EXPECT_EQ(Slurp(root_ / "base/a/b/d.txt"), "d");
    // Removing something that is not there is a failure with ENOENT, not a silent Ok.
    EXPECT_EQ(folder_->Remove("a/missing", false), Beneath::Failed);
    EXPECT_EQ(platform::LastError(), ENOENT);
}

// CopyFrom takes a name from another SafeFolder and recreates it at the same name here. A file
// keeps its bytes, permissions and time; a link is copied as a link with the same text.
TEST_F(SafeFolderTest, CopiesFilesAndLinksToAnotherBase) {
    fs::create_directories(root_ / "copy/lib");
    auto into = platform::SafeFolder::Open((root_ / "copy").string());
    ASSERT_TRUE(into);
    platform::SafeFile file;
    ASSERT_EQ(folder_->CreateFile("lib/mode.txt", true, file), Beneath::Ok);
    EXPECT_TRUE(file.Write("bytes", 5));
    EXPECT_TRUE(file.SetPermissions(0640));
    EXPECT_TRUE(file.SetModTime(1234567890));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(folder_->CreateLink("lib/libx.so", "mode.txt", false), Beneath::Ok);

    EXPECT_EQ(into->CopyFrom(*folder_, "lib/mode.txt", true), Beneath::Ok);
    EXPECT_EQ(Slurp(root_ / "copy/lib/mode.txt"), "bytes");
    platform::EntryState state;
    EXPECT_EQ(into->Examine("lib/mode.txt", state), Beneath::Ok);
    EXPECT_EQ(state.permissions, 0640u);
    EXPECT_EQ(state.modTime, 1234567890);
    EXPECT_EQ(into->CopyFrom(*folder_, "lib/libx.so", true), Beneath::Ok);
    EXPECT_EQ(fs::read_symlink(root_ / "copy/lib/libx.so"), "mode.txt");

    // With true, an existing file at the target makes the copy fail with EEXIST, while with false
    // an existing link is replaced. A source behind ".." is refused as Unsafe.
    EXPECT_EQ(into->CopyFrom(*folder_, "lib/mode.txt", true), Beneath::Failed);
    EXPECT_EQ(platform::LastError(), EEXIST);
    EXPECT_EQ(into->CopyFrom(*folder_, "lib/libx.so", false), Beneath::Ok);  // a link is replaced
    EXPECT_EQ(into->CopyFrom(*folder_, "missing/x", false), Beneath::Failed);
    EXPECT_EQ(into->CopyFrom(*folder_, "../outside/keep.txt", false), Beneath::Unsafe);

    // A link at the target is never written through.
    fs::create_symlink(root_ / "outside/keep.txt", root_ / "copy/lib/out.txt");
    EXPECT_EQ(Write("lib/out.txt", "evil"), Beneath::Ok);
    // The target here is a link planted in the copy tree. The copy fails with ELOOP instead of
    // writing the bytes into keep.txt.
    EXPECT_EQ(into->CopyFrom(*folder_, "lib/out.txt", false), Beneath::Failed);
    EXPECT_EQ(platform::LastError(), ELOOP);
    ExpectOutsideUntouched();
}

// Under NameRule::Local, only '/' splits a name. A backslash and a drive-like colon are ordinary
// characters, so "a\\b" and "c:x" are each a single file in the base.
TEST_F(SafeFolderTest, LocalNamesSplitOnlyAtSlashes) {
    auto local = platform::SafeFolder::Open((root_ / "base").string(), platform::NameRule::Local);
    ASSERT_TRUE(local);
    platform::SafeFile file;
    ASSERT_EQ(local->CreateFile("a\\b", true, file), Beneath::Ok);
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(fs::is_regular_file(root_ / "base/a\\b"));
    ASSERT_EQ(local->CreateFile("c:x", true, file), Beneath::Ok);
    EXPECT_TRUE(file.Close());
    platform::EntryState state;
    EXPECT_EQ(local->Examine("c:x", state), Beneath::Ok);
    EXPECT_EQ(state.type, platform::EntryType::File);
    EXPECT_EQ(local->Remove("a\\b", false), Beneath::Ok);
    EXPECT_FALSE(fs::exists(root_ / "base/a\\b"));
    // The Local rule does no normalisation: the "./a", "a//b" and "a/" forms, which the default
    // rule would tidy, are refused just like absolute names and "..".
    for (const char* name : {"", "/etc", "../x", "a/../b", "./a", "a//b", "a/"})
        EXPECT_EQ(local->Examine(name, state), Beneath::Unsafe) << name;
}

}  // namespace
