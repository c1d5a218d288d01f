// Font handles and measuring contexts. A font handle only remembers what was asked for; the
// display driver measures with it.

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/winsys/model.h"
#include "platform/winsys/window.h"

namespace winsys {
namespace {

// Fonts and measuring contexts draw from one counter and carry 0x3 or 0x5 in their low four bits,
// so no two handles are equal; next starts at 0x100, keeping every made handle far above the stock
// numbers 0x11 and 0x21.
struct FontTable {
    std::mutex mutex;
    std::map<std::uintptr_t, FontSpec> fonts;
    std::map<std::uintptr_t, HFONT> contexts;  // measuring context -> selected font
    std::uintptr_t next = 0x100;
};

FontTable& Fonts() {
    // Allocated and never freed, so the table outlives the destruction of statics.
    static auto* table = new FontTable;
    return *table;
}

constexpr std::uintptr_t kStockGuiFont = 0x11;
constexpr std::uintptr_t kStockSystemFont = 0x21;

bool IsStock(std::uintptr_t value) {
    return value == kStockGuiFont || value == kStockSystemFont;
}

HFONT MakeFont(const FontSpec& spec) {
    FontTable& table = Fonts();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Example: next 0x100 gives (0x100 << 4) | 0x3 = 0x1003, and next moves on to 0x101.
    std::uintptr_t value = (table.next++ << 4) | 0x3;
    table.fonts[value] = spec;
    return reinterpret_cast<HFONT>(value);
}

}  // namespace

FontSpec FontOf(HFONT font) {
    auto value = reinterpret_cast<std::uintptr_t>(font);
    // Null, stock, deleted and unknown handles all yield a default FontSpec.
    if (!value || IsStock(value)) return FontSpec{};
    FontTable& table = Fonts();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.fonts.find(value);
    return found == table.fonts.end() ? FontSpec{} : found->second;
}

FontSpec WindowFont(HWND hwnd) {
    HFONT font = nullptr;
    {
        // The model lock is released before FontOf takes the font table's mutex, so the two locks
        // are never held together.
        ModelLock lock(ModelMutex());
        if (WindowRecord* record = Lookup(hwnd)) font = record->font;
    }
    return FontOf(font);
}

}  // namespace winsys

using namespace winsys;

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return nullptr;
    FontSpec spec;
    spec.faceName = std::string(font->lfFaceName, strnlen(font->lfFaceName, sizeof font->lfFaceName));
    LONG height = font->lfHeight < 0 ? -font->lfHeight : font->lfHeight;
    // Either sign of lfHeight is read as pixels at 96 per inch and rounded to points: 16 px gives
    // (1152 + 48) / 96 = 12, and 0 gives 8.
    spec.pointSize = height ? static_cast<int>((height * 72 + 48) / 96) : 8;
    spec.weight = font->lfWeight ? font->lfWeight : FW_NORMAL;
    spec.italic = font->lfItalic != 0;
    return MakeFont(spec);
}

HFONT CreatePointFont(LPCSTR faceName, int pointSize, LONG weight, BOOL italic) {
    FontSpec spec;
    if (faceName) spec.faceName = faceName;
    spec.pointSize = pointSize > 0 ? pointSize : 8;
    spec.weight = weight ? weight : FW_NORMAL;
    spec.italic = italic != 0;
    return MakeFont(spec);
}

BOOL DeleteObject(HGDIOBJ object) {
    auto value = reinterpret_cast<std::uintptr_t>(object);
    // Stock fonts always report success; other handles succeed only while still in the font table,
    // so a second delete, or a context handle, gets FALSE.
    if (IsStock(value)) return TRUE;
    FontTable& table = Fonts();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.fonts.erase(value) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int which) {
    if (which == DEFAULT_GUI_FONT) return reinterpret_cast<HGDIOBJ>(kStockGuiFont);
    if (which == SYSTEM_FONT) return reinterpret_cast<HGDIOBJ>(kStockSystemFont);
    return nullptr;
}

int GetObject(HGDIOBJ object, int size, LPVOID out) {
    if (!object) return 0;
    // With no buffer the needed size is returned; a buffer that is too small gets 0.
    if (!out) return static_cast<int>(sizeof(LOGFONT));
    if (size < static_cast<int>(sizeof(LOGFONT))) return 0;
    FontSpec spec = FontOf(object);
    LOGFONT font;
    // Points back to pixels, rounded: 8 points give (768 + 36) / 72 = 11, stored negative.
    font.lfHeight = -static_cast<LONG>((spec.pointSize * 96 + 36) / 72);
    font.lfWeight = spec.weight;
    font.lfItalic = spec.italic ? 1 : 0;
    std::strncpy(font.lfFaceName, spec.faceName.c_str(), sizeof font.lfFaceName - 1);
    std::memcpy(out, &font, sizeof font);
    return static_cast<int>(sizeof font);
}

HDC GetDC(HWND hwnd) {
    HFONT font = nullptr;
    {
        ModelLock lock(ModelMutex());
        if (WindowRecord* record = Lookup(hwnd)) font = record->font;
    }
    FontTable& table = Fonts();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::uintptr_t value = (table.next++ << 4) | 0x5;
    // The context keeps the window's font as it is at this moment; an unknown window still gets a
    // context, with no font.
    table.contexts[value] = font;
    return reinterpret_cast<HDC>(value);
}

int ReleaseDC(HWND, HDC dc) {
    FontTable& table = Fonts();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.contexts.erase(reinterpret_cast<std::uintptr_t>(dc)) ? 1 : 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    FontTable& table = Fonts();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.contexts.find(reinterpret_cast<std::uintptr_t>(dc));
    if (found == table.contexts.end()) return nullptr;
    HFONT previous = found->second;
    // The object is stored unchecked; with nothing selected before, the stock system font is
    // reported as the previous one.
    found->second = object;
    return previous ? previous : reinterpret_cast<HGDIOBJ>(kStockSystemFont);
}

namespace {
// The table lock is dropped before FontOf runs, since FontOf takes the same non-recursive mutex.
bool ContextFont(HDC dc, FontSpec* spec) {
    HFONT font = nullptr;
    {
        FontTable& table = Fonts();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.contexts.find(reinterpret_cast<std::uintptr_t>(dc));
        if (found == table.contexts.end()) return false;
        font = found->second;
    }
    *spec = FontOf(font);
    return true;
}
}  // namespace

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size) {
    FontSpec spec;
    if (!size || !ContextFont(dc, &spec)) return FALSE;
    // A negative length counts as zero and a null text as empty.
    std::string_view view =
        text ? std::string_view(text, static_cast<std::size_t>(std::max(length, 0))) : std::string_view();
    *size = Driver().MeasureText(spec, view);
    return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    FontSpec spec;
    if (!metrics || !ContextFont(dc, &spec)) return FALSE;
    FontMetrics measured = Driver().MeasureFont(spec);
    *metrics = TEXTMETRIC{};
    metrics->tmHeight = measured.height;
    metrics->tmAscent = measured.ascent;
    metrics->tmDescent = measured.descent;
    metrics->tmAveCharWidth = measured.averageWidth;
    // tmMaxCharWidth is set to twice the average width; fields not set here stay zero from the
    // reset above.
    metrics->tmMaxCharWidth = measured.averageWidth * 2;
    metrics->tmWeight = spec.weight;
    return TRUE;
}
