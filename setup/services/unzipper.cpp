// The listing runs the engine once with "-v"; each extraction runs it with the entry as its only
// pattern. The engine keeps the parsed archive between runs, so extracting entry by entry costs no
// second reading of the central directory.
#include "setup/services/unzipper.h"

#include <atomic>
#include <string_view>

#include "platform/file_attributes.h"
#include "platform/paths.h"
#include "platform/safe_path.h"
#include "setup/services/engine_state.h"
#include "setup/services/listing_tables.h"
#include "setup/services/unzip_main.h"
#include "setup/services/wildcard.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace {

// Used when no asker is set: it logs the question and answers 1, so every file on the ask list is
// replaced.
int DefaultAsker(const char* text) {
    LOGIT("UNZIPPER::Extract overwrite %s? Yes (no message box available)\n", text);
    return 1;
}

// Shared by all UNZIPPER objects. It is atomic so the asker can be swapped while another thread
// extracts.
std::atomic<UNZIPPER::OVERWRITEASKER> asker{&DefaultAsker};

// The list with "/" for every "\", as ZIP entry names use it; a null list is empty.
STRING Slashed(const STRING& list) {
    STRING out = list.IsNull() ? STRING("") : list;
    for (int i = 0; i < out.Length(); ++i)
        if (out.Buffer[i] == '\\') out.Buffer[i] = '/';
    return out;
}

// The fields of each "|"-separated entry, split at ";".
std::vector<std::vector<std::string>> Fields(const STRING& list) {
    std::vector<std::vector<std::string>> out;
    // A null buffer gives no entries. "a;b|c" yields {{"a","b"},{"c"}}, and an empty segment, such
    // as the middle of "a||b", yields one empty field. So every inner vector holds at least one
    // field.
    const std::string_view text(list.Buffer ? list.Buffer : "", static_cast<std::size_t>(list.Length()));
    if (text.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        const std::string_view entry = text.substr(start, bar == text.npos ? text.npos : bar - start);
        std::vector<std::string> fields;
        std::size_t f = 0;
        for (;;) {
            const std::size_t semi = entry.find(';', f);
            fields.emplace_back(entry.substr(f, semi == entry.npos ? entry.npos : semi - f));
            if (semi == entry.npos) break;
            f = semi + 1;
        }
        out.push_back(std::move(fields));
        if (bar == text.npos) break;
        start = bar + 1;
    }
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Reads listing slot index into name and returns its size. A negative index, or one past the last
// name, gives an empty name and 0.
unsigned long Slot(int index, STRING& name) {
    const unzip::ListingTables& t = unzip::Listing();
    if (index < 0 || static_cast<std::size_t>(index) >= t.names.size()) {
        name = "";
        return 0;
    }
    name = t.names[static_cast<std::size_t>(index)].c_str();
    return t.sizes[static_cast<std::size_t>(index)];
}

}  // namespace

UNZIPPER::UNZIPPER(const STRING& archive, const STRING& askOverwrite, const STRING& protectedFiles)
    : ArchivePath(archive.IsNull() ? STRING("") : archive),
      AskOverwrite(Slashed(askOverwrite)),
      ProtectedFiles(Slashed(protectedFiles)) {
    // Field 0 always exists because Fields never returns an empty inner vector. Any further fields
    // of a protected entry are ignored.
    for (auto& fields : Fields(ProtectedFiles)) protected_.push_back(fields[0]);
    for (auto& fields : Fields(AskOverwrite))
        asks_.emplace_back(fields[0], fields.size() > 1 ? fields[1] : "");

    // The engine's listing tables are shared, so they are cleared before the "-v" run refills
    // them. A second UNZIPPER replaces the first one's listing.
    unzip::ClearListing();
    const char* argv[] = {"unzip", "-v", ArchivePath.CStr()};
    const int error = UnzipMain(3, argv);
    if (error != 0) LOGIT("UNZIPPER::UNZIPPER listing %s failed, result %d\n", ArchivePath.CStr(), error);
    AssertMsg(error == 0, "error==FALSE", "unzipper", __LINE__, ArchivePath.CStr(), 0);
    // Listed names get "/" for "\" so they compare with the slashed protected and ask lists.
    for (std::string& name : unzip::Listing().names)
        for (char& c : name)
            if (c == '\\') c = '/';
}

UNZIPPER::~UNZIPPER() {
    unzip::ForgetArchive();
}

unsigned long UNZIPPER::GetFirst(STRING& name) {
    // Cursor is the index of the next slot to read. GetFirst resets it, so a walk can start over.
    Cursor = 0;
    return Slot(Cursor++, name);
}

unsigned long UNZIPPER::GetNext(STRING& name) {
    return Slot(Cursor++, name);
}

unsigned long UNZIPPER::Total() {
    return unzip::Listing().total;
}

UNZIPPER::OVERWRITEASKER UNZIPPER::SetOverwriteAsker(OVERWRITEASKER next) {
    // A null argument restores the default instead of leaving no asker.
    return asker.exchange(next ? next : &DefaultAsker);
}

bool UNZIPPER::TargetExists(const char* entry, const char* folder) const {
    // Through the checkpoint: a name that would lead outside the folder names nothing here.
    auto base = platform::SafeFolder::Open(folder);
    platform::EntryState state;
    // Any existing entry of any type counts. A folder that can't be opened means the target counts
    // as absent.
    return base && base->Examine(entry, state) == platform::Beneath::Ok &&
           state.type != platform::EntryType::Missing;
}

int UNZIPPER::Extract(const char* entry, const char* folder, int* extracted) {
    if (extracted) *extracted = 0;
    if (entry == nullptr || folder == nullptr || *folder == 0) {
        AssertMsg(0, "entry!=NULL && folder!=NULL", "unzipper", __LINE__, ArchivePath.CStr(), 0);
        return 0;
    }

    // The folders before the last one; the engine makes the last itself.
    const std::string dest(folder);
    // Only the parents are made here: for "a/b/c" that is "a/b". A top-level folder, or one
    // directly under the root, is left to the engine.
    if (!platform::IsFolder(dest)) {
        const std::size_t cut = dest.find_last_of(platform::kPathSeparator);
        if (cut != std::string::npos && cut > 0) (void)platform::CreateFolderPath(dest.substr(0, cut));
    }

    bool extract = true;
    // Every protected pattern is checked, and a match on any one with an existing target keeps the
    // file. Wildcard patterns and plain names both compare without regard to case.
    for (const std::string& pattern : protected_) {
        const bool wild = pattern.find_first_of("*?") != std::string::npos;
        const bool match = wild ? unzip::WildcardMatch(pattern, entry, true) : EqualNoCase(pattern, entry);
        if (match && TargetExists(entry, folder)) {
            LOGIT("UNZIPPER::Extract %s is protected and exists: left alone\n", entry);
            extract = false;
        }
    }
    if (extract) {
        // Only the first ask entry whose name equals entry and whose target exists is asked. The
        // question shows field 1, or the entry name when field 1 is empty.
        for (const auto& [name, text] : asks_) {
            if (!EqualNoCase(name, entry) || !TargetExists(entry, folder)) continue;
            extract = asker.load()(text.empty() ? entry : text.c_str()) != 0;
            if (!extract) LOGIT("UNZIPPER::Extract %s: the user keeps the existing file\n", entry);
            break;
        }
    }
    // A file left alone counts as success, and *extracted stays 0.
    if (!extract) return 1;

    // The entry is the engine's pattern: escaped, so names holding "*", "?" or "[" match themselves.
    const std::string pattern = unzip::EscapeWildcards(entry);
    // "-qq" silences the engine's listing lines. The engine's default overwrite mode, Always,
    // applies because the rules above have already decided.
    const char* argv[] = {"unzip", "-qq", ArchivePath.CStr(), pattern.c_str(), "-d", folder};
    const int rc = UnzipMain(6, argv);
    // Set once the engine has run, whether or not it succeeded.
    if (extracted) *extracted = 1;
    if (rc != 0) LOGIT("UNZIPPER::Extract %s from %s failed, result %d\n", entry, ArchivePath.CStr(), rc);
    return rc == 0 ? 1 : 0;
}
