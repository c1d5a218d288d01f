// OSYS: single files (forwarded to FILENAME), folders, and folder trees. Tree work lists the
// tree first and then acts on each entry beneath its base folder, never through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/safe_path.h"
#include "platform/syscalls.h"
#include "vostel/core/stringarray.h"
#include "vostel/os/assert.h"
#include "vostel/os/filefind.h"
#include "vostel/os/filename.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"

namespace {

constexpr char kSep = platform::kPathSeparator;

// The path of entry below base ("" for base itself); false when it does not lie below base.
bool RelativeTo(const STRING& base, const STRING& entry, std::string& rel) {
    const int n = base.Length();
    if (entry.Length() < n || entry.Left(n) != base) return false;
    if (entry.Length() == n) {
        rel.clear();
        return true;
    }
    if (entry.Buffer[n] != kSep) return false;
    rel.assign(entry.Buffer + n + 1, static_cast<std::size_t>(entry.Length() - n - 1));
    return true;
}

// The tree's entries below base (each folder after its contents) and base itself last.
STRINGARRAY ListTree(const STRING& base, const char* mask, int recursive) {
    STRINGARRAY list;
    OSYS::ListFiles(base.CStr(), mask, &list, recursive);
    list.AppendItem(base);
    return list;
}

// What rel names beneath folder, never following a link; Missing when it cannot be reached.
platform::EntryType TypeBeneath(platform::SafeFolder* folder, const std::string& rel) {
    platform::EntryState state;
    if (!folder || folder->Examine(rel, state) != platform::Beneath::Ok) return platform::EntryType::Missing;
    return state.type;
}

// The base folder of a tree, whose entries are named as read from the disk.
std::unique_ptr<platform::SafeFolder> OpenTree(const STRING& base) {
    return platform::SafeFolder::Open(base.CStr(), platform::NameRule::Local);
}

// The separator-normal form of a path given to a tree operation.
STRING TreeBase(const char* path) {
    FILENAME name;
    name = path;
    return name;
}

}  // namespace

int OSYS::FileExists(const char* path) {
    return FILENAME(path).Exists();
}

int OSYS::FileIsDirectory(const char* path) {
    return FILENAME(path).IsDirectory();
}

STRING OSYS::JustPath(STRING path) {
    return FILENAME(path.IsNull() ? nullptr : path.CStr()).JustPath();
}

STRING OSYS::JustFile(STRING path) {
    return FILENAME(path.IsNull() ? nullptr : path.CStr()).JustFile();
}

STRING OSYS::PathAndFile(const char* dir, const char* file) {
    return FILENAME(dir, file);
}

void* OSYS::Win32fopen(const char* path, const char* mode, unsigned long share, unsigned long flags) {
    return FILENAME(path).Win32fopen(mode, share, flags);
}

STRING OSYS::GetFileTime(const char* path) {
    STRING text;
    if (!FILENAME(path).GetFileTime(text)) return STRING();
    return text;
}

STRING OSYS::DirFromFile(const char* path) {
    FILENAME name;
    name = path;
    const int cut = name.IsNull() ? -1 : [&] {
        for (int i = name.Length() - 1; i >= 0; --i)
            if (name.Buffer[i] == kSep) return i;
        return -1;
    }();
    if (cut < 0) return GetCurrentDir();
    // The folder part with its separator, which goes unless only the root is left.
    STRING dir = name.Left(cut + 1);
    if (dir.Length() > 1) dir.Cut(dir.Length() - 1);
    return dir;
}

int OSYS::CreateDirectoryPath(const char* path) {
    FILENAME name;
    name = path;
    if (name.IsEmpty()) return 0;
    STRING prefix;
    const int n = name.NumTokens(platform::kPathSeparatorText);
    for (int i = 0; i < n; ++i) {
        const STRING token = name.Token(i, platform::kPathSeparatorText, STRING::TOKEN_NONNULL);
        if (i > 0) prefix.Append(kSep);
        prefix << token;
        if (prefix.IsEmpty() || FILENAME(prefix.CStr()).IsDirectory()) continue;
        platform::Sys().mkdir(prefix.CStr(), 0777);
    }
    return FILENAME(name.CStr()).IsDirectory();
}

STRING OSYS::GetCurrentDir() {
    const std::string dir = platform::CurrentDirectory();
    return dir.empty() ? STRING() : STRING(dir.c_str());
}

int OSYS::SetCurrentDir(const char* dir) {
    return dir && platform::SetCurrentDirectory(dir) ? 1 : 0;
}

int OSYS::ListFiles(const char* dir, const char* mask, STRINGARRAY* out, int recursive) {
    const STRING base = TreeBase(dir ? dir : ".");
    // The root already ends in the separator.
    const STRING prefix = base == platform::kPathSeparatorText ? STRING("") : base;
    STRING pattern = prefix;
    pattern.Append(kSep);
    pattern << (mask ? mask : "");
    int count = 0;
    STRING name;
    for (FILEFIND find(pattern.CStr(), &name); find.IsFound(); find.FindNext()) {
        STRING full = prefix;
        full.Append(kSep);
        full << name;
        // FILEFIND reports a symbolic link as a link, never as a folder, so no walk leaves
        // the tree through one.
        if (find.TestAttribute(FILE_ATTRIBUTE_DIRECTORY)) {
            if (name.Length() > 0 && name.Buffer[0] == '.') continue;
            if (recursive) count += ListFiles(full.CStr(), mask, out, recursive);
        }
        if (out) out->AppendItem(full);
        ++count;
    }
    return count;
}

int OSYS::TreeCopy(const char* from, const char* to, const char* mask, int recursive, int failIfExists) {
    const STRING source = TreeBase(from);
    const STRING target = TreeBase(to);
    if (source.IsEmpty() || target.IsEmpty()) return 0;
    const STRINGARRAY list = ListTree(source, mask, recursive);
    const std::unique_ptr<platform::SafeFolder> sourceTree = OpenTree(source);
    std::unique_ptr<platform::SafeFolder> targetTree;
    int ok = 1;
    for (int i = list.NumItems() - 1; i >= 0; --i) {
        std::string rel;
        if (!RelativeTo(source, list[i], rel)) {
            AssertMsg(0, "source.Left(fl)==from", "osysfile", __LINE__, list[i].CStr(), 0);
            continue;
        }
        if (rel.empty()) {
            if (!CreateDirectoryPath(target.CStr())) ok = 0;
            continue;
        }
        // The target's base exists once the tree's own entry (listed last, met first) is done.
        if (!targetTree) targetTree = OpenTree(target);
        const platform::EntryType type = TypeBeneath(sourceTree.get(), rel);
        if (type == platform::EntryType::Folder) {
            if (!targetTree || targetTree->MakeFolders(rel) != platform::Beneath::Ok) ok = 0;
        } else if (!sourceTree || !targetTree ||
                   targetTree->CopyFrom(*sourceTree, rel, failIfExists != 0) != platform::Beneath::Ok) {
            LOGIT("OSYS::TreeCopy %s failed, errno=%d\n", list[i].CStr(), errno);
            ok = 0;
        }
    }
    return ok;
}

int OSYS::TreeDel(const char* dir, const char* mask, int recursive) {
    const STRING base = TreeBase(dir);
    if (base.IsEmpty()) return 0;
    // A base that is itself a link is not walked: what lies behind it is outside the tree.
    struct stat st {};
    const bool link = ::lstat(base.CStr(), &st) == 0 && S_ISLNK(st.st_mode);
    STRINGARRAY list;
    if (!link)
        list = ListTree(base, mask, recursive);
    else
        list.AppendItem(base);
    const std::unique_ptr<platform::SafeFolder> folder = link ? nullptr : OpenTree(base);

    for (int i = list.NumItems() - 1; i >= 0; --i) {
        std::string rel;
        if (!RelativeTo(base, list[i], rel) || rel.empty()) continue;
        const platform::EntryType type = TypeBeneath(folder.get(), rel);
        if (type == platform::EntryType::Missing || type == platform::EntryType::Folder) continue;
        folder->Remove(rel, false);
        list.DeleteItem(i);
    }
    for (int i = 0; i < list.NumItems(); ++i) {
        std::string rel;
        if (!RelativeTo(base, list[i], rel)) continue;
        if (rel.empty()) {
            if (!link) ::rmdir(base.CStr());
        } else {
            if (folder) folder->Remove(rel, true);
        }
    }
    return list.NumItems();
}

void OSYS::WakeupHarddisk(const char* dir) {
    STRING path = TreeBase(dir ? dir : ".");
    path.Append(kSep);
    path << "wakeup_harddisk.tmp";
    const int fd = platform::RetryOnEintr([&] {
        return platform::Sys().open(path.CStr(), O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0666);
    });
    AssertMsg(fd >= 0, "hFile", "osys", __LINE__, path.CStr(), 0);
    if (fd < 0) return;
    static constexpr char kText[] = "Time to Wakeup";
    platform::Sys().write(fd, kText, 10);
    platform::Sys().close(fd);
    platform::Sys().unlink(path.CStr());
}
