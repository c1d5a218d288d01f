// OSYS: what the system says about itself (version, special folders, user and computer names),
// unique identifiers, the start-up list, shutdown and the Scroll Lock lamp.
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/lockfile.h"
#include "platform/process.h"
#include "platform/program.h"
#include "platform/shell_folders.h"
#include "vostel/os/assert.h"
#include "vostel/os/filename.h"
#include "vostel/os/getprivilege.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/registry.h"

namespace {

// Key under HKEY_LOCAL_MACHINE, or under HKEY_CURRENT_USER as a fallback, that holds the UniqueId,
// UniqueIdLast and UniqueId64Last values.
constexpr const char* kHalvoKey = "Software\\Halvo";

// One special folder. It holds the number callers pass to GetWin32SystemPath, whether the value is
// read under HKEY_LOCAL_MACHINE (true) or HKEY_CURRENT_USER, and the key and value name that hold
// the path.
struct FolderValue {
    int folder;
    bool machine;
    const char* key;
    const char* name;
};

// Numbers 3 and 4 are not listed. These, like any other number missing from the table, make
// GetWin32SystemPath assert and return an empty STRING.
constexpr FolderValue kFolders[] = {
    {0, false, platform::kShellFoldersKey, "Programs"},
    {1, false, platform::kShellFoldersKey, "Startup"},
    {2, true, platform::kCurrentVersionKey, "ProgramFilesDir"},
    {5, false, platform::kShellFoldersKey, "AppData"},
    {6, false, platform::kShellFoldersKey, "Personal"},
    {7, false, platform::kShellFoldersKey, "My Pictures"},
    {8, false, platform::kShellFoldersKey, "Desktop"},
    {9, false, platform::kShellFoldersKey, "SendTo"},
    {10, true, platform::kShellFoldersKey, "Common Programs"},
    {11, true, platform::kShellFoldersKey, "Common Startup"},
    {12, true, platform::kShellFoldersKey, "Common Documents"},
    {13, true, platform::kShellFoldersKey, "Common AppData"},
};

STRING ReadFolderValue(const FolderValue& folder) {
    REGISTRY reg(folder.machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, folder.key, nullptr, REGISTRY_READ);
    const BINARY value = reg.Read(folder.name);
    // A missing value gives a null STRING. GetWin32SystemPath treats that as the signal to seed
    // the folders and read again.
    return value.IsNull() ? STRING() : STRING(value.Buffer);
}

// The identifiers of this process and of all processes (through the registry) are handed out
// under one lock each, so that no two callers anywhere get the same value.
std::mutex gIdMutex;
// The last identifiers this process handed out. Because they join the registry values in the max,
// each new identifier is larger than the previous one in this process, even when the registry
// cannot be read or written.
unsigned long gLastId = 0;
unsigned long long gLastId64 = 0;

// Holds the cross-process lock file and the identifier key for the length of one request.
// Construction takes the lock with a limit of 10000 and opens the key. Destruction closes the key
// while the lock is still held, then releases the lock.
class IdStore {
public:
    IdStore() : lock_("halvo UniqueId") {
        // If the lock file cannot be opened or the lock is not obtained, the request goes on
        // unlocked, and the destructor does not unlock.
        locked_ = lock_.IsOpen() && lock_.Lock(10000) == 1;
        reg_ = std::make_unique<REGISTRY>(HKEY_LOCAL_MACHINE, kHalvoKey, nullptr, REGISTRY_CREATE);
        // Falls back to the per-user key when the machine-wide key cannot be opened or created.
        if (!reg_->hkApp)
            reg_ = std::make_unique<REGISTRY>(HKEY_CURRENT_USER, kHalvoKey, nullptr, REGISTRY_CREATE);
    }
    ~IdStore() {
        reg_.reset();
        if (locked_) lock_.Unlock();
    }
    REGISTRY& reg() { return *reg_; }

    // Reads the value as eight bytes with the lowest first, matching Write64. A read of any other
    // length gives 0, which counts as no earlier identifier.
    unsigned long long Read64(const char* name) {
        unsigned char bytes[8] = {};
        if (reg_->Read(name, bytes, static_cast<int>(sizeof bytes)) != 8) return 0;
        unsigned long long v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[i];
        return v;
    }
    void Write64(const char* name, unsigned long long v) {
        unsigned char bytes[8];
        for (auto& b : bytes) {
            b = static_cast<unsigned char>(v);
            v >>= 8;
        }
        reg_->Write(name, bytes, static_cast<int>(sizeof bytes));
    }

private:
    platform::LockFile lock_;
    bool locked_ = false;
    std::unique_ptr<REGISTRY> reg_;
};

}  // namespace

int OSYS::GetOSType() {
    int major = 0, minor = 0;
    utsname u{};
    if (uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
    LOGIT("OSYS::GetOSType %d.%d\n", major, minor);
    // The release numbers are only parsed and logged; every call returns 5.
    return 5;
}

STRING OSYS::GetWin32SystemPath(int folder) {
    const FolderValue* entry = nullptr;
    for (const auto& f : kFolders)
        if (f.folder == folder) entry = &f;
    if (!entry) {
        AssertMsg(0, "FALSE", "osys", __LINE__, STRING(folder).CStr(), 0);
        return STRING();
    }
    STRING value = ReadFolderValue(*entry);
    if (value.IsNull()) {
        // A missing value gets exactly one retry after SeedSpecialFolders. A second miss asserts
        // and returns an empty STRING.
        platform::SeedSpecialFolders();
        value = ReadFolderValue(*entry);
    }
    if (value.IsNull()) {
        STRING info;
        info.Format("GetWin32SystemPath %d", folder);
        AssertMsg(0, "rc==ERROR_SUCCESS", "osys", __LINE__, info.CStr(), 1);
        return STRING();
    }
    FILENAME expanded;
    expanded.STRING::operator=(value);
    STRING path = expanded.ExpandWindowsEnvironmentStrings();
    // The result always ends in '/'. For example, "/home/u/Desktop" becomes "/home/u/Desktop/",
    // and an empty expansion becomes "/".
    if (path.Length() == 0 || path.Buffer[path.Length() - 1] != '/') path.Append('/');
    return path;
}

STRING OSYS::GetCurrentUserName() {
    passwd pw{};
    passwd* found = nullptr;
    char buf[4096];
    // A failed lookup, or a user with no entry or no name, gives an empty STRING.
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !found->pw_name)
        return STRING();
    return STRING(found->pw_name);
}

STRING OSYS::ComputerName() {
    char name[256] = {};
    // One byte is held back and the buffer starts zeroed, so the name stays terminated. A failure
    // or an empty name gives "<N/A>".
    if (gethostname(name, sizeof name - 1) != 0 || !*name) return STRING("<N/A>");
    return STRING(name);
}

STRING OSYS::GetExeFileName() {
    const std::string path = platform::ExecutablePath();
    return path.empty() ? STRING() : STRING(path.c_str());
}

unsigned long OSYS::GetUniqueId() {
    std::lock_guard<std::mutex> guard(gIdMutex);
    IdStore store;
    const unsigned long now = GetLTime();
    const unsigned long stored = store.reg().ReadDword("UniqueId");
    unsigned long counter = stored;
    // The last identifier of any process, so that a second process in the same second goes on
    // counting instead of starting again at now.
    const unsigned long last = std::max(gLastId, store.reg().ReadDword("UniqueIdLast"));
    unsigned long id;
    if (last < now) {
        counter = 0;
        id = now;
    } else {
        // Example with now 1000, last 1000 and stored counter 0: the counter becomes 1 and the id
        // 1001. The next call in that second sees last 1001 and stored 1, giving counter 2 and id
        // 1002.
        counter = std::max(counter, last - now) + 1;
        id = now + counter;
    }
    gLastId = id;
    // Every write rewrites the registry file; an unchanged counter needs none.
    if (counter != stored) store.reg().WriteDword("UniqueId", counter);
    // UniqueIdLast is written on every call, because the next caller's comparison rests on it.
    store.reg().WriteDword("UniqueIdLast", id);
    return id;
}

unsigned long long OSYS::GetUniqueId64() {
    std::lock_guard<std::mutex> guard(gIdMutex);
    IdStore store;
    // The seconds sit above the low 16 bits, which carry the counter. Second 1000 gives a base of
    // 65536000.
    const unsigned long long now = static_cast<unsigned long long>(GetLTime()) << 16;
    const unsigned long long stored = store.reg().ReadDword("UniqueId");
    unsigned long long counter = stored;
    const unsigned long long last = std::max(gLastId64, store.Read64("UniqueId64Last"));
    // Only the seconds parts are compared. A later second resets the counter to 0, so the id
    // equals the base exactly.
    if ((last >> 16) < (now >> 16)) {
        counter = 0;
    } else {
        // The counter is shared with GetUniqueId, so it alone cannot promise a new value.
        counter = std::max(counter, last >= now ? last - now : 0) + 1;
    }
    // Example with base 65536000, last 65536003 and stored 1: the counter is max(1, 3) + 1 = 4,
    // and the id is 65536004.
    const unsigned long long id = now + counter;
    gLastId64 = id;
    // Clamped so that it fits the dword value it shares with GetUniqueId; the returned id keeps
    // the unclamped counter.
    counter = std::min(counter, 0xFFFFFFFFull);
    if (counter != stored) store.reg().WriteDword("UniqueId", static_cast<unsigned long>(counter));
    store.Write64("UniqueId64Last", id);
    return id;
}

int OSYS::AutoRun(const char* name, const char* command) {
    REGISTRY reg(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", nullptr,
                 REGISTRY_CREATE);
    // A null command deletes the entry and returns the result of DeleteValue.
    if (!command) return reg.DeleteValue(name);
    const STRING exe = GetExeFileName();
    // When the command is the pointer value 1, "<ownfile>", "<self>" or the executable path
    // itself, the quoted executable path is stored. Any other command is stored as given.
    const bool self = command == reinterpret_cast<const char*>(1) ||
                      BINARY::STRICMP(command, "<ownfile>", 0) == 0 ||
                      BINARY::STRICMP(command, "<self>", 0) == 0 || (exe.NotNull() && exe == command);
    if (!self) return reg.Write(name, command);
    STRING quoted("\"");
    quoted << exe << "\"";
    return reg.Write(name, quoted);
}

void OSYS::SystemShutdown(int reboot) {
    GETPRIVILEGE privilege("SeShutdownPrivilege");
    const int ok = privilege.TestPriv();
    AssertMsg(ok, "ok", "osys", __LINE__, "SeShutdownPrivilege", 0);
    // Without the privilege, no shutdown is requested.
    if (!ok) return;
    LOGIT("OSYS::SystemShutdown reboot= %d\n", reboot);
    platform::RequestShutdown(reboot != 0);
}

void OSYS::ControlScrollLockLed(int mode) {
    if (mode < 0 || mode > 2) {
        AssertMsg(0, "FALSE", "osys", __LINE__, STRING(mode).CStr(), 0);
        return;
    }
    const int current = platform::ScrollLockLed();
    if (current < 0) return;  // no lamp to be seen
    // Mode 0 asks for off, 1 for on, and 2 for the opposite of the current state. The lamp is
    // written only when that differs from what it shows.
    const int wanted = mode == 2 ? !current : mode;
    if (wanted != current) platform::SetScrollLockLed(wanted != 0);
}
