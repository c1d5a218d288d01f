// FILENAME: normal form, joining and splitting, file tests and changes, shell strings.
#include "vostel/os/filename.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/syscalls.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"

namespace {

constexpr char kSep = platform::kPathSeparator;

// Both separators count, so names not yet normalised still split at the right places.
bool IsSep(char c) {
    return c == kSep || c == platform::kForeignSeparator;
}

// "\" becomes "/" and trailing separators go, except for the root itself.
void NormalSeparators(STRING& text) {
    // Example: "a\\b\\" becomes "a/b". Only native separators at the end are cut, after the
    // conversion, and len > 1 keeps a lone "/".
    if (text.IsNull()) return;
    for (int i = 0; i < text.Length(); ++i)
        if (text.Buffer[i] == platform::kForeignSeparator) text.Buffer[i] = kSep;
    int len = text.Length();
    while (len > 1 && text.Buffer[len - 1] == kSep) --len;
    if (len != text.Length()) text.Cut(len);
}

// Unlike NormalSeparators, this also strips the root: "/" becomes "". Both separator kinds count.
STRING TrimTrailingSeparators(const STRING& text) {
    STRING out = text;
    int len = out.Length();
    while (len > 0 && IsSep(out.Buffer[len - 1])) --len;
    if (len != out.Length()) out.Cut(len);
    return out;
}

bool EqualsNoCase(const char* a, const char* b) {
    return BINARY::STRICMP(a, b, 0) == 0;
}

// The process-wide shell-string table. Names are not copied: callers pass texts that live as
// long as the process.
struct ShellEntry {
    // A null name marks a free slot. Slots fill from the front, so the first null ends the used
    // part of the table.
    const char* name = nullptr;
    STRING value;
    int notReversible = 0;
};
// Capacity of the table; once all slots are used, ShellStringSet stores nothing more.
constexpr int kShellEntries = 32;

struct ShellTable {
    std::recursive_mutex mutex;
    ShellEntry entries[kShellEntries];
    // Set while ShellStringsInit fills the table, so the ShellStringSet calls it makes don't start
    // it again.
    bool initialising = false;
};

ShellTable& Table() {
    static ShellTable* table = new ShellTable;  // never destroyed: paths may be used at exit
    return *table;
}

// Holds the value as its own STRING, so the snapshot stays usable after the table lock is
// released.
struct EntryCopy {
    const char* name;
    STRING value;
    int notReversible;
};

// A snapshot of the filled entries, so that no lock is held while paths are rewritten.
int SnapshotEntries(EntryCopy* out) {
    // out must have room for kShellEntries entries; the copy stops at the first free slot.
    ShellTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    int n = 0;
    for (const auto& entry : table.entries) {
        if (!entry.name) break;
        out[n++] = EntryCopy{entry.name, entry.value, entry.notReversible};
    }
    return n;
}

int StatPath(const STRING& path, struct stat& st) {
    // An empty name fails without a system call and returns -1, as a failed stat does.
    if (path.IsEmpty()) return -1;
    return platform::Sys().stat(path.CStr(), &st);
}

// A directory maps to DIRECTORY, a regular file to ARCHIVE, and anything else to SYSTEM. A
// non-directory without the owner's write bit adds READONLY. A name longer than one character that
// starts with '.' adds HIDDEN, except "..".
unsigned long AttributesFromStat(const STRING& name, const struct stat& st) {
    unsigned long attributes;
    if (S_ISDIR(st.st_mode)) {
        attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
        attributes = FILE_ATTRIBUTE_ARCHIVE;
    } else {
        attributes = FILE_ATTRIBUTE_SYSTEM;
    }
    if (!S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (name.Length() > 1 && name.Buffer[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

// Times keep whole seconds only.
void FillStat(FILESTAT& out, const struct stat& st) {
    out.Dev = st.st_dev;
    out.Ino = st.st_ino;
    out.Mode = st.st_mode;
    out.NLink = st.st_nlink;
    out.Uid = st.st_uid;
    out.Gid = st.st_gid;
    out.RDev = st.st_rdev;
    out.Size = st.st_size;
    out.ATime = st.st_atim.tv_sec;
    out.MTime = st.st_mtim.tv_sec;
    out.CTime = st.st_ctim.tv_sec;
}

// mkstemps replaces the six X's and keeps the 4-character ".tmp" suffix. The file is created and
// then closed, so the name stays taken on disk. Failure gives a null STRING.
STRING NewTempFile() {
    std::string pattern = platform::TempDir() + platform::kPathSeparatorText + "halvoXXXXXX.tmp";
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) return STRING();
    ::close(fd);
    return STRING(pattern.c_str());
}

}  // namespace

FILENAME::FILENAME(const char* path) {
    if (!path) return;
    // The special names are matched without regard to case.
    if (EqualsNoCase(path, "<self>")) {
        STRING::operator=(OSYS::GetExeFileName());
    } else if (EqualsNoCase(path, "<tmp>") || EqualsNoCase(path, "<temp>")) {
        STRING name = NewTempFile();
        AssertMsg(name.NotNull(), "fname", "osysfile", __LINE__, platform::TempDir().c_str(), 0);
        STRING::operator=(name);
    } else {
        STRING::operator=(path);
    }
    // Every form, including "<self>" and a temporary name, passes through shell-string expansion
    // and separator normalising.
    ExpandShellStrings();
}

FILENAME::FILENAME(const char* dir, const char* file) {
    // The file part is expanded first, so a shell string that turns into an absolute path makes
    // dir irrelevant.
    FILENAME name(file ? file : "");
    if (name.IsAbsPath()) {
        STRING::operator=(name);
    } else {
        STRING joined(dir && *dir ? dir : ".");
        // joined is never empty here, because an empty or null dir becomes ".". A separator is
        // added only when dir lacks one, so "/a" with "b" and "/a/" with "b" both give "/a/b".
        if (!IsSep(joined.Buffer[joined.Length() - 1])) joined.Append(kSep);
        joined << name;
        STRING::operator=(joined);
    }
    ExpandShellStrings();
    LOGIT("FILENAME::FILENAME returns %s\n", CStr());
}

FILENAME::FILENAME(const char* dir, const char* sub, const char* file) {
    // Missing parts become ".", and the loop below removes them again: "/a", null and "f" give
    // "/a/./f" and then "/a/f".
    auto part = [](const char* p) { return p && *p ? p : "."; };
    FILENAME inner(part(dir), part(sub));
    FILENAME whole(inner.CStr(), part(file));
    STRING text = whole;
    while (text.Find("/./")) text.Replace("/./", "/", 1);
    STRING::operator=(text);
    NormalSeparators(*this);
    LOGIT("FILENAME::FILENAME returns %s\n", CStr());
}

// The copy keeps the stat data of the original.
FILENAME::FILENAME(const FILENAME& other) : STRING(other), StatBuf(other.StatBuf) {
    LOGIT("FILENAME::FILENAME returns %s\n", CStr());
}

FILENAME& FILENAME::operator=(const char* path) {
    // Unlike the constructor and STRING assignment, this does not expand shell strings or special
    // names; it only normalises separators and clears the stat data.
    STRING::operator=(path);
    NormalSeparators(*this);
    StatBuf = FILESTAT{};
    return *this;
}

FILENAME& FILENAME::operator=(const FILENAME& other) {
    if (this == &other) return *this;
    STRING::operator=(static_cast<const STRING&>(other));
    NormalSeparators(*this);
    // Keeps the other name's stat data rather than clearing it.
    StatBuf = other.StatBuf;
    return *this;
}

FILENAME& FILENAME::operator=(const STRING& text) {
    STRING::operator=(text);
    ExpandShellStrings();
    // Clearing StatBuf means HasModTimeChanged compares against zero until Stat() is called again.
    StatBuf = FILESTAT{};
    return *this;
}

// "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
STRING FILENAME::JustPath() const {
    if (IsNull()) return STRING();
    for (int i = Length() - 1; i >= 0; --i) {
        if (IsSep(Buffer[i])) return i == 0 ? STRING(platform::kPathSeparatorText) : Left(i);
    }
    return STRING(".");
}

// "/a/b.txt" gives "b.txt"; a name ending in a separator gives "".
STRING FILENAME::JustFile() const {
    if (IsNull()) return STRING();
    for (int i = Length() - 1; i >= 0; --i) {
        if (IsSep(Buffer[i])) return Substr(i + 1);
    }
    return *this;
}

// Example: "a/../b" with current directory "/x" becomes "/x/a/../b", whose parts reduce to "/x/b".
// Empty parts from doubled separators are skipped. A failed directory lookup gives an empty
// result.
STRING FILENAME::FullPathAndFile() const {
    if (IsEmpty()) return STRING();
    std::string text(CStr());
    for (char& c : text)
        if (c == platform::kForeignSeparator) c = kSep;
    if (text[0] != kSep) {
        const std::string cwd = platform::CurrentDirectory();
        if (cwd.empty()) return STRING();
        text = cwd + platform::kPathSeparatorText + text;
    }
    // "." and ".." are resolved by their text, as the original does; links are left alone.
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= bound lets the part after the last separator be read, after which start becomes
    // size()+1.
    while (start <= text.size()) {
        std::size_t end = text.find(kSep, start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root is dropped, so "/.." gives "/".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const auto& part : parts) full += platform::kPathSeparatorText + part;
    return STRING(full.empty() ? platform::kPathSeparatorText : full.c_str());
}

// Example: base "/data/a/" is trimmed to "/data/a" (n = 7). "/data/a/f.txt" then gives "f.txt",
// and "/data/a" itself gives "". A base of "/" trims to "", which leaves the name unchanged.
STRING FILENAME::RelPath(const char* base) const {
    if (IsNull() || !base || !*base) return *this;
    const STRING root = TrimTrailingSeparators(STRING(base));
    const int n = root.Length();
    if (n == 0 || Length() < n || BINARY::STRICMP(Left(n).CStr(), root.CStr(), 0) != 0) return *this;
    // Only a whole folder name counts: "/data/ab" does not lie inside "/data/a".
    if (Length() == n) return STRING("");
    if (!IsSep(Buffer[n])) return *this;
    return Substr(n + 1);
}

int FILENAME::IsAbsPath() const {
    return Length() > 0 && IsSep(Buffer[0]) ? 1 : 0;
}

int FILENAME::RemoveIllegalCharacters(int keepSeparators, int replacement) {
    int changed = 0;
    for (int i = 0; i < Length(); ++i) {
        const char c = Buffer[i];
        // strchr also finds the terminating null, so the c == 0 test keeps a zero byte from
        // counting as illegal.
        if (!std::strchr("/\\:*?\"<>|", c) || c == 0) continue;
        if (keepSeparators && IsSep(c)) continue;
        Buffer[i] = static_cast<char>(replacement);
        changed = 1;
    }
    return changed;
}

// "%HOME%/x" becomes the variable's value followed by "/x". An unknown name or "%%" is copied as
// it stands, and the scan goes on at the next character. The result is built through the const
// char* constructor, so special names and shell strings are expanded again.
FILENAME FILENAME::ExpandWindowsEnvironmentStrings() const {
    if (IsNull()) return FILENAME();
    std::string text(CStr()), out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
        if (end != std::string::npos && end > i + 1) {
            const char* value = std::getenv(text.substr(i + 1, end - i - 1).c_str());
            if (value) {
                out += value;
                i = end + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return FILENAME(out.c_str());
}

STRING& FILENAME::ExpandShellStrings() {
    if (IsNull()) return *this;
    // The table is set up only when the text may hold a shell string.
    const bool special = (Length() > 0 && (Buffer[0] == '%' || Buffer[0] == '~')) || iFind("%USERNAME%");
    if (special) {
        ShellStringsInit();
        const STRING before = *this;
        NormalSeparators(*this);
        // "~/docs" becomes "%USERPROFILE%/docs"; a "~" not followed by a separator is left alone.
        if (FindLeft("~/")) STRING::operator=(STRING("%USERPROFILE%") << Substr(1));
        if (iFind("%USERNAME%")) {
            const STRING user = OSYS::GetCurrentUserName();
            // An unknown user name leaves the placeholder in place.
            if (user.NotNull()) iReplace("%USERNAME%", user.CStr());
        }
        EntryCopy entries[kShellEntries];
        const int n = SnapshotEntries(entries);
        for (int i = 0; i < n; ++i) {
            // Prefixes are matched without regard to case, and an entry with an empty value is
            // skipped, so its placeholder stays. Entries are tried in table order, each on the
            // text the earlier ones produced.
            if (entries[i].value.IsEmpty() || !iFindLeft(entries[i].name)) continue;
            const STRING rest = Substr(static_cast<int>(std::strlen(entries[i].name)));
            // With value "/home/bob/", "%USERPROFILE%/x" becomes "/home/bob" followed by "/x".
            STRING::operator=(TrimTrailingSeparators(entries[i].value) << rest);
        }
        LOGIT("FILENAME::ExpandShellString %s -> %s\n", before.CStr(), CStr());
    }
    NormalSeparators(*this);
    return *this;
}

// The reverse of ExpandShellStrings. Entries marked not reversible are skipped, and each remaining
// value prefix is replaced by its name; with value "/home/bob", "/home/bob/x" becomes
// "%USERPROFILE%/x".
STRING FILENAME::AsShellStrings(int portable) const {
    LOGIT("FILENAME::AsShellStrings %s\n", CStr());
    ShellStringsInit();
    STRING text = *this;
    if (text.IsNull()) return text;
    EntryCopy entries[kShellEntries];
    const int n = SnapshotEntries(entries);
    for (int i = 0; i < n; ++i) {
        if (entries[i].value.IsEmpty() || entries[i].notReversible) continue;
        const STRING value = TrimTrailingSeparators(entries[i].value);
        // A value that is only a separator would claim every absolute path.
        if (value.IsEmpty() || !text.iFindLeft(value.CStr())) continue;
        text = STRING(entries[i].name) << text.Substr(value.Length());
    }
    const STRING user = OSYS::GetCurrentUserName();
    if (user.NotEmpty()) {
        STRING inner(platform::kPathSeparatorText);
        inner << user << platform::kPathSeparatorText;
        // Any "/<user>/" in the text, matched without regard to case, becomes "/%USERNAME%/".
        text.iReplace(inner.CStr(), "/%USERNAME%/");
    }
    if (portable) {
        // 13 is the length of "%USERPROFILE%", so the "/" after it is kept and the text becomes
        // "~/...".
        if (text.FindLeft("%USERPROFILE%/")) text = STRING("~") << text.Substr(13);
        for (int i = 0; i < text.Length(); ++i)
            if (text.Buffer[i] == platform::kForeignSeparator) text.Buffer[i] = kSep;
    }
    LOGIT("FILENAME::AsShellStrings done %s\n", text.CStr());
    return text;
}

int FILENAME::ShellStringsInit() {
    ShellTable& table = Table();
    // The mutex is recursive because the ShellStringSet calls below lock it again on the same
    // thread.
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    // Returns 1 only on the call that filled the table; 0 when it is already filled or being
    // filled.
    if (table.entries[0].name || table.initialising) return 0;
    table.initialising = true;
    LOGIT("FILENAME::ShellStringsInit\n");
    static constexpr struct {
        const char* name;
        int folder;
    } kStandard[] = {{"%USERPICTURES%", 7}, {"%USERPROFILE%", 6},     {"%USERDESKTOP%", 8},
                     {"%APPDATA%", 5},      {"%ALLUSERPROFILE%", 12}, {"%ALLUSERAPPDATA%", 13}};
    for (const auto& standard : kStandard) {
        const STRING value = OSYS::GetWin32SystemPath(standard.folder);
        // A folder that GetWin32SystemPath cannot name is stored with a null value.
        ShellStringSet(standard.name, value.IsNull() ? nullptr : value.CStr(), 0);
    }
    LOGIT("FILENAME::ShellStringsInit done\n");
    table.initialising = false;
    return 1;
}

int FILENAME::ShellStringSet(const char* name, const char* value, int notReversible) {
    LOGIT("FILENAME::ShellStringSet %s %s\n", BINARY::NULLCHECK(name, "ShellStringSet"),
          BINARY::NULLCHECK(value, "ShellStringSet"));
    if (!name) return 1;
    ShellStringsInit();
    ShellTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    for (auto& entry : table.entries) {
        // An entry with the same name (compared with case) is overwritten; otherwise the first
        // free slot is taken.
        if (entry.name && std::strcmp(entry.name, name) != 0) continue;
        entry.name = name;
        entry.value = STRING(value);
        entry.notReversible = notReversible;
        return 1;
    }
    // Every path returns 1, including a null name and a full table.
    return 1;  // the table is full: nothing stored
}

int FILENAME::Exists() const {
    return Length() > 0 && platform::Sys().access(CStr(), F_OK) == 0 ? 1 : 0;
}

int FILENAME::IsReadable() const {
    return Length() > 0 && platform::Sys().access(CStr(), R_OK) == 0 ? 1 : 0;
}

int FILENAME::IsWriteable() const {
    // For a name that does not exist yet, the answer is whether its folder can be written, and a
    // bare name checks ".".
    if (Exists()) return platform::Sys().access(CStr(), W_OK) == 0 ? 1 : 0;
    const STRING dir = JustPath();
    return dir.NotEmpty() && platform::Sys().access(dir.CStr(), W_OK) == 0 ? 1 : 0;
}

unsigned long FILENAME::GetAttributes() const {
    struct stat st {};
    // 0xFFFFFFFF stands for failure; the Is... tests check for it before reading any bit.
    if (StatPath(*this, st) != 0) return 0xFFFFFFFFul;
    return AttributesFromStat(JustFile(), st);
}

int FILENAME::IsDirectory() const {
    const unsigned long a = GetAttributes();
    return a != 0xFFFFFFFFul && (a & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int FILENAME::IsFile() const {
    // Anything that exists and is not a directory counts, including devices and pipes.
    return Exists() && !IsDirectory() ? 1 : 0;
}

int FILENAME::IsHidden() const {
    const unsigned long a = GetAttributes();
    return a != 0xFFFFFFFFul && (a & FILE_ATTRIBUTE_HIDDEN) ? 1 : 0;
}

int FILENAME::IsReadOnly() const {
    const unsigned long a = GetAttributes();
    return a != 0xFFFFFFFFul && (a & FILE_ATTRIBUTE_READONLY) ? 1 : 0;
}

int FILENAME::SetHidden(int hidden) {
    const unsigned long a = GetAttributes();
    if (a == 0xFFFFFFFFul) return 0;
    // HIDDEN follows only from a leading '.', so this changes nothing on disk. It returns 1 only
    // when the current state already matches the request.
    return ((a & FILE_ATTRIBUTE_HIDDEN) != 0) == (hidden != 0) ? 1 : 0;
}

int FILENAME::SetReadOnly(int readOnly) {
    const unsigned long a = GetAttributes();
    if (a == 0xFFFFFFFFul) return 0;
    return SetAttributes(readOnly ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~FILE_ATTRIBUTE_READONLY));
}

int FILENAME::SetAttributes(unsigned long attributes) {
    struct stat st {};
    if (StatPath(*this, st) != 0) return 0;
    // Directories are left as they are and report success.
    if (S_ISDIR(st.st_mode)) return 1;
    mode_t mode = st.st_mode & 07777;
    // Read-only clears all three write bits; clearing it restores only the owner's bit. 0644
    // becomes 0444, and 0444 then becomes 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    // No chmod is made when the mode would not change.
    if (mode == (st.st_mode & 07777)) return 1;
    return ::chmod(CStr(), mode) == 0 ? 1 : 0;
}

int FILENAME::IsOnNetwork() const {
    LOGIT("FILENAME::IsOnNetwork file= %s\n", CStr());
    const STRING full = FullPathAndFile();
    if (full.IsEmpty()) {
        AssertMsg(0, "fullname.NotEmpty()", "osysfile", __LINE__, CStr(), 1);
        return 0;
    }
    // The file need not exist: its nearest existing folder tells the file system.
    FILENAME probe;
    probe.STRING::operator=(full);
    struct statfs fs {};
    // The file need not exist: the walk goes up one folder at a time until statfs succeeds.
    // Reaching "/" without success gives a silent report and 0.
    while (::statfs(probe.CStr(), &fs) != 0) {
        if (probe == "/") {
            AssertMsg(0, "rc!=0 && rc!=1", "osysfile", __LINE__, full.CStr(), 1);
            return 0;
        }
        probe.STRING::operator=(probe.JustPath());
    }
    static constexpr unsigned long kRemote[] = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x564C,      // NCP
        0x73757245,  // Coda
        0x5346414F,  // AFS
        0x01021997,  // 9P
        0x47504653,  // GPFS
        0x0BD00BD0,  // Lustre
        0x00C36400,  // Ceph
    };
    int rc = 0;
    // Only the file system type listed in the table counts as a network file system.
    for (unsigned long type : kRemote)
        if (static_cast<unsigned long>(fs.f_type) == type) rc = 1;
    LOGIT("FILENAME::IsOnNetwork fullname %s returns %d\n", full.CStr(), rc);
    return rc;
}

int FILENAME::Delete() {
    // An empty name fails without a system call.
    return Length() > 0 && platform::Sys().unlink(CStr()) == 0 ? 1 : 0;
}

int FILENAME::RenameTo(const char* newName, int replace) {
    // The new name keeps only its file part and stays in this file's folder: "/a/x.txt" renamed to
    // "/b/y.txt" gives "/a/y.txt".
    if (IsEmpty() || !newName) return 0;
    FILENAME target;
    target.STRING::operator=(JustPath());
    if (target != "/") target.Append(kSep);
    target << FILENAME(newName).JustFile();
    if (replace) return platform::Sys().rename(CStr(), target.CStr()) == 0 ? 1 : 0;
    // Without replace, RENAME_NOREPLACE makes the rename fail when the target exists.
    return ::renameat2(AT_FDCWD, CStr(), AT_FDCWD, target.CStr(), RENAME_NOREPLACE) == 0 ? 1 : 0;
}

int FILENAME::CopyTo(const char* target, int overwrite) {
    if (IsEmpty() || !target) return 0;
    const FILENAME to(target);
    if (!overwrite && to.Exists()) return 0;
    // Copying a file onto itself would empty it before reading it.
    struct stat a {
    }, b{};
    // Two names for one file are found by comparing device and inode; this fails with EINVAL.
    if (StatPath(*this, a) == 0 && StatPath(to, b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
        errno = EINVAL;
        return 0;
    }
    auto in = platform::File::Open(CStr(), "rb");
    if (!in) return 0;
    auto out = platform::File::Open(to.CStr(), "wb");
    if (!out) return 0;
    char piece[1024];
    bool ok = true;
    for (;;) {
        // Copies in 1024-byte pieces. A read error or a short write marks failure, and the loop
        // ends at end of file or on error.
        const long long n = in->Read(piece, sizeof piece);
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (out->Write(piece, n) != n) ok = false;
    }
    if (in->Error()) ok = false;
    // Close is checked, because buffered data is written out then and can still fail.
    if (!out->Close()) ok = false;
    return ok ? 1 : 0;
}

// Mode 'w' or any '+' creates the file (read-write with '+'), and 'r' reads only. Any other first
// character, including a null mode, uses access and disposition. The assertions report but do not
// stop the open.
void* FILENAME::Win32fopen(const char* mode, unsigned long access, unsigned long disposition) {
    const char m = mode ? mode[0] : 0;
    AssertMsg(m == 'r' || m == 'w', "mode[0]=='r' || mode[0]=='w'", "osysfile", __LINE__, CStr(), 0);
    AssertMsg(m != 'a', "mode[0]!='a'", "osysfile", __LINE__, CStr(), 0);
    if (IsEmpty()) return INVALID_HANDLE_VALUE;
    int flags;
    const bool plus = mode && std::strchr(mode, '+');
    if (m == 'w' || plus) {
        flags = O_CREAT | (plus ? O_RDWR : O_WRONLY);
    } else if (m == 'r') {
        flags = O_RDONLY;
    } else {
        const bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
        flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
        switch (disposition) {
            case CREATE_NEW:
                flags |= O_CREAT | O_EXCL;
                break;
            case CREATE_ALWAYS:
                flags |= O_CREAT | O_TRUNC;
                break;
            case OPEN_ALWAYS:
                flags |= O_CREAT;
                break;
            case TRUNCATE_EXISTING:
                flags |= O_TRUNC;
                break;
            default:
                break;
        }
    }
    const int fd =
        platform::RetryOnEintr([&] { return platform::Sys().open(CStr(), flags | O_CLOEXEC, 0666); });
    if (fd < 0) return INVALID_HANDLE_VALUE;
    // No sharing: another holder of the file makes the open fail as a sharing violation does.
    if (platform::Sys().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        platform::Sys().close(fd);
        errno = EACCES;
        return INVALID_HANDLE_VALUE;
    }
    // The descriptor itself is returned as the handle value.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
}

int FILENAME::GetFileTime(SYSTEMTIME& utc) const {
    struct stat st {};
    if (StatPath(*this, st) != 0) return 0;
    std::tm tm{};
    const std::time_t t = st.st_mtim.tv_sec;
    // The modification time in UTC; tm_mon 0 becomes month 1, and tm_year counts from 1900.
    if (!gmtime_r(&t, &tm)) return 0;
    utc.wYear = static_cast<std::uint16_t>(tm.tm_year + 1900);
    utc.wMonth = static_cast<std::uint16_t>(tm.tm_mon + 1);
    utc.wDayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    utc.wDay = static_cast<std::uint16_t>(tm.tm_mday);
    utc.wHour = static_cast<std::uint16_t>(tm.tm_hour);
    utc.wMinute = static_cast<std::uint16_t>(tm.tm_min);
    utc.wSecond = static_cast<std::uint16_t>(tm.tm_sec);
    // Milliseconds come from the nanosecond part of the time.
    utc.wMilliseconds = static_cast<std::uint16_t>(st.st_mtim.tv_nsec / 1000000);
    return 1;
}

int FILENAME::GetFileTime(STRING& text) const {
    SYSTEMTIME t{};
    if (!GetFileTime(t)) return 0;
    // Gives the UTC time as "YYYY-MM-DD hh:mm:ss"; on failure text is left untouched and 0 is
    // returned.
    text.Format("%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return 1;
}

const FILESTAT* FILENAME::Stat() {
    struct stat st {};
    // Cleared first, so a failed stat leaves zeros. The returned pointer refers to a member and
    // lives as long as this object.
    StatBuf = FILESTAT{};
    if (StatPath(*this, st) == 0) FillStat(StatBuf, st);
    return &StatBuf;
}

int FILENAME::HasModTimeChanged() const {
    struct stat st {};
    if (StatPath(*this, st) != 0) return 0;
    // Compares whole seconds with the time taken by the last Stat(); a file that is gone reports
    // no change.
    return st.st_mtim.tv_sec > StatBuf.MTime ? 1 : 0;
}

std::int64_t FILENAME::GetFileSize() const {
    struct stat st {};
    // -1 when the file cannot be examined.
    if (StatPath(*this, st) != 0) return -1;
    return st.st_size;
}

STRING FILENAME::Load() const {
    STRING text;
    // An empty name or a failed load gives a null STRING.
    if (IsEmpty() || !text.Load(CStr(), "r")) return STRING();
    return text;
}
