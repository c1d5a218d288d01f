/*
 * Maps a module handle to a resfmt::Table. A table registered through BuiltInResources is its own
 * handle. Otherwise the table is the symbol kTableSymbol exported by the module, or by the program
 * when the module is null, and a table whose magic or version differs counts as absent. The
 * loaders copy table records into the platform's structs. Strings are found by binary search on
 * id, while dialogs and data resources are found by a linear scan that returns the first match.
 * Data bytes stay views into the table.
 */
#include "platform/resources.h"

#include <strings.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/module.h"

namespace platform {

namespace {

std::mutex builtInMutex;
// The vector is heap-allocated and never freed, so lookups still work during static destruction.
// Every access holds builtInMutex.
std::vector<const resfmt::Table*>& BuiltIn() {
    static auto* tables = new std::vector<const resfmt::Table*>;
    return *tables;
}

// A built-in handle is the table's own address, so it is recognised by pointer identity. A null
// module never matches.
bool IsBuiltIn(HINSTANCE module) {
    std::lock_guard lock(builtInMutex);
    const auto& tables = BuiltIn();
    return module && std::find(tables.begin(), tables.end(), module) != tables.end();
}

bool Readable(const resfmt::Table* table) {
    // Built by another version of the compiler: read nothing rather than misread it.
    return table && table->magic == resfmt::kMagic && table->version == resfmt::kVersion;
}

// Registered tables skip Readable here because BuiltInResources checked them before adding them.
const resfmt::Table* TableOf(HINSTANCE module) {
    if (IsBuiltIn(module)) return static_cast<const resfmt::Table*>(module);
    const auto* table = static_cast<const resfmt::Table*>(
        FindSymbol(module ? module : ProgramModule(), resfmt::kTableSymbol));
    return Readable(table) ? table : nullptr;
}

// A numeric request matches only an entry without a name and with the same id, and a named request
// matches only a named entry, compared without case. A ResourceName built from null or "" has an
// empty name, so it acts as number 0.
bool Matches(const resfmt::Name& entry, const ResourceName& wanted) {
    if (wanted.name.empty()) return !entry.name && entry.id == wanted.id;
    return entry.name && strcasecmp(entry.name, wanted.name.c_str()) == 0;
}

// Kind numbers this code does not know are read as raw bytes.
ResourceKind KindOf(std::uint32_t kind) {
    switch (kind) {
        case resfmt::kKindPng:
            return ResourceKind::Png;
        case resfmt::kKindBmp:
            return ResourceKind::Bmp;
        case resfmt::kKindIco:
            return ResourceKind::Ico;
        default:
            return ResourceKind::Raw;
    }
}

}  // namespace

bool HasResources(HINSTANCE module) {
    return TableOf(module) != nullptr;
}

// Registering the same table twice adds it once and returns the same handle. An unreadable table
// yields nullptr and is not recorded.
HINSTANCE BuiltInResources(const resfmt::Table* table) {
    if (!Readable(table)) return nullptr;
    std::lock_guard lock(builtInMutex);
    auto& tables = BuiltIn();
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
    return const_cast<resfmt::Table*>(table);
}

std::optional<std::string> LoadStringResource(HINSTANCE module, unsigned id) {
    const resfmt::Table* table = TableOf(module);
    if (!table) return std::nullopt;
    const resfmt::StringEntry* begin = table->strings;
    const resfmt::StringEntry* end = begin + table->stringCount;
    const auto* it = std::lower_bound(begin, end, id,
                                      [](const resfmt::StringEntry& e, unsigned key) { return e.id < key; });
    // lower_bound relies on the table's strings being sorted by id. It finds the first entry with
    // an id at or above the one asked for, so a gap or a larger id means the string is absent.
    if (it == end || it->id != id) return std::nullopt;
    // The explicit length copies the text in full, including any embedded zero bytes.
    return std::string(it->text, it->length);
}

std::optional<DialogTemplate> LoadDialogResource(HINSTANCE module, const ResourceName& name) {
    const resfmt::Table* table = TableOf(module);
    if (!table) return std::nullopt;
    for (std::uint32_t i = 0; i < table->dialogCount; ++i) {
        const resfmt::DialogEntry& d = table->dialogs[i];
        if (!Matches(d.name, name)) continue;
        DialogTemplate t;
        t.extended = d.extended != 0;
        t.style = d.style;
        t.exStyle = d.exStyle;
        t.helpId = d.helpId;
        t.x = d.x, t.y = d.y, t.cx = d.cx, t.cy = d.cy;
        t.hasCaption = d.caption != nullptr;
        t.caption = d.caption ? d.caption : "";
        // A menu is present when it has a name or a nonzero id. The has* flags keep a null pointer
        // in the table apart from an empty string.
        t.hasMenu = d.menu.name || d.menu.id;
        t.menuId = d.menu.id;
        t.menuName = d.menu.name ? d.menu.name : "";
        t.className = d.className ? d.className : "";
        t.hasFont = d.fontName != nullptr;
        t.fontName = d.fontName ? d.fontName : "";
        t.pointSize = d.pointSize;
        t.weight = d.weight;
        t.italic = d.italic != 0;
        t.charset = d.charset;
        for (std::uint32_t k = 0; k < d.controlCount; ++k) {
            const resfmt::ControlEntry& c = d.controls[k];
            DialogControl control;
            // className is copied without a null check, so every control entry must carry a class
            // name.
            control.className = c.className;
            control.textIsOrdinal = c.text == nullptr;
            control.text = c.text ? c.text : "";
            control.textId = c.textId;
            control.id = c.id;
            control.style = c.style;
            control.exStyle = c.exStyle;
            control.helpId = c.helpId;
            control.x = c.x, control.y = c.y, control.cx = c.cx, control.cy = c.cy;
            t.controls.push_back(std::move(control));
        }
        return t;
    }
    return std::nullopt;
}

std::optional<ResourceData> FindDataResource(HINSTANCE module, const ResourceName& type,
                                             const ResourceName& name) {
    const resfmt::Table* table = TableOf(module);
    if (!table) return std::nullopt;
    for (std::uint32_t i = 0; i < table->dataCount; ++i) {
        const resfmt::DataEntry& e = table->data[i];
        if (!Matches(e.type, type) || !Matches(e.name, name)) continue;
        ResourceData data;
        data.kind = KindOf(e.kind);
        data.width = e.width;
        data.height = e.height;
        data.count = e.count;
        // The bytes are not copied and stay valid only while the module that holds the table is
        // loaded.
        data.bytes = std::string_view(e.bytes, e.size);
        return data;
    }
    return std::nullopt;
}

std::optional<ResourceData> LoadIconResource(HINSTANCE module, const ResourceName& name) {
    return FindDataResource(module, resfmt::kTypeIcon, name);
}

std::optional<ResourceData> LoadBitmapResource(HINSTANCE module, const ResourceName& name) {
    return FindDataResource(module, resfmt::kTypeBitmap, name);
}

}  // namespace platform
