// Drawing objects, device contexts and icons as state. Handles carry a kind in their low bits and
// are never reused, so a deleted object is recognised; measuring goes through the display driver.

#include "platform/winsys/gdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "platform/resources.h"
#include "platform/winsys/drawing.h"
#include "platform/winsys/model.h"
#include "platform/winsys/window.h"

namespace winsys {
namespace {

// Stock numbers end in the same low digit as their kind (0x13 font, 0x34 brush, 0x66 pen), so
// KindOf sorts stock and made handles alike.
enum class Kind : std::uintptr_t {
    Font = 0x3,
    Brush = 0x4,
    Pen = 0x6,
    Bitmap = 0x7,
    Context = 0x5,
    Icon = 0x9
};

// One record serves every kind, and only the fields of its kind are used: font for fonts, colour
// for brushes and pens, style and width for pens, width and height for bitmaps and icons, the
// resource fields for loaded images.
struct Object {
    Kind kind = Kind::Font;
    FontFace font;
    COLORREF colour = 0;
    int style = 0;
    int width = 0, height = 0;
    unsigned resourceId = 0;
    HINSTANCE module = nullptr;
    std::string resourceName;
    std::vector<DrawOp> picture;  // a bitmap: what was drawn into it
};

// State of one device context: window is null for memory contexts, a null object slot means
// nothing is selected, and drew is set once an operation reached the window so that ReleaseDC
// tells the driver.
struct Context {
    HWND window = nullptr;
    HGDIOBJ font = nullptr, brush = nullptr, pen = nullptr, bitmap = nullptr;
    COLORREF text = RGB(0, 0, 0), background = RGB(255, 255, 255);
    int backgroundMode = OPAQUE;
    UINT align = TA_LEFT | TA_TOP;
    POINT position;
    bool drew = false;
};

// A window that draws through GetDC without ever painting keeps only its latest operations.
constexpr std::size_t kMostOpsKept = 4096;

// Objects and contexts share next, so their handles never coincide; windows holds each window's
// operations since its last BeginPaint or ForgetDrawing.
struct Table {
    std::mutex mutex;
    std::map<std::uintptr_t, Object> objects;
    std::map<std::uintptr_t, Context> contexts;
    std::map<HWND, std::vector<DrawOp>> windows;  // each window's drawing
    std::uintptr_t next = 0x100;
};

Table& Objects() {
    // Allocated and never freed, so the table outlives the destruction of statics.
    static auto* table = new Table;
    return *table;
}

// Stock objects: fixed numbers below the first made object, never deleted.
constexpr std::uintptr_t kStockGuiFont = 0x13, kStockSystemFont = 0x23, kWhiteBrush = 0x34,
                         kBlackBrush = 0x44, kNullBrush = 0x54, kBlackPen = 0x66;

bool IsStock(std::uintptr_t value) {
    // Made handles start at 0x100 << 4 = 0x1000, so any nonzero value below 0x100 can only be
    // stock.
    return value > 0 && value < 0x100;
}

Kind KindOf(std::uintptr_t value) {
    return static_cast<Kind>(value & 0xF);
}

HGDIOBJ Make(const Object& object) {
    Table& table = Objects();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Example: the first brush gets (0x100 << 4) | 0x4 = 0x1004, and the next handle of any kind
    // is built from 0x101.
    std::uintptr_t value = (table.next++ << 4) | static_cast<std::uintptr_t>(object.kind);
    table.objects[value] = object;
    return reinterpret_cast<HGDIOBJ>(value);
}

// The caller holds Objects().mutex; the pointer into the map stays valid until that context is
// erased.
Context* ContextLocked(HDC dc) {
    auto found = Objects().contexts.find(reinterpret_cast<std::uintptr_t>(dc));
    return found == Objects().contexts.end() ? nullptr : &found->second;
}

// A new context starts with the given font, no pen, brush or bitmap, and the Context defaults for
// colours, mode and alignment.
HDC MakeContext(HWND window, HGDIOBJ font) {
    Table& table = Objects();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::uintptr_t value = (table.next++ << 4) | static_cast<std::uintptr_t>(Kind::Context);
    Context context;
    context.window = window;
    context.font = font;
    table.contexts[value] = context;
    return reinterpret_cast<HDC>(value);
}

template <class Fn>
auto WithContext(HDC dc, Fn&& fn) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    return fn(ContextLocked(dc));
}

}  // namespace

namespace {
FontFace FontOfLocked(HGDIOBJ font) {
    auto value = reinterpret_cast<std::uintptr_t>(font);
    // Null, stock, non-font and unknown handles give a default FontFace, so text in a stock font
    // draws with the defaults.
    if (!value || IsStock(value) || KindOf(value) != Kind::Font) return FontFace{};
    auto found = Objects().objects.find(value);
    return found == Objects().objects.end() ? FontFace{} : found->second.font;
}

Object* ObjectLocked(HGDIOBJ object) {
    auto found = Objects().objects.find(reinterpret_cast<std::uintptr_t>(object));
    return found == Objects().objects.end() ? nullptr : &found->second;
}

// The pen and brush of a context as an operation draws with them (stock ones by their number).
void PenAndBrushLocked(const Context& context, DrawOp& op) {
    auto pen = reinterpret_cast<std::uintptr_t>(context.pen);
    // Only a made pen found in the table sets the pen fields, with a width below 1 raised to 1;
    // stock and missing pens leave DrawOp's defaults.
    if (Object* object = pen && !IsStock(pen) ? ObjectLocked(context.pen) : nullptr) {
        op.penColour = object->colour;
        op.penWidth = std::max(1, object->width);
        op.penStyle = object->style;
    }
    auto brush = reinterpret_cast<std::uintptr_t>(context.brush);
    // Only the stock null brush leaves shapes unfilled; no brush at all, the white brush or an
    // unknown handle fills white.
    op.filled = brush != kNullBrush;
    op.fillColour = brush == kBlackBrush ? RGB(0, 0, 0) : RGB(255, 255, 255);
    if (Object* object = brush && !IsStock(brush) ? ObjectLocked(context.brush) : nullptr)
        op.fillColour = object->colour;
}

// Keeps an operation with what the context draws into: its memory bitmap, else its window.
// Returns false for an unknown context.
bool RecordLocked(HDC dc, DrawOp op) {
    Context* context = ContextLocked(dc);
    if (!context) return false;
    // A selected bitmap takes precedence over the window; if it was deleted the operation is
    // dropped yet true is returned, as for a context with neither bitmap nor window.
    if (context->bitmap) {
        if (Object* bitmap = ObjectLocked(context->bitmap)) {
            // At 4096 kept operations the oldest 2048 go before appending, which leaves 2049.
            if (bitmap->picture.size() >= kMostOpsKept)
                bitmap->picture.erase(bitmap->picture.begin(), bitmap->picture.begin() + kMostOpsKept / 2);
            bitmap->picture.push_back(std::move(op));
        }
        return true;
    }
    if (context->window) {
        std::vector<DrawOp>& ops = Objects().windows[context->window];
        if (ops.size() >= kMostOpsKept) ops.erase(ops.begin(), ops.begin() + kMostOpsKept / 2);
        ops.push_back(std::move(op));
        context->drew = true;
    }
    return true;
}

template <class Fill>
BOOL Record(HDC dc, DrawOp::Kind kind, Fill&& fill) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    Context* context = ContextLocked(dc);
    if (!context) return FALSE;
    DrawOp op;
    op.kind = kind;
    // fill runs under the lock, so it may use the Locked helpers, and returning false records
    // nothing.
    if (!fill(*context, op)) return FALSE;
    return RecordLocked(dc, std::move(op)) ? TRUE : FALSE;
}
}  // namespace

FontFace FontOf(HFONT font) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    return FontOfLocked(font);
}

void ForgetDrawing(HWND hwnd) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    Objects().windows.erase(hwnd);
}

std::vector<DrawOp> Drawing(HWND hwnd) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto found = Objects().windows.find(hwnd);
    // A copy is returned, so the caller reads it without holding the lock.
    return found == Objects().windows.end() ? std::vector<DrawOp>{} : found->second;
}

FontFace WindowFont(HWND hwnd) {
    HFONT font = nullptr;
    {
        // The model lock is released before FontOf takes the objects mutex, so the two are never
        // held together.
        ModelLock lock(ModelMutex());
        if (WindowRecord* record = Lookup(hwnd)) font = record->font;
    }
    return FontOf(font);
}

}  // namespace winsys

using namespace winsys;

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return nullptr;
    Object object;
    object.kind = Kind::Font;
    object.font.faceName = std::string(font->lfFaceName, strnlen(font->lfFaceName, sizeof font->lfFaceName));
    LONG height = font->lfHeight < 0 ? -font->lfHeight : font->lfHeight;
    // Either sign of lfHeight is read as pixels at 96 per inch, rounded to points: 13 px gives
    // (936 + 48) / 96 = 10, and 0 gives 8 points.
    object.font.pointSize = height ? static_cast<int>((height * 72 + 48) / 96) : 8;
    object.font.weight = font->lfWeight ? font->lfWeight : FW_NORMAL;
    object.font.italic = font->lfItalic != 0;
    return Make(object);
}

HFONT CreatePointFont(LPCSTR faceName, int pointSize, LONG weight, BOOL italic) {
    Object object;
    object.kind = Kind::Font;
    if (faceName) object.font.faceName = faceName;
    object.font.pointSize = pointSize > 0 ? pointSize : 8;
    object.font.weight = weight ? weight : FW_NORMAL;
    object.font.italic = italic != 0;
    return Make(object);
}

int GetObject(HGDIOBJ object, int size, LPVOID out) {
    auto value = reinterpret_cast<std::uintptr_t>(object);
    // Only font handles, stock ones included, are described; any other kind gets 0.
    if (!value || KindOf(value) != Kind::Font) return 0;
    if (!out) return static_cast<int>(sizeof(LOGFONT));
    if (size < static_cast<int>(sizeof(LOGFONT))) return 0;
    FontFace face = FontOf(object);
    LOGFONT font;
    // Points back to pixels, rounded: 10 points give (960 + 36) / 72 = 13, stored negative as a
    // character height.
    font.lfHeight = -static_cast<LONG>((face.pointSize * 96 + 36) / 72);
    font.lfWeight = face.weight;
    font.lfItalic = face.italic ? 1 : 0;
    std::strncpy(font.lfFaceName, face.faceName.c_str(), sizeof font.lfFaceName - 1);
    std::memcpy(out, &font, sizeof font);
    return static_cast<int>(sizeof font);
}

HGDIOBJ GetStockObject(int which) {
    switch (which) {
        case DEFAULT_GUI_FONT:
            return reinterpret_cast<HGDIOBJ>(kStockGuiFont);
        case SYSTEM_FONT:
            return reinterpret_cast<HGDIOBJ>(kStockSystemFont);
        case WHITE_BRUSH:
            return reinterpret_cast<HGDIOBJ>(kWhiteBrush);
        case BLACK_BRUSH:
            return reinterpret_cast<HGDIOBJ>(kBlackBrush);
        case NULL_BRUSH:
            return reinterpret_cast<HGDIOBJ>(kNullBrush);
        case BLACK_PEN:
            return reinterpret_cast<HGDIOBJ>(kBlackPen);
        default:
            return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object) {
    auto value = reinterpret_cast<std::uintptr_t>(object);
    // Stock handles always report success without being touched; other handles are erased whatever
    // their kind, and a context or a second delete gets FALSE.
    if (IsStock(value)) return TRUE;
    std::lock_guard<std::mutex> lock(Objects().mutex);
    return Objects().objects.erase(value) ? TRUE : FALSE;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    Object object;
    object.kind = Kind::Brush;
    object.colour = colour;
    return Make(object);
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    Object object;
    object.kind = Kind::Pen;
    object.style = style;
    object.width = width;
    object.colour = colour;
    return Make(object);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    // The context is not consulted; zero sizes are allowed, negative ones are refused.
    if (width < 0 || height < 0) return nullptr;
    Object object;
    object.kind = Kind::Bitmap;
    object.width = width;
    object.height = height;
    return Make(object);
}

BOOL GetBrushColor(HBRUSH brush, COLORREF* colour) {
    auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (!colour) return FALSE;
    // Only the white and black stock brushes have a colour here; the null brush and non-brush
    // handles give FALSE.
    if (value == kWhiteBrush || value == kBlackBrush) {
        *colour = value == kWhiteBrush ? RGB(255, 255, 255) : RGB(0, 0, 0);
        return TRUE;
    }
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto found = Objects().objects.find(value);
    if (found == Objects().objects.end() || found->second.kind != Kind::Brush) return FALSE;
    *colour = found->second.colour;
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    HFONT font = nullptr;
    {
        // The window's font is copied before the context is made, so later font changes do not
        // reach this context.
        ModelLock lock(ModelMutex());
        if (WindowRecord* record = Lookup(hwnd)) font = record->font;
    }
    return MakeContext(hwnd, font);
}

int ReleaseDC(HWND, HDC dc) {
    HWND drawnOn = nullptr;
    {
        std::lock_guard<std::mutex> lock(Objects().mutex);
        Context* context = ContextLocked(dc);
        if (!context) return 0;
        if (context->drew) drawnOn = context->window;
        // The driver is told only after the context is erased and the lock released, so it can
        // call back into these functions without waiting on this mutex.
        Objects().contexts.erase(reinterpret_cast<std::uintptr_t>(dc));
    }
    // Drawing outside a paint shows at once, as it would on a screen.
    if (drawnOn) Driver().WindowDrawn(drawnOn);
    return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (!paint || !IsWindow(hwnd)) return nullptr;
    {
        std::lock_guard<std::mutex> lock(Objects().mutex);
        // Operations from before this paint are thrown away, so the window's drawing is exactly
        // what this paint records.
        Objects().windows.erase(hwnd);
    }
    *paint = PAINTSTRUCT{};
    paint->hdc = GetDC(hwnd);
    // The whole client area is always to be erased and painted.
    paint->fErase = TRUE;
    GetClientRect(hwnd, &paint->rcPaint);
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    {
        std::lock_guard<std::mutex> lock(Objects().mutex);
        if (Context* context = ContextLocked(paint->hdc)) context->drew = false;  // told below
    }
    ReleaseDC(hwnd, paint->hdc);
    // One WindowDrawn per paint, even when nothing was drawn, since BeginPaint cleared the earlier
    // operations.
    if (IsWindow(hwnd)) Driver().WindowDrawn(hwnd);
    return TRUE;
}

HDC CreateCompatibleDC(HDC) {
    // With no window and no font, the context keeps operations only once a bitmap is selected into
    // it.
    return MakeContext(nullptr, nullptr);
}

BOOL DeleteDC(HDC dc) {
    // A memory context has no window, so releasing it never tells the driver.
    return ReleaseDC(nullptr, dc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    auto value = reinterpret_cast<std::uintptr_t>(object);
    return WithContext(dc, [&](Context* context) -> HGDIOBJ {
        if (!context || !value) return nullptr;
        HGDIOBJ* slot = nullptr;
        HGDIOBJ fallback = nullptr;
        // The slot is chosen by the handle's low bits, so stock handles go in too, and whether the
        // object exists is not checked.
        switch (KindOf(value)) {
            case Kind::Font:
                slot = &context->font, fallback = reinterpret_cast<HGDIOBJ>(kStockSystemFont);
                break;
            case Kind::Brush:
                slot = &context->brush, fallback = reinterpret_cast<HGDIOBJ>(kWhiteBrush);
                break;
            case Kind::Pen:
                slot = &context->pen, fallback = reinterpret_cast<HGDIOBJ>(kBlackPen);
                break;
            case Kind::Bitmap:
                slot = &context->bitmap;
                break;
            default:
                return nullptr;
        }
        // With nothing selected, the kind's stock default is reported as previous: the first pen
        // selected returns the black pen 0x66, while a bitmap has no default and gives null.
        HGDIOBJ previous = *slot ? *slot : fallback;
        *slot = object;
        return previous;
    });
}

namespace {
bool ContextFont(HDC dc, FontFace* face) {
    HGDIOBJ font = nullptr;
    // The font is read under the lock, and FontOf runs after WithContext has released it, as
    // FontOf locks the same mutex.
    bool found = WithContext(dc, [&](Context* context) {
        if (context) font = context->font;
        return context != nullptr;
    });
    if (found) *face = FontOf(font);
    return found;
}
}  // namespace

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size) {
    FontFace face;
    if (!size || !ContextFont(dc, &face)) return FALSE;
    // A negative length counts as zero and a null text as empty.
    std::string_view view =
        text ? std::string_view(text, static_cast<std::size_t>(std::max(length, 0))) : std::string_view();
    *size = Driver().MeasureText(face, view);
    return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    FontFace face;
    if (!metrics || !ContextFont(dc, &face)) return FALSE;
    FontMetrics measured = Driver().MeasureFont(face);
    *metrics = TEXTMETRIC{};
    metrics->tmHeight = measured.height;
    metrics->tmAscent = measured.ascent;
    metrics->tmDescent = measured.descent;
    metrics->tmAveCharWidth = measured.averageWidth;
    // tmMaxCharWidth is set to twice the average width; fields not set here stay zero from the
    // reset above.
    metrics->tmMaxCharWidth = measured.averageWidth * 2;
    metrics->tmWeight = face.weight;
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    return WithContext(dc, [&](Context* c) -> COLORREF {
        // Each setter returns the value it replaced; an unknown context gets 0xFFFFFFFF and
        // changes nothing.
        if (!c) return 0xFFFFFFFF;
        return std::exchange(c->text, colour);
    });
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    return WithContext(dc, [&](Context* c) -> COLORREF {
        if (!c) return 0xFFFFFFFF;
        return std::exchange(c->background, colour);
    });
}

int SetBkMode(HDC dc, int mode) {
    return WithContext(dc, [&](Context* c) {
        // A mode other than TRANSPARENT or OPAQUE, or an unknown context, gives 0 and keeps the
        // old mode.
        return c && (mode == TRANSPARENT || mode == OPAQUE) ? std::exchange(c->backgroundMode, mode) : 0;
    });
}

UINT SetTextAlign(HDC dc, UINT align) {
    return WithContext(dc,
                       [&](Context* c) -> UINT { return c ? std::exchange(c->align, align) : 0xFFFFFFFF; });
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    return WithContext(dc, [&](Context* c) -> BOOL {
        if (!c) return FALSE;
        if (previous) *previous = c->position;
        // Only moves the current position; nothing is recorded.
        c->position = POINT{x, y};
        return TRUE;
    });
}

BOOL LineTo(HDC dc, int x, int y) {
    return Record(dc, DrawOp::Kind::Line, [&](Context& c, DrawOp& op) {
        PenAndBrushLocked(c, op);
        // rect holds the start and end points, not a box; advancing position lets successive
        // LineTo calls draw a connected path.
        op.rect = RECT{c.position.x, c.position.y, x, y};
        c.position = POINT{x, y};
        return true;
    });
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    return Record(dc, DrawOp::Kind::Rectangle, [&](Context& c, DrawOp& op) {
        PenAndBrushLocked(c, op);
        op.rect = RECT{left, top, right, bottom};
        return true;
    });
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!rect) return 0;
    COLORREF colour = 0;
    // The colour is looked up before Record takes the lock, as GetBrushColor locks too; the stock
    // null brush succeeds with nothing drawn, while other brushes without a colour fail.
    if (!GetBrushColor(brush, &colour)) return reinterpret_cast<std::uintptr_t>(brush) == kNullBrush ? 1 : 0;
    // Uses only the given brush, not the context's pen or selected brush.
    return Record(dc, DrawOp::Kind::Fill, [&](Context&, DrawOp& op) {
        op.rect = *rect;
        op.filled = true;
        op.fillColour = colour;
        return true;
    });
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
    // Null text is allowed only with length 0; a negative length records an operation with empty
    // text.
    if (!text && length != 0) return FALSE;
    return Record(dc, DrawOp::Kind::Text, [&](Context& c, DrawOp& op) {
        op.rect = RECT{x, y, x, y};
        if (text && length > 0) op.text.assign(text, static_cast<std::size_t>(length));
        // The font is resolved now, so deleting it later does not change this operation.
        op.font = FontOfLocked(c.font);
        op.textColour = c.text;
        op.backColour = c.background;
        op.opaque = c.backgroundMode == OPAQUE;
        op.align = c.align;
        return true;
    });
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    if (!ContextLocked(target) || (source && !ContextLocked(source))) return FALSE;
    Context* from = source ? ContextLocked(source) : nullptr;
    Object* bitmap = from && from->bitmap ? ObjectLocked(from->bitmap) : nullptr;
    // A missing source, one with no bitmap, or a deleted bitmap copies nothing yet succeeds; an
    // unknown target or source context has already failed above.
    if (!bitmap) return TRUE;  // nothing to copy
    DrawOp op;
    op.kind = DrawOp::Kind::Image;
    // Negative sizes clamp to zero: x 10 with width -5 gives left and right both 10.
    op.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    op.sourceX = sx;
    op.sourceY = sy;
    // Source details exist only for bitmaps made by LoadImage; CreateCompatibleBitmap leaves
    // module, name and id empty.
    if (bitmap->module || !bitmap->resourceName.empty() || bitmap->resourceId) {
        op.hasSource = true;
        op.source.type = IMAGE_BITMAP;
        op.source.module = bitmap->module;
        op.source.id = bitmap->resourceId;
        std::strncpy(op.source.name, bitmap->resourceName.c_str(), sizeof op.source.name - 1);
    }
    // The bitmap's operations are copied, so drawing into it later leaves this operation
    // unchanged; the raster operation argument is ignored.
    op.picture = std::make_shared<const std::vector<DrawOp>>(bitmap->picture);
    return RecordLocked(target, std::move(op)) ? TRUE : FALSE;
}

COLORREF GetTextColor(HDC dc) {
    // The getters give 0xFFFFFFFF, or 0 for the mode, on an unknown context.
    return WithContext(dc, [](Context* c) -> COLORREF { return c ? c->text : 0xFFFFFFFF; });
}

COLORREF GetBkColor(HDC dc) {
    return WithContext(dc, [](Context* c) -> COLORREF { return c ? c->background : 0xFFFFFFFF; });
}

int GetBkMode(HDC dc) {
    return WithContext(dc, [](Context* c) { return c ? c->backgroundMode : 0; });
}

// A fixed light palette that no setting changes; every unlisted index gets black.
COLORREF GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW:
        case COLOR_BTNHIGHLIGHT:
        case COLOR_HIGHLIGHTTEXT:
            return RGB(255, 255, 255);
        case COLOR_HIGHLIGHT:
            return RGB(0, 120, 215);
        case COLOR_BTNFACE:
            return RGB(240, 240, 240);
        case COLOR_BTNSHADOW:
            return RGB(160, 160, 160);
        case COLOR_GRAYTEXT:
            return RGB(109, 109, 109);
        case COLOR_3DDKSHADOW:
            return RGB(105, 105, 105);
        case COLOR_3DLIGHT:
            return RGB(227, 227, 227);
        default:  // window and button texts
            return RGB(0, 0, 0);
    }
}

HICON LoadIcon(HINSTANCE module, LPCSTR name) {
    // Width and height 0 let LoadImage pick the default size.
    return static_cast<HICON>(LoadImage(module, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT) {
    if (!name || (type != IMAGE_ICON && type != IMAGE_BITMAP)) return nullptr;
    Object object;
    object.kind = type == IMAGE_ICON ? Kind::Icon : Kind::Bitmap;
    unsigned id = IS_INTRESOURCE(name) ? static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)) : 0;
    // Built-in icons, asked for without a module by an id in the IDI range, need no resource and
    // default to 32 by 32.
    if (!module && type == IMAGE_ICON && id >= IDI_APPLICATION && id <= IDI_ASTERISK) {
        object.resourceId = id;
        object.width = width ? width : 32;
        object.height = height ? height : 32;
        return Make(object);
    }
    // An id-style name is looked up by number and any other by its string, which is also kept for
    // GetImageSource.
    platform::ResourceName resource = id ? platform::ResourceName(id) : platform::ResourceName(name);
    object.module = module;
    if (!id) object.resourceName = name;
    std::optional<platform::ResourceData> data = type == IMAGE_ICON
                                                     ? platform::LoadIconResource(module, resource)
                                                     : platform::LoadBitmapResource(module, resource);
    // A resource that cannot be loaded gives null; otherwise a requested size of 0 takes the
    // resource's own.
    if (!data) return nullptr;
    object.resourceId = id;
    object.width = width ? width : static_cast<int>(data->width);
    object.height = height ? height : static_cast<int>(data->height);
    return Make(object);
}

BOOL DestroyIcon(HICON icon) {
    auto value = reinterpret_cast<std::uintptr_t>(icon);
    // The kind is checked from the handle bits before locking; no stock number ends in the icon
    // digit, so stock handles are refused.
    if (KindOf(value) != Kind::Icon) return FALSE;
    std::lock_guard<std::mutex> lock(Objects().mutex);
    return Objects().objects.erase(value) ? TRUE : FALSE;
}

BOOL GetIconSize(HICON icon, SIZE* size, unsigned* resourceId) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto found = Objects().objects.find(reinterpret_cast<std::uintptr_t>(icon));
    if (found == Objects().objects.end() || found->second.kind != Kind::Icon) return FALSE;
    // Either output may be null.
    if (size) *size = SIZE{found->second.width, found->second.height};
    if (resourceId) *resourceId = found->second.resourceId;
    return TRUE;
}

BOOL GetImageSource(HANDLE image, IMAGESOURCE* source) {
    if (!source) return FALSE;
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto found = Objects().objects.find(reinterpret_cast<std::uintptr_t>(image));
    if (found == Objects().objects.end() ||
        (found->second.kind != Kind::Icon && found->second.kind != Kind::Bitmap))
        return FALSE;
    *source = IMAGESOURCE{};
    source->type = found->second.kind == Kind::Icon ? IMAGE_ICON : IMAGE_BITMAP;
    source->module = found->second.module;
    source->id = found->second.resourceId;
    // The zeroed struct and a copy of at most size - 1 bytes keep the name terminated even when it
    // is cut.
    std::strncpy(source->name, found->second.resourceName.c_str(), sizeof source->name - 1);
    return TRUE;
}
