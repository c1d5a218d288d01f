// The registry files. Each process keeps the parsed tree of every root file it touched and
// checks before each use, under a shared lock, whether another process replaced the file since;
// a change takes the exclusive lock, reloads if needed, and replaces the whole file atomically.
// A generation number in the lock file is raised before each replacement, so a change is seen
// even when the new file happens to reuse the old one's inode, size and time stamp.
#include "platform/registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/regedit_file.h"
#include "platform/registry_tree.h"
#include "platform/syscalls.h"

namespace platform {

namespace {

enum class RootFileId { Machine, User };

struct RootFileInfo {
    const char* fileName;
    const char* rootName;
    std::vector<RegeditRoot> roots;  // section names the file accepts
};

const RootFileInfo& InfoFor(RootFileId id) {
    static const RootFileInfo machine{
        "HKEY_LOCAL_MACHINE.reg",
        "HKEY_LOCAL_MACHINE",
        {{"HKEY_LOCAL_MACHINE", ""}, {"HKEY_CLASSES_ROOT", "Software\\Classes"}}};
    static const RootFileInfo user{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER", {{"HKEY_CURRENT_USER", ""}}};
    return id == RootFileId::Machine ? machine : user;
}

constexpr long kNeedsRepair = -1;  // internal: the file is damaged and the shared lock cannot mend it

long FromErrno(int e) {
    switch (e) {
        case 0:
            return kRegIoFailed;
        case ENOENT:
            return kRegNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return kRegAccessDenied;
        case ENOSPC:
        case EDQUOT:
            return kRegDiskFull;
        case ENOMEM:
            return kRegOutOfMemory;
        default:
            return kRegIoFailed;
    }
}

std::string Parent(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Closes a descriptor through the seam when the scope ends.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) Sys().close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || Sys().close(fd) == 0 || errno == EINTR;
    }

private:
    int fd_;
};

// What identifies one version of a file on the disk.
struct Stamp {
    bool absent = true;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0, ctimeNs = 0;
    std::uint64_t generation = 0;

    static Stamp Of(const struct stat& st, std::uint64_t generation) {
        Stamp s;
        s.absent = false;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        s.ctimeNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
        s.generation = generation;
        return s;
    }
    bool operator==(const Stamp&) const = default;
};

std::mutex& ReporterMutex() {
    static auto* m = new std::mutex;
    return *m;
}

RegReporter& Reporter() {
    static auto* r = new RegReporter;
    return *r;
}

void Report(const std::string& line) {
    std::lock_guard<std::mutex> guard(ReporterMutex());
    if (Reporter()) {
        Reporter()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// One root file in one folder, with this process's copy of its tree.
class RootFile {
public:
    RootFile(std::string dir, RootFileId id)
        : dir_(std::move(dir)),
          info_(InfoFor(id)),
          path_(dir_ + "/" + info_.fileName),
          lockPath_(path_ + ".lock"),
          tree_(std::make_unique<RegKey>()) {}

    std::mutex mu;  // one operation at a time within the process

    RegKey& Tree() { return *tree_; }

    // Takes the lock of the file shared or exclusive. A reader that finds no lock file it could
    // open goes on without: files are only ever replaced whole, so a reader never sees half of one.
    long Lock(bool exclusive) {
        const Syscalls& sys = Sys();
        if (lockFd_ >= 0 && (lockPid_ != ::getpid() || (exclusive && !lockWritable_))) {
            // A descriptor inherited across fork shares its lock with the parent; take our own.
            CloseLock();
        }
        // A lock file removed or replaced while we held it open locks nothing that others see:
        // after taking the lock, check that it is still the file at the path, else start over.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (lockFd_ < 0) {
                if (exclusive) {
                    if (long rc = EnsureDir()) return rc;
                }
                int fd = RetryOnEintr([&] {
                    return sys.open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                                    0666);
                });
                const bool writable = fd >= 0;
                if (fd < 0 && !exclusive && (errno == EACCES || errno == EROFS || errno == EPERM)) {
                    fd = RetryOnEintr([&] {
                        return sys.open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
                    });
                }
                if (fd < 0) return exclusive ? FromErrno(errno) : kRegOk;
                lockFd_ = fd;
                lockPid_ = ::getpid();
                lockWritable_ = writable;
            }
            if (RetryOnEintr([&] { return sys.flock(lockFd_, exclusive ? LOCK_EX : LOCK_SH); }) != 0) {
                // A file system without locks: go on unguarded rather than not at all.
                if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) {
                    exclusive_ = exclusive;
                    return kRegOk;
                }
                return FromErrno(errno);
            }
            locked_ = true;
            exclusive_ = exclusive;
            struct stat held {
            }, named{};
            if (sys.fstat(lockFd_, &held) == 0 && sys.stat(lockPath_.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino)
                return kRegOk;
            Unlock();
            CloseLock();
        }
        return kRegIoFailed;
    }

    void CloseLock() {
        if (lockFd_ >= 0) Sys().close(lockFd_);
        lockFd_ = -1;
        locked_ = false;
    }

    void Unlock() {
        if (locked_) RetryOnEintr([&] { return Sys().flock(lockFd_, LOCK_UN); });
        locked_ = false;
        exclusive_ = false;
    }

    // Brings the tree up to date with the file. repair: a damaged file may be kept aside and
    // rewritten (needs the exclusive lock); otherwise kNeedsRepair asks for that lock, unless
    // reportOnly says it cannot be had.
    long Refresh(bool repair, bool reportOnly = false) {
        const std::uint64_t gen = Generation();
        struct stat st {};
        Stamp now;
        if (Sys().stat(path_.c_str(), &st) == 0) {
            if (long rc = Refuse(st)) return Invalidate(rc);
            now = Stamp::Of(st, gen);
        } else if (errno == ENOENT) {
            now.generation = gen;
        } else {
            return FromErrno(errno);
        }
        // A damaged file not yet kept aside is looked at again by every change: it may work now.
        if (valid_ && now == stamp_ && !(repair && writeBlocked_)) return kRegOk;
        valid_ = false;
        auto fresh = std::make_unique<RegKey>();
        if (now.absent) {
            Adopt(std::move(fresh), now);
            return kRegOk;
        }
        std::string text;
        if (long rc = ReadWhole(text, st)) return Invalidate(rc);
        now = Stamp::Of(st, gen);
        const RegeditResult parsed = ReadRegedit(text, info_.roots, *fresh);
        if (parsed.Clean()) {
            Adopt(std::move(fresh), now);
            return kRegOk;
        }
        if (!repair && !reportOnly) return kNeedsRepair;
        std::string aside;
        if (repair && WriteAccess() == kRegOk) aside = KeepAside(text);
        Adopt(std::move(fresh), now);
        if (aside.empty()) {
            // Never overwrite what could not be kept: changes wait until a copy exists.
            writeBlocked_ = true;
            Report("REGISTRY: " + path_ + " is damaged (" + parsed.Summary() +
                   "); no copy could be kept, so it is left unchanged and only its readable part is used");
            return kRegOk;
        }
        Report("REGISTRY: " + path_ + " is damaged (" + parsed.Summary() + "); kept as " + aside +
               ", its readable part stays in use");
        Commit();  // a failure leaves the damaged file in place; the next change tries again
        return kRegOk;
    }

    // Writes the tree to the file. Needs the exclusive lock.
    long Commit() {
        if (writeBlocked_) return kRegIoFailed;
        const std::string text = WriteRegedit(*tree_, info_.rootName);
        if (long rc = EnsureDir()) return Invalidate(rc);
        // The generation goes up first: if we die before the rename, readers only reload in vain.
        const std::uint64_t gen = Generation() + 1;
        if (long rc = SetGeneration(gen)) return Invalidate(rc);
        RemoveStaleTemporaries();
        if (!WriteFileAtomic(path_.c_str(), text, false)) return Invalidate(FromErrno(errno));
        struct stat st {};
        if (Sys().stat(path_.c_str(), &st) != 0) return Invalidate(kRegOk);
        stamp_ = Stamp::Of(st, gen);
        valid_ = true;
        return kRegOk;
    }

    // kRegOk when the file (or, while it does not exist, the folder it will be made in) may be
    // written. A damaged file that could not be kept aside is tried again under the exclusive
    // lock (kNeedsRepair asks for it): a full disk may have room by now.
    long CheckWrite() const {
        if (writeBlocked_) return exclusive_ ? kRegIoFailed : kNeedsRepair;
        return WriteAccess();
    }

private:
    long WriteAccess() const {
        const Syscalls& sys = Sys();
        struct stat st {};
        if (sys.stat(path_.c_str(), &st) == 0) {
            if (sys.access(path_.c_str(), W_OK) != 0) return FromErrno(errno);
        } else if (errno != ENOENT) {
            return FromErrno(errno);
        }
        for (std::string dir = dir_;;) {
            if (sys.stat(dir.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) return kRegAccessDenied;
                return sys.access(dir.c_str(), W_OK | X_OK) == 0 ? kRegOk : FromErrno(errno);
            }
            if (errno != ENOENT) return FromErrno(errno);
            std::string up = Parent(dir);
            if (up == dir) return kRegAccessDenied;
            dir = std::move(up);
        }
    }

    long Invalidate(long rc) {
        valid_ = false;  // the tree holds a change the file does not: reload before the next use
        return rc;
    }

    void Adopt(std::unique_ptr<RegKey> tree, const Stamp& stamp) {
        tree_ = std::move(tree);
        stamp_ = stamp;
        valid_ = true;
        writeBlocked_ = false;
    }

    // Temporary files of writers that died before their rename. Only a holder of the exclusive
    // lock writes them, so while we hold it any that exist are left over.
    void RemoveStaleTemporaries() const { platform::RemoveStaleTemporaries(path_.c_str(), true); }

    long EnsureDir() const {
        const Syscalls& sys = Sys();
        struct stat st {};
        if (sys.stat(dir_.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? kRegOk : kRegAccessDenied;
        std::string path;
        for (std::size_t pos = 0; pos != std::string::npos;) {
            pos = dir_.find('/', pos + 1);
            path = dir_.substr(0, pos);
            if (sys.mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return FromErrno(errno);
        }
        return kRegOk;
    }

    std::uint64_t Generation() const {
        if (lockFd_ < 0 || !locked_) return 0;
        unsigned char bytes[8] = {};
        if (Sys().lseek(lockFd_, 0, SEEK_SET) != 0) return 0;
        if (RetryOnEintr([&] { return Sys().read(lockFd_, bytes, sizeof bytes); }) != 8) return 0;
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[i];
        return v;
    }

    long SetGeneration(std::uint64_t gen) {
        if (lockFd_ < 0 || !locked_) return kRegOk;
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(gen >> (8 * i));
        if (Sys().lseek(lockFd_, 0, SEEK_SET) != 0) return FromErrno(errno);
        return WriteAll(lockFd_, reinterpret_cast<const char*>(bytes), sizeof bytes) ? kRegOk
                                                                                     : FromErrno(errno);
    }

    // Reads the file whole. A FIFO or a device in its place would block or never end: it is
    // opened without waiting, refused unread, and so is a file too large to be a registry.
    long ReadWhole(std::string& text, struct stat& st) {
        const Syscalls& sys = Sys();
        Fd fd(RetryOnEintr([&] { return sys.open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0); }));
        if (fd.Get() < 0) return FromErrno(errno);
        if (sys.fstat(fd.Get(), &st) != 0) return FromErrno(errno);
        if (long rc = Refuse(st)) return rc;
        text.reserve(static_cast<std::size_t>(st.st_size));
        char buf[64 * 1024];
        for (;;) {
            const long n = RetryOnEintr([&] { return sys.read(fd.Get(), buf, sizeof buf); });
            if (n < 0) return FromErrno(errno);
            if (n == 0) return kRegOk;
            text.append(buf, static_cast<std::size_t>(n));
            if (text.size() > static_cast<std::size_t>(kMaxStoredFileSize)) {
                st.st_size = static_cast<off_t>(text.size());  // it grew while we read
                return Refuse(st);
            }
        }
    }

    // kRegOk for a regular file of a registry's size; otherwise the call fails, with a report the
    // first time this version of the path is met.
    long Refuse(const struct stat& st) {
        if (S_ISDIR(st.st_mode)) return kRegAccessDenied;
        const bool regular = S_ISREG(st.st_mode);
        if (regular && st.st_size <= kMaxStoredFileSize) return kRegOk;
        const Stamp seen = Stamp::Of(st, 0);
        if (!(seen == refused_)) {
            refused_ = seen;
            Report("REGISTRY: " + path_ +
                   (regular ? " holds " + std::to_string(st.st_size) + " bytes, more than a registry file may"
                            : std::string(" is not a regular file (a FIFO, device or socket)")) +
                   "; it is not read, and calls on it fail until it is replaced");
        }
        return kRegIoFailed;
    }

    // Copies a damaged file to name + ".corrupt-" + time; the copy's name, empty on failure.
    std::string KeepAside(const std::string& text) const {
        const Syscalls& sys = Sys();
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = path_ + ".corrupt-" + stamp;
            if (attempt > 0) name += "-" + std::to_string(attempt);
            Fd fd(RetryOnEintr([&] {
                return sys.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            }));
            if (fd.Get() < 0) {
                if (errno == EEXIST) continue;
                return {};
            }
            if (!WriteAll(fd.Get(), text.data(), text.size()) ||
                RetryOnEintr([&] { return sys.fsync(fd.Get()); }) != 0 || !fd.Close()) {
                sys.unlink(name.c_str());
                return {};
            }
            return name;
        }
        return {};
    }

    std::string dir_;
    const RootFileInfo& info_;
    std::string path_, lockPath_;
    std::unique_ptr<RegKey> tree_;
    Stamp stamp_;
    Stamp refused_;  // the version of the path last refused and reported
    bool valid_ = false;
    bool writeBlocked_ = false;
    int lockFd_ = -1;
    pid_t lockPid_ = 0;
    bool lockWritable_ = false;
    bool locked_ = false;
    bool exclusive_ = false;  // the lock held is the exclusive one
};

RootFile& FileFor(const std::string& dir, RootFileId id) {
    static auto* mu = new std::mutex;
    static auto* files = new std::map<std::pair<std::string, RootFileId>, std::unique_ptr<RootFile>>;
    std::lock_guard<std::mutex> guard(*mu);
    auto& slot = (*files)[{dir, id}];
    if (!slot) slot = std::make_unique<RootFile>(dir, id);
    return *slot;
}

// What a key handle stands for.
struct KeyRef {
    RootFile* file = nullptr;
    std::vector<std::string> path;  // below the file's root
    bool write = false;
    bool isRoot = false;
};

struct HandleTable {
    std::mutex mu;
    std::unordered_map<std::uintptr_t, KeyRef> keys;
    std::uintptr_t next = 0x1000;
};

HandleTable& Handles() {
    static auto* table = new HandleTable;
    return *table;
}

std::optional<KeyRef> Resolve(HKEY key) {
    const auto id = reinterpret_cast<std::uintptr_t>(key);
    auto root = [](RootFileId file, std::vector<std::string> prefix) {
        return KeyRef{&FileFor(RegistryDir(), file), std::move(prefix), true, true};
    };
    if (key == HKEY_LOCAL_MACHINE) return root(RootFileId::Machine, {});
    if (key == HKEY_CURRENT_USER) return root(RootFileId::User, {});
    if (key == HKEY_CLASSES_ROOT) return root(RootFileId::Machine, {"Software", "Classes"});
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.mu);
    auto it = table.keys.find(id);
    if (it == table.keys.end()) return std::nullopt;
    return it->second;
}

HKEY NewHandle(KeyRef ref) {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.mu);
    const std::uintptr_t id = table.next;
    table.next += 4;
    ref.isRoot = false;
    table.keys.emplace(id, std::move(ref));
    return reinterpret_cast<HKEY>(id);
}

bool ValidName(std::string_view name) {
    return name.find_first_of("\r\n") == std::string_view::npos;
}

// Runs op on the file under its lock: shared for reads, exclusive for changes. op returns an
// error code. Nothing thrown gets out.
// kNeedsRepair from Refresh or from op (a damaged file not yet kept aside, met by a call that
// wants to write) sends the call on under the exclusive lock, which may mend it.
template <class Op>
long WithFile(RootFile& file, bool exclusive, Op&& op) {
    try {
        std::lock_guard<std::mutex> guard(file.mu);
        long rc = file.Lock(exclusive);
        if (rc != kRegOk) return rc;
        rc = file.Refresh(exclusive);
        if (rc == kRegOk) rc = op(file);
        if (rc == kNeedsRepair) {
            // Mend it under the exclusive lock if that can be had, else only report.
            file.Unlock();
            const bool mend = file.Lock(true) == kRegOk;
            if (!mend && (rc = file.Lock(false)) != kRegOk) return rc;
            rc = file.Refresh(mend, !mend);
            if (rc == kRegOk) rc = op(file);
            if (rc == kNeedsRepair) rc = kRegIoFailed;  // it stays unmended: no write can go through
        }
        file.Unlock();
        return rc;
    } catch (const std::bad_alloc&) {
        file.Unlock();
        return kRegOutOfMemory;
    }
}

// A change: the key must still exist and the file be writable; the file is rewritten only when
// op reports that it changed something. A root's prefix ("Software\Classes") is made when a
// value is set below a classes root that does not exist yet.
template <class Op>
long Change(const KeyRef& ref, bool makePrefix, Op&& op) {
    return WithFile(*ref.file, true, [&](RootFile& file) -> long {
        RegKey* key = file.Tree().Find(ref.path);
        if (key == nullptr && !ref.isRoot) return kRegKeyDeleted;
        if (long rc = file.CheckWrite()) return rc;
        if (key == nullptr) {
            if (!makePrefix) return kRegNotFound;
            key = &file.Tree();
            for (const std::string& part : ref.path) key = &key->EnsureSubkey(part);
        }
        bool changed = false;
        if (long rc = op(*key, changed)) return rc;
        return changed ? file.Commit() : kRegOk;
    });
}

template <class Op>
long Query(const KeyRef& ref, Op&& op) {
    return WithFile(*ref.file, false, [&](RootFile& file) -> long {
        RegKey* key = file.Tree().Find(ref.path);
        if (key == nullptr) return ref.isRoot ? op(RegKey()) : kRegKeyDeleted;
        return op(*key);
    });
}

}  // namespace

std::string RegistryDir() {
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    std::string dir = env("HALVO_REGISTRY");
    if (dir.empty()) {
        std::string data = env("XDG_DATA_HOME");
        while (data.size() > 1 && data.back() == '/') data.pop_back();
        if (data.empty() || data[0] != '/') {
            std::string home = env("HOME");
            if (home.empty()) {
                if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
            }
            data = home + "/.local/share";
        }
        dir = data + "/halvo/registry";
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

long RegOpen(HKEY parent, std::string_view subKey, bool write, HKEY* out) {
    if (out == nullptr) return kRegInvalidName;
    *out = nullptr;
    auto ref = Resolve(parent);
    if (!ref) return kRegInvalidHandle;
    const auto parts = SplitKeyPath(subKey);
    if (ref->path.size() + parts.size() > kRegMaxDepth) return kRegInvalidName;
    const bool parentIsRoot = ref->isRoot;
    ref->path.insert(ref->path.end(), parts.begin(), parts.end());
    const auto rc = WithFile(*ref->file, false, [&](RootFile& file) -> long {
        if (file.Tree().Find(ref->path) == nullptr) {
            // The classes root exists even while "Software\Classes" does not.
            if (!(parentIsRoot && parts.empty())) return kRegNotFound;
        }
        return write ? file.CheckWrite() : kRegOk;
    });
    if (rc != kRegOk) return rc;
    ref->write = write;
    *out = NewHandle(std::move(*ref));
    return kRegOk;
}

long RegCreate(HKEY parent, std::string_view subKey, HKEY* out) {
    if (out == nullptr) return kRegInvalidName;
    *out = nullptr;
    auto ref = Resolve(parent);
    if (!ref) return kRegInvalidHandle;
    if (!ValidName(subKey)) return kRegInvalidName;
    const auto parts = SplitKeyPath(subKey);
    if (ref->path.size() + parts.size() > kRegMaxDepth) return kRegInvalidName;
    const auto rc = WithFile(*ref->file, true, [&](RootFile& file) -> long {
        RegKey* key = file.Tree().Find(ref->path);
        if (key == nullptr && !ref->isRoot) return kRegKeyDeleted;
        if (long rc = file.CheckWrite()) return rc;
        bool created = false;
        key = &file.Tree();
        for (const std::string& part : ref->path) key = &key->EnsureSubkey(part, &created);
        for (const std::string& part : parts) key = &key->EnsureSubkey(part, &created);
        return created ? file.Commit() : kRegOk;
    });
    if (rc != kRegOk) return rc;
    ref->path.insert(ref->path.end(), parts.begin(), parts.end());
    ref->write = true;
    *out = NewHandle(std::move(*ref));
    return kRegOk;
}

long RegClose(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) return kRegOk;
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.mu);
    return table.keys.erase(reinterpret_cast<std::uintptr_t>(key)) == 1 ? kRegOk : kRegInvalidHandle;
}

long RegSetValue(HKEY key, std::string_view name, std::uint32_t type, std::string_view data) {
    auto ref = Resolve(key);
    if (!ref) return kRegInvalidHandle;
    if (!ValidName(name)) return kRegInvalidName;
    if (!ref->write) return kRegAccessDenied;
    return Change(*ref, true, [&](RegKey& k, bool& changed) -> long {
        changed = k.SetValue(name, type, data);
        return kRegOk;
    });
}

long RegGetValue(HKEY key, std::string_view name, std::uint32_t* type, std::string* data) {
    auto ref = Resolve(key);
    if (!ref) return kRegInvalidHandle;
    return Query(*ref, [&](const RegKey& k) -> long {
        const RegValue* v = k.FindValue(name);
        if (v == nullptr) return kRegNotFound;
        if (type) *type = v->type;
        if (data) *data = v->data;
        return kRegOk;
    });
}

long RegDeleteValue(HKEY key, std::string_view name) {
    auto ref = Resolve(key);
    if (!ref) return kRegInvalidHandle;
    if (!ref->write) return kRegAccessDenied;
    return Change(*ref, false, [&](RegKey& k, bool& changed) -> long {
        changed = k.DeleteValue(name);
        return changed ? kRegOk : kRegNotFound;
    });
}

long RegDeleteKey(HKEY key, std::string_view subKey, bool withSubkeys) {
    auto ref = Resolve(key);
    if (!ref) return kRegInvalidHandle;
    auto parts = SplitKeyPath(subKey);
    if (parts.empty()) return kRegInvalidName;
    const std::string last = parts.back();
    parts.pop_back();
    // The right to delete comes from the file, not from how the parent was opened.
    return Change(*ref, false, [&](RegKey& k, bool& changed) -> long {
        RegKey* parent = k.Find(parts);
        RegKey* victim = parent ? parent->FindSubkey(last) : nullptr;
        if (victim == nullptr) return kRegNotFound;
        if (!withSubkeys && !victim->Subkeys().empty()) return kRegAccessDenied;
        changed = parent->DeleteSubkey(last);
        return kRegOk;
    });
}

long RegValueNames(HKEY key, std::vector<std::string>* names) {
    auto ref = Resolve(key);
    if (!ref) return kRegInvalidHandle;
    if (names == nullptr) return kRegInvalidName;
    return Query(*ref, [&](const RegKey& k) -> long {
        names->clear();
        for (const RegValue& v : k.Values()) names->push_back(v.name);
        return kRegOk;
    });
}

long RegSubkeyNames(HKEY key, std::vector<std::string>* names) {
    auto ref = Resolve(key);
    if (!ref) return kRegInvalidHandle;
    if (names == nullptr) return kRegInvalidName;
    return Query(*ref, [&](const RegKey& k) -> long {
        names->clear();
        for (const auto& [name, sub] : k.Subkeys()) names->push_back(sub->Name());
        return kRegOk;
    });
}

RegReporter SetRegReporter(RegReporter reporter) {
    std::lock_guard<std::mutex> guard(ReporterMutex());
    RegReporter old = std::move(Reporter());
    Reporter() = std::move(reporter);
    return old;
}

}  // namespace platform
