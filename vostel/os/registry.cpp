// REGISTRY over the platform's registry store.
#include "vostel/os/registry.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace {

constexpr const char* kTag = "registry";
constexpr std::size_t kReadLimit = 8192;   // what Read(name) returns at most
constexpr std::size_t kCopyLimit = 65536;  // what CopyTo carries per value
constexpr std::size_t kLoggedText = 4000;  // keeps a logged text inside the log's line limit

// A null value name reaches the store as the empty string.
const char* NameOrDefault(const char* name) {
    return name != nullptr ? name : "";
}

// The three text types; ReadDword uses this to refuse a four-byte string.
bool IsText(unsigned long type) {
    return type == platform::kRegString || type == platform::kRegExpandString ||
           type == platform::kRegMultiString;
}

// Damaged registry files are reported in the diagnostic log.
void RouteStoreReports() {
    // call_once installs the reporter once per process, however many REGISTRY objects are built
    // and on whatever threads.
    static std::once_flag once;
    std::call_once(
        once, [] { platform::SetRegReporter([](const std::string& line) { LOGIT("%s\n", line.c_str()); }); });
}

// A null key returns kRegInvalidHandle without calling the store; *type is written whenever it is
// asked for, even when the read fails.
long Fetch(HKEY key, const char* name, unsigned long* type, std::string* data) {
    if (key == nullptr) return platform::kRegInvalidHandle;
    std::uint32_t t = 0;
    const long rc = platform::RegGetValue(key, NameOrDefault(name), &t, data);
    if (type != nullptr) *type = t;
    return rc;
}

long Store(HKEY key, const char* name, unsigned long type, std::string_view data) {
    if (key == nullptr) return platform::kRegInvalidHandle;
    return platform::RegSetValue(key, NameOrDefault(name), static_cast<std::uint32_t>(type), data);
}

// 0 and 1 pick the two named roots; any other number is taken as the handle value itself.
HKEY RootFromNumber(int root) {
    if (root == 0) return HKEY_LOCAL_MACHINE;
    if (root == 1) return HKEY_CURRENT_USER;
    return reinterpret_cast<HKEY>(static_cast<std::intptr_t>(root));
}

}  // namespace

REGISTRY::REGISTRY(HKEY root, const char* base, const char* app, REGISTRYFLAGS flags) {
    Init(root, base, app, flags);
}

REGISTRY::REGISTRY(const char* app, const char* base, int root) {
    // An app name starting with '<' is reported; a null app passes this check.
    AssertMsg(app == nullptr || app[0] != '<', "app[0]!='<'", kTag, __LINE__, app, 0);
    Init(RootFromNumber(root), base, app, REGISTRY_CREATE);
    // A key that could not be opened or created is reported with app, base and root (e.g.
    // "Tool/Software/1"). The object stays usable with hkApp null, so every later read or write
    // fails.
    if (hkApp == nullptr) {
        STRING info;
        info.Format("%s/%s/%d", app ? app : "<NULL>", base ? base : "<NULL>", root);
        AssertMsg(0, "this->hkApp!=NULL", kTag, __LINE__, info.CStr(), 1);
    }
}

REGISTRY::~REGISTRY() {
    CloseHandle();
}

// Can be called repeatedly: the second call finds hkApp null and does nothing.
void REGISTRY::CloseHandle() {
    if (hkApp != nullptr) platform::RegClose(hkApp);
    hkApp = nullptr;
}

// Any key already held is closed and KeyName cleared first, so a failed open leaves hkApp and
// KeyName null instead of naming the old key.
void REGISTRY::Init(HKEY root, const char* base, const char* app, REGISTRYFLAGS flags) {
    RouteStoreReports();
    CloseHandle();
    KeyName = STRING();
    const STRING name = NameFromBaseAndApp(base, app);
    // A null name is passed as an empty path.
    const std::string_view path =
        name.IsNull() ? std::string_view() : std::string_view(name.Buffer, name.StrLen);
    HKEY key = nullptr;
    long rc;
    switch (flags) {
        case REGISTRY_READ:
            rc = platform::RegOpen(root, path, false, &key);
            break;
        case REGISTRY_WRITE:
            rc = platform::RegOpen(root, path, true, &key);
            break;
        case REGISTRY_CREATE:
            rc = platform::RegCreate(root, path, &key);
            break;
        // An unknown flag is reported and leaves the object unopened.
        default: {
            char info[32];
            std::snprintf(info, sizeof info, "flags= %d", static_cast<int>(flags));
            AssertMsg(0, "FALSE", kTag, __LINE__, info, 0);
            return;
        }
    }
    // On failure hkApp and KeyName keep the null values set above.
    if (rc != platform::kRegOk) return;
    hkApp = key;
    hkBase = root;
    KeyName = name;
}

// Example: base "Software\Vendor", app "\\Tool\\" gives "Software\Vendor\" plus "Tool\", and
// cutting the trailing backslashes gives "Software\Vendor\Tool". A null base with app "X" gives
// "\X". A null app returns base unchanged, trailing backslash included.
STRING REGISTRY::NameFromBaseAndApp(const char* base, const char* app) {
    if (app == nullptr) return base != nullptr ? STRING(base) : STRING();
    STRING name(base != nullptr ? base : "");
    if (name.Length() == 0 || name.Buffer[name.Length() - 1] != '\\') name.Append('\\');
    while (*app == '\\') ++app;
    name.Append(app);
    int len = name.Length();
    while (len > 0 && name.Buffer[len - 1] == '\\') --len;
    name.Cut(len);
    return name;
}

// ---- writes -------------------------------------------------------------------------------

int REGISTRY::Write(const char* name, const char* text) {
    text = BINARY::NULLCHECK(text, "REGISTRY::Write");
    // The length counts the terminating zero: "abc" is stored as 4 bytes.
    const long rc = Store(hkApp, name, platform::kRegString, std::string_view(text, std::strlen(text) + 1));
    // Only the first 4000 bytes of the text are logged.
    const std::string_view shown(text, std::min(std::strlen(text), kLoggedText));
    LOGIF(2, "REGISTRY::Write String value= %s; data=%s, error=%08x\n", NameOrDefault(name),
          std::string(shown).c_str(), static_cast<unsigned>(rc));
    return rc == platform::kRegOk ? 1 : 0;
}

int REGISTRY::Write(const char* name, const STRING& text) {
    return Write(name, text.CStr());
}

int REGISTRY::Write(const char* name, const void* data, int len) {
    long rc = platform::kRegInvalidName;
    // A negative len, or null data with a positive len, fails without touching the store and logs
    // kRegInvalidName. Null data with len 0 writes an empty binary value.
    if (len >= 0 && (data != nullptr || len == 0)) {
        rc = Store(
            hkApp, name, platform::kRegBinary,
            std::string_view(data ? static_cast<const char*>(data) : "", static_cast<std::size_t>(len)));
    }
    LOGIF(2, "REGISTRY::Write binary value= %s, error=%08x\n", NameOrDefault(name),
          static_cast<unsigned>(rc));
    return rc == platform::kRegOk ? 1 : 0;
}

int REGISTRY::Write(const char* name, const BINARY& data) {
    return Write(name, data.Buffer, data.Length());
}

int REGISTRY::Write(const char* name, const void* data, unsigned long* len) {
    // A length above INT_MAX is refused because the int overload carries it. *len becomes 0 on any
    // failure and is left as given on success.
    if (len == nullptr || *len > static_cast<unsigned long>(INT_MAX)) {
        LOGIF(2, "REGISTRY::Write binary value= %s, error=%08x\n", NameOrDefault(name),
              static_cast<unsigned>(platform::kRegInvalidName));
        if (len != nullptr) *len = 0;
        return 0;
    }
    const int ok = Write(name, data, static_cast<int>(*len));
    if (!ok) *len = 0;
    return ok;
}

int REGISTRY::WriteDword(const char* name, unsigned long value) {
    const auto v = static_cast<std::uint32_t>(value);
    // Bytes are laid out lowest first whatever the host's order: 0x12345678 becomes 78 56 34 12,
    // the order ReadDword reassembles.
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    const long rc = Store(hkApp, name, platform::kRegDword, std::string_view(bytes, 4));
    LOGIF(2, "REGISTRY::Write String value= %s; data=%ld, error=%08x\n", NameOrDefault(name),
          static_cast<long>(value), static_cast<unsigned>(rc));
    return rc == platform::kRegOk ? 1 : 0;
}

// ---- reads --------------------------------------------------------------------------------

int REGISTRY::Read(const char* name, void* buf, unsigned long* len) {
    long rc = platform::kRegInvalidName;
    std::string data;
    if (buf != nullptr && len != nullptr) {
        // The whole value is fetched first. If it is larger than the capacity in *len the call
        // fails with kRegMoreData and buf is left untouched.
        rc = Fetch(hkApp, name, nullptr, &data);
        if (rc == platform::kRegOk && data.size() > *len) rc = platform::kRegMoreData;
    }
    const int ok = rc == platform::kRegOk ? 1 : 0;
    // ok can only be 1 when buf and len were both given, so the copy and the *len update always
    // have both.
    if (ok) {
        std::memcpy(buf, data.data(), data.size());
        // A value that exactly fills the capacity gets no zero after it.
        if (data.size() < *len) static_cast<char*>(buf)[data.size()] = 0;
        *len = data.size();
    } else if (len != nullptr) {
        *len = 0;
    }
    LOGIF(2, "REGISTRY::Read key=%s, ok=%d, error=%d\n", NameOrDefault(name), ok, static_cast<int>(rc));
    return ok;
}

int REGISTRY::Read(const char* name, void* buf, int capacity) {
    // A negative capacity nulls buf so the pointer overload refuses it; capacity 0 accepts only an
    // empty value. The result is the byte count, so an empty value read successfully also returns
    // 0.
    unsigned long len = capacity > 0 ? static_cast<unsigned long>(capacity) : 0;
    if (capacity < 0) buf = nullptr;  // refused
    return Read(name, buf, &len) ? static_cast<int>(len) : 0;
}

BINARY REGISTRY::Read(const char* name) {
    unsigned long type = 0;
    std::string data;
    long rc = Fetch(hkApp, name, &type, &data);
    // A value over 8192 bytes fails as a whole; it is not truncated.
    if (rc == platform::kRegOk && data.size() > kReadLimit) rc = platform::kRegMoreData;
    const int ok = rc == platform::kRegOk ? 1 : 0;
    LOGIF(2, "REGISTRY::Read key=%s, ok=%d, error=%d\n", NameOrDefault(name), ok, static_cast<int>(rc));
    if (!ok) return BINARY();
    // Only string and expand-string values lose one trailing zero ("abc" plus zero, 4 bytes, gives
    // 3). Multi-strings keep all of their zeros.
    if ((type == platform::kRegString || type == platform::kRegExpandString) && !data.empty() &&
        data.back() == 0)
        data.pop_back();
    return BINARY(data.data(), static_cast<int>(data.size()));
}

int REGISTRY::ReadDword(const char* name, unsigned long* value) {
    unsigned long type = 0;
    std::string data;
    long rc = Fetch(hkApp, name, &type, &data);
    // Four bytes of text ("abc" and its zero) are no number.
    if (rc == platform::kRegOk && (data.size() != 4 || IsText(type))) rc = platform::kRegInvalidName;
    const int ok = rc == platform::kRegOk ? 1 : 0;
    LOGIF(2, "REGISTRY::Read key=%s, ok=%d, error=%d\n", NameOrDefault(name), ok, static_cast<int>(rc));
    if (ok && value != nullptr) {
        std::uint32_t v = 0;
        // Walking from index 3 down makes data[0] the lowest byte, matching WriteDword.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
        *value = v;
    }
    return ok;
}

int REGISTRY::ReadDword(const char* name, int* value) {
    unsigned long v = 0;
    if (!ReadDword(name, &v)) return 0;
    // The 32 bits are reinterpreted, so 0xFFFFFFFF gives -1.
    if (value != nullptr) *value = static_cast<int>(static_cast<std::uint32_t>(v));
    return 1;
}

unsigned long REGISTRY::ReadDword(const char* name) {
    unsigned long v = 0;
    // A missing or refused value and a stored 0 both return 0.
    return ReadDword(name, &v) ? v : 0;
}

// ---- deletion and enumeration -------------------------------------------------------------

int REGISTRY::DeleteValue(const char* name) {
    // Without an open key the result is kRegInvalidHandle.
    const long rc =
        hkApp ? platform::RegDeleteValue(hkApp, NameOrDefault(name)) : platform::kRegInvalidHandle;
    LOGIF(2, "REGISTRY::delete value= %s, error=%d\n", NameOrDefault(name), static_cast<int>(rc));
    return rc == platform::kRegOk ? 1 : 0;
}

int REGISTRY::DeleteKey(const char* subkey, int withSubkeys) {
    long rc = platform::kRegInvalidHandle;
    // A null subkey is refused before the handle is checked.
    if (subkey == nullptr) {
        rc = platform::kRegInvalidName;
    } else if (hkApp != nullptr) {
        rc = platform::RegDeleteKey(hkApp, subkey, withSubkeys != 0);
    }
    LOGIF(2, "REGISTRY::delete key= %s, error=%d\n", NameOrDefault(subkey), static_cast<int>(rc));
    return rc == platform::kRegOk ? 1 : 0;
}

STRINGARRAY REGISTRY::EnumKeyNames() {
    STRINGARRAY out;
    std::vector<std::string> names;
    // A missing key and a key without values both give an empty array.
    if (hkApp == nullptr || platform::RegValueNames(hkApp, &names) != platform::kRegOk) return out;
    for (const std::string& n : names) out.AppendItem(STRING(BINARY(n.data(), static_cast<int>(n.size()))));
    return out;
}

int REGISTRY::EnumKeyNames(STRING& out) {
    // A failure leaves out null. Success sets it to "" first, so a key without values gives an
    // empty, non-null string and 0. Names are joined with '|': "a|b|c" returns 3.
    out = STRING();
    std::vector<std::string> names;
    if (hkApp == nullptr || platform::RegValueNames(hkApp, &names) != platform::kRegOk) return 0;
    out = "";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out.Append('|');
        out.Append(names[i].data(), static_cast<int>(names[i].size()));
    }
    return static_cast<int>(names.size());
}

// ---- copies and access tests --------------------------------------------------------------

int REGISTRY::CopyTo(REGISTRY& target, int overwrite) {
    // With overwrite 0, a target value that exists and is non-empty is kept, while an empty one is
    // overwritten. Unreadable source values are skipped, and values over 64 KiB are skipped with a
    // log line. The first failed write returns 0 and keeps the copies made so far.
    std::vector<std::string> names;
    if (hkApp == nullptr || target.hkApp == nullptr ||
        platform::RegValueNames(hkApp, &names) != platform::kRegOk)
        return 0;
    for (const std::string& name : names) {
        std::uint32_t type = 0;
        std::string data;
        if (!overwrite && platform::RegGetValue(target.hkApp, name, &type, &data) == platform::kRegOk &&
            !data.empty())
            continue;
        // This read replaces whatever the target check left in type and data.
        if (platform::RegGetValue(hkApp, name, &type, &data) != platform::kRegOk) continue;
        if (data.size() > kCopyLimit) {
            LOGIT("REGISTRY::CopyTo value= %s not copied: %zu bytes\n", name.c_str(), data.size());
            continue;
        }
        if (platform::RegSetValue(target.hkApp, name, type, data) != platform::kRegOk) return 0;
    }
    return 1;
}

int REGISTRY::CopyTo(HKEY root, const char* keyName, int overwrite) {
    // The target is created if missing, and its key is closed when target leaves scope.
    REGISTRY target(root, keyName, nullptr, REGISTRY_CREATE);
    return target.hkApp != nullptr ? CopyTo(target, overwrite) : 0;
}

int REGISTRY::CopyTo(HKEY root, const char* base, const char* app, int overwrite) {
    REGISTRY target(root, base, app, REGISTRY_CREATE);
    return target.hkApp != nullptr ? CopyTo(target, overwrite) : 0;
}

int REGISTRY::TestAccess(HKEY root, const char* base, const char* app, REGISTRYFLAGS flags) {
    const STRING name = NameFromBaseAndApp(base, app);
    const std::string_view path =
        name.IsNull() ? std::string_view() : std::string_view(name.Buffer, name.StrLen);
    HKEY key = nullptr;
    // Nothing is created here: REGISTRY_WRITE and REGISTRY_CREATE both test write access to an
    // existing key, and REGISTRY_READ opens it read-only. The key is closed at once.
    if (platform::RegOpen(root, path, flags != REGISTRY_READ, &key) != platform::kRegOk) return 0;
    platform::RegClose(key);
    return 1;
}

int REGISTRY::TestAccess(HKEY root, const char* keyName, REGISTRYFLAGS flags) {
    return TestAccess(root, keyName, nullptr, flags);
}
