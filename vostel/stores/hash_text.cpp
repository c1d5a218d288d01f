// HASH's text form: parsing key=value lines, writing them back, and the file transfer.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/system_error.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/stores/hash.h"
#include "vostel/stores/key_order.h"
#include "vostel/stores/settings_file.h"

namespace {

constexpr const char* kTag = "hash";

// Bytes that a value can carry as they are; all others go through Quoted("={}").
constexpr auto kPlain = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c <= 0x7F; ++c) t[c] = true;
    t['\\'] = t['='] = t['{'] = t['}'] = false;
    return t;
}();

bool IsPlain(const STRING& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(value.Buffer);
    for (int i = 0, n = value.Length(); i < n; ++i)
        if (!kPlain[p[i]]) return false;
    return true;
}

// A key is written as it is, so one that holds a line break, the ^Z that ends a text-mode read,
// or "=" would not read back as itself and could spoil the lines after it. In a list file a key
// that begins with "[" would read as a section line.
bool KeyWritable(const char* key, bool sectioned) {
    if (sectioned && *key == '[') return false;
    for (const char* p = key; *p; ++p)
        if (*p == '=' || *p == '\n' || *p == '\r' || *p == 0x1A) return false;
    return true;
}

// The key string is written as it is, except for the bytes that would not read back: those get
// the escapes that reading decodes. A key string without them is written unchanged.
void AppendKeyString(STRING& out, const STRING& text) {
    const char* p = text.Buffer;
    const std::string_view view(p, static_cast<std::size_t>(text.Length()));
    int i = 0;
    // Nor may it look like a binary value.
    if (view.size() >= 5 && view.starts_with("={{") && view.ends_with("}}")) {
        out.BINARY::Append("\\x3d", 4);
        i = 1;
    }
    for (int n = text.Length(); i < n; ++i) {
        switch (p[i]) {
            case '\\':
                out.BINARY::Append("\\\\", 2);
                break;
            case 0:
                out.BINARY::Append("\\0", 2);
                break;
            case '\n':
                out.BINARY::Append("\\n", 2);
                break;
            case '\r':
                out.BINARY::Append("\\r", 2);
                break;
            case 0x1A:
                out.BINARY::Append("\\z", 2);
                break;
            default:
                out.BINARY::Append(p[i]);
        }
    }
}

std::size_t CountLines(std::string_view text) {
    std::size_t n = 1;
    const char* const end = text.data() + text.size();
    for (const char* p = text.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p)
        ++n;
    return n;
}

std::string_view View(const BINARY& b) {
    return {b.Buffer != nullptr ? b.Buffer : "", static_cast<std::size_t>(b.Length())};
}

}  // namespace

HASH::Parsed HASH::Parse(std::string_view text) {
    // Lines are read in file order (reports and "#Handle"/"#Key" come out as in the file, values
    // are made in file order), sorted as small records, and only then turned into rows, so a
    // shuffled file costs no moving of rows.
    struct Line {
        halvo::stores::KeyHead head;
        std::uint32_t index;  // where the key begins in the text; increases with the file order
        std::uint32_t keyLen;
        STRING* value;
    };
    Parsed parsed;
    const std::size_t count = CountLines(text);
    std::vector<Line> lines;
    lines.reserve(count);
    parsed.pool.Reserve(count);
    auto keyOf = [text](const Line& l) { return text.substr(l.index, l.keyLen); };
    bool inOrder = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        const std::size_t lineStart = pos;
        pos = end + 1;
        if (line.empty() || line.starts_with("//") || line.starts_with("# ") || line == "#") continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            AssertMsg(0, "item.Find(\"=\")", "stringarray", __LINE__, std::string(line).c_str(), 0);
            continue;
        }
        const std::string_view key = line.substr(0, eq);
        const std::string_view raw = line.substr(eq + 1);
        STRING value;
        if (raw.size() >= 5 && raw.starts_with("={{") && raw.ends_with("}}")) {
            const BINARY mime(raw.data() + 3, static_cast<int>(raw.size() - 5));
            value = mime.UnMime();
            value.SetFlag(STRINGFLAG_BINARYVALUE);
        } else if (raw.find('\\') != std::string_view::npos) {
            static_cast<BINARY&>(value) = BINARY(raw.data(), static_cast<int>(raw.size())).UnQuoted(0);
        } else {
            value.BINARY::Append(raw.data(), static_cast<int>(raw.size()));
        }
        if (halvo::stores::CompareKeyView(key, "#Handle") == 0) {
            parsed.handle = static_cast<std::uint32_t>(static_cast<unsigned long>(value));
        } else if (halvo::stores::CompareKeyView(key, "#Key") == 0) {
            parsed.keyString = std::move(value);
            parsed.hasKeyString = true;
        } else {
            const halvo::stores::KeyHead head = halvo::stores::KeyHead::Of(key);
            if (inOrder && !lines.empty())
                inOrder = halvo::stores::CompareKeys(lines.back().head, keyOf(lines.back()), head, key) <= 0;
            STRING* stored = parsed.pool.New();
            *stored = std::move(value);
            lines.push_back(
                {head, static_cast<std::uint32_t>(lineStart), static_cast<std::uint32_t>(eq), stored});
        }
    }
    if (!inOrder) halvo::stores::SortByKey(lines, keyOf);
    parsed.rows.reserve(lines.size());
    // After a sort the keys are fetched from all over the text; asking for them ahead hides
    // most of the memory latency.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!inOrder && i + kAhead < lines.size()) __builtin_prefetch(text.data() + lines[i + kAhead].index);
        Row row;
        row.head = lines[i].head;
        row.key.assign(keyOf(lines[i]));
        row.value = lines[i].value;
        parsed.rows.push_back(std::move(row));
    }
    return parsed;
}

void HASH::Adopt(Parsed&& parsed, bool keepKeyString) {
    rows_.swap(parsed.rows);
    pool_.Swap(parsed.pool);
    Handle = parsed.handle;
    UserData = nullptr;
    LockTable = 0;
    if (parsed.hasKeyString || !keepKeyString) KeyString = std::move(parsed.keyString);
}

void HASH::AppendText(STRING& out, bool sectioned) const {
    if (Handle != 0) out.FormatAppend("#Handle=%d\n", static_cast<int>(Handle));
    if (KeyString.NotNull()) {
        out.BINARY::Append("#Key=", 5);
        AppendKeyString(out, KeyString);
        out.BINARY::Append('\n');
    }
    for (const Row& r : rows_) {
        const char* key = r.key.c_str();
        if (!KeyWritable(key, sectioned)) {
            AssertMsg(0, "KeyWritable(key)", kTag, __LINE__, key, 0);
            continue;
        }
        out.Append(key);
        out.BINARY::Append('=');
        const STRING& value = *r.value;
        if (value.CheckFlag(STRINGFLAG_BINARYVALUE)) {
            out.BINARY::Append("={{", 3);
            out.BINARY::Append(value.AsMime(0));
            out.BINARY::Append("}}", 2);
        } else if (IsPlain(value)) {
            out.BINARY::Append(value);
        } else {
            out.BINARY::Append(value.Quoted("={}"));
        }
        out.BINARY::Append('\n');
    }
}

STRING HASH::AsString() const {
    STRING out("");
    MUTEXSEM* lock = lock_.get();
    lock->Obtain(-1);
    AppendText(out, false);
    lock->Release();
    return out;
}

int HASH::Save(const char* path) const {
    LOGIT("HASH::Save %s\n", BINARY::NULLCHECK(path, "HASH::Save path"));
    const STRING text = AsString();
    const int rc = halvo::stores::SaveSettingsFile(path, View(text), platform::Share::DenyNone) ? 1 : 0;
    LOGIT("HASH::Save returns %d\n", rc);
    return rc;
}

int HASH::Load(const char* path) {
    LOGIT("HASH::Load %s\n", BINARY::NULLCHECK(path, "HASH::Load path"));
    STRING content;
    const int rc = halvo::stores::LoadSettingsFile(path, content);
    const int error = platform::LastError();
    if (rc != 0) {
        Parsed parsed = Parse(View(content));
        lock_->Obtain(-1);
        Adopt(std::move(parsed), true);
        lock_->Release();
    }
    LOGIT("HASH::Load returns %d, %s\n", rc, platform::ErrorText(error).c_str());
    errno = error;
    return rc;
}
