// Resources of a module: the string table, dialog templates and data (icons, bitmaps, raw files)
// that tools/rc built into it. Stands for LoadString, FindResource and LoadResource of the
// original platform. A null module stands for the running program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resource_format.h"
#include "platform/win_types.h"

namespace platform {

// A resource named by number or by name (names compare without case).
struct ResourceName {
    ResourceName(unsigned number) : id(number) {}  // NOLINT: numbers are the common case
    ResourceName(const char* text) : name(text ? text : "") {}
    ResourceName(std::string text) : name(std::move(text)) {}
    unsigned id = 0;
    std::string name;
};

struct DialogControl {
    std::string
        className;  // "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox", or another class
    std::string text;
    bool textIsOrdinal = false;  // text stands for the resource number textId (an icon)
    unsigned textId = 0;
    int id = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t helpId = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

// A dialog template as plain records: the window system creates the dialog and then each control.
struct DialogTemplate {
    bool extended = false;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t helpId = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    bool hasCaption = false;
    std::string caption;
    bool hasMenu = false;
    unsigned menuId = 0;
    std::string menuName;
    std::string className;  // empty: the standard dialog class
    bool hasFont = false;
    std::string fontName;
    unsigned pointSize = 0;
    unsigned weight = 0;
    bool italic = false;
    unsigned charset = 0;
    std::vector<DialogControl> controls;
};

enum class ResourceKind { Raw, Png, Bmp, Ico };

// The bytes of a data resource as built into the module: valid while the module stays loaded.
// Images are their files (PNG, BMP or ICO) with the size read from the file's header.
struct ResourceData {
    ResourceKind kind = ResourceKind::Raw;
    unsigned width = 0, height = 0;
    unsigned count = 1;  // images in an icon file
    std::string_view bytes;
};

bool HasResources(HINSTANCE module);

// Resources built into the running code under a C name of their own (the class library's own
// dialogs and texts, which must not stand in for the program's): the handle returned reads them
// like a loaded module's. The table must live as long as the process.
HINSTANCE BuiltInResources(const resfmt::Table* table);

// The UTF-8 text of string resource id, in full.
std::optional<std::string> LoadStringResource(HINSTANCE module, unsigned id);

std::optional<DialogTemplate> LoadDialogResource(HINSTANCE module, const ResourceName& name);

// type: resfmt::kTypeIcon, kTypeBitmap, kTypeRawData, kTypeManifest, another number, or a name.
std::optional<ResourceData> FindDataResource(HINSTANCE module, const ResourceName& type,
                                             const ResourceName& name);
std::optional<ResourceData> LoadIconResource(HINSTANCE module, const ResourceName& name);
std::optional<ResourceData> LoadBitmapResource(HINSTANCE module, const ResourceName& name);

}  // namespace platform
