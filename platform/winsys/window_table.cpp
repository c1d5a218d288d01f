// The table behind window handles. A handle is a slot number and the slot's generation; a slot
// goes back to the end of a free list when its window dies and is taken again only after many
// others, and with a new generation, so a stale handle never finds the window that came after.

#include <cstdio>
#include <deque>
#include <set>

#include "platform/winsys/model.h"

namespace winsys {
namespace {

// The low 24 bits of a handle hold the slot plus one, and the bits above hold the generation. Slot
// 2 with generation 5 gives (5 << 24) | 3.
constexpr std::uint64_t kSlotBits = 24;
constexpr std::uint64_t kSlotMask = (std::uint64_t{1} << kSlotBits) - 1;
// A freed slot is used again only when the free list holds more than this many.
constexpr std::size_t kReuseAfter = 4096;  // free slots kept back before one is used again

struct Table {
    // A deque keeps references to existing records valid when new slots are appended, so
    // WindowRecord pointers and references stay usable while windows are created.
    std::deque<WindowRecord> slots;
    std::deque<std::size_t> freeSlots;
    std::set<std::size_t> live;  // slots of live windows, so walks never visit the dead ones
    // Rises by one with every allocation in any slot, so generation order is creation order.
    std::uint64_t nextGeneration = 1;
};

Table& TheTable() {
    static Table* table = new Table;  // lives until the process ends: threads may outlive statics
    return *table;
}

// Storing slot + 1 means slot 0 never encodes to a zero slot field, so a null handle always fails
// Lookup.
HWND MakeHandle(std::size_t slot, std::uint64_t generation) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>((generation << kSlotBits) | (slot + 1)));
}

}  // namespace

std::mutex& ModelMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// Callers hold ModelMutex. A handle whose slot field is zero, out of range, dead, or carrying an
// older generation gives null. So a handle to a destroyed window stays invalid even after its slot
// is used again.
WindowRecord* Lookup(HWND hwnd) {
    auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd));
    std::uint64_t slot = value & kSlotMask;
    if (slot == 0) return nullptr;
    Table& table = TheTable();
    if (slot - 1 >= table.slots.size()) return nullptr;
    WindowRecord& record = table.slots[slot - 1];
    if (!record.alive || record.generation != (value >> kSlotBits)) return nullptr;
    return &record;
}

WindowRecord& AllocateRecord() {
    Table& table = TheTable();
    std::size_t slot;
    // Once the free list is longer than kReuseAfter, the oldest freed slot is taken. Otherwise the
    // table grows by one slot.
    if (table.freeSlots.size() > kReuseAfter) {
        slot = table.freeSlots.front();
        table.freeSlots.pop_front();
    } else {
        slot = table.slots.size();
        table.slots.emplace_back();
    }
    WindowRecord& record = table.slots[slot];
    table.live.insert(slot);
    record.generation = table.nextGeneration++;
    record.alive = true;
    // A used-again slot still has the flag from its last window, so it is reset here.
    record.destroying = false;
    record.self = MakeHandle(slot, record.generation);
    return record;
}

void ReleaseRecord(WindowRecord& record) {
    Table& table = TheTable();
    // The slot index is read back from the record's own handle.
    std::size_t slot = (reinterpret_cast<std::uintptr_t>(record.self) & kSlotMask) - 1;
    record.alive = false;
    table.live.erase(slot);
    record.cls.reset();
    record.proc.store(nullptr);
    record.queue.reset();
    record.parent = record.owner = nullptr;
    record.children.clear();
    record.text.clear();
    record.extra.clear();
    record.control.reset();
    record.dialog.reset();
    record.style = record.exStyle = 0;
    record.id = record.userData = 0;
    record.font = nullptr;
    // Each field goes back to its starting value (alpha 255) so a used-again slot begins like a
    // new one. The generation stays until the slot is allocated again.
    record.alpha = 255;
    record.colourKey = 0;
    record.layeredFlags = 0;
    // Added at the back, so a freed slot is the last to be taken again.
    table.freeSlots.push_back(slot);
}

std::vector<WindowRecord*> LiveRecords() {
    Table& table = TheTable();
    std::vector<WindowRecord*> out;
    out.reserve(table.live.size());
    // The set walks in slot order, not creation order. Callers that need creation order sort by
    // generation.
    for (std::size_t slot : table.live) out.push_back(&table.slots[slot]);
    return out;
}

// The caller must hold ModelMutex, because this looks up the record to add its class, text and id.
std::string HandleTextLocked(HWND hwnd) {
    char number[32];
    std::snprintf(number, sizeof number, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
    std::string out = std::string("window ") + number;
    if (WindowRecord* record = Lookup(hwnd)) {
        out += " (" + record->cls->name + " \"" + record->text + "\" id " + std::to_string(record->id) + ")";
    } else if (hwnd) {
        out += " (no such window: destroyed or never made)";
    }
    return out;
}

std::string HandleText(HWND hwnd) {
    ModelLock lock(ModelMutex());
    return HandleTextLocked(hwnd);
}

RECT ClientRectLocked(const WindowRecord& record) {
    RECT insets = Driver().FrameInsets(record.style, record.exStyle);
    LONG width = record.rect.right - record.rect.left - insets.left - insets.right;
    LONG height = record.rect.bottom - record.rect.top - insets.top - insets.bottom;
    // The client rectangle always starts at (0,0), with each size clamped at zero. A 400 by 300
    // window with insets of 8 left, 8 right, 30 top and 8 bottom gives 384 by 262.
    return RECT{0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
}

// A child's rect is relative to its parent's client area. The recursion adds the client origin of
// every parent above it to give screen coordinates.
RECT ScreenRectLocked(const WindowRecord& record) {
    RECT rect = record.rect;
    if (record.style & WS_CHILD) {
        if (WindowRecord* parent = Lookup(record.parent)) {
            RECT parentRect = ScreenRectLocked(*parent);
            RECT insets = Driver().FrameInsets(parent->style, parent->exStyle);
            LONG dx = parentRect.left + insets.left, dy = parentRect.top + insets.top;
            rect.left += dx;
            rect.right += dx;
            rect.top += dy;
            rect.bottom += dy;
        }
    }
    return rect;
}

bool IsVisibleLocked(const WindowRecord& record) {
    const WindowRecord* current = &record;
    while (current) {
        if (!(current->style & WS_VISIBLE)) return false;
        if (!(current->style & WS_CHILD)) return true;
        // A child whose parent no longer resolves counts as not visible.
        current = Lookup(current->parent);
    }
    return false;
}

HWND TopLevelLocked(HWND hwnd) {
    WindowRecord* record = Lookup(hwnd);
    // Climbs until it reaches a window without WS_CHILD, or one whose parent no longer resolves.
    // In that second case, that child is returned.
    while (record && (record->style & WS_CHILD)) {
        WindowRecord* parent = Lookup(record->parent);
        if (!parent) break;
        record = parent;
    }
    return record ? record->self : nullptr;
}

}  // namespace winsys
