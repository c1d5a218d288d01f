// What a resource script defines, as the compiler holds it between parsing and writing C++: string
// table, dialog templates with their controls, and data resources (images and raw files).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/rc/token.h"

namespace rc {

// A resource or type named by a number, or by an upper-case name.
struct ResourceName {
    std::uint32_t id = 0;
    std::string name;
    bool IsName() const { return !name.empty(); }
    bool operator==(const ResourceName&) const = default;
};

struct StringResource {
    std::string text;  // UTF-8
    Location where;
};

struct Control {
    std::string className;  // "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox" or as written
    std::string text;
    bool textIsOrdinal = false;  // the text is the resource number textId (icons)
    std::uint32_t textId = 0;
    std::int32_t id = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t helpId = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    ResourceName name;
    bool extended = false;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t helpId = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    bool hasCaption = false;
    std::string caption;
    ResourceName menu;
    std::string className;
    bool hasFont = false;
    std::string fontName;
    std::uint16_t pointSize = 0;
    std::uint16_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t charset = 1;
    std::vector<Control> controls;
    Location where;
};

struct DataResource {
    ResourceName type;
    ResourceName name;
    std::uint32_t kind = 0;  // resfmt::kKind*
    std::uint32_t width = 0, height = 0, count = 1;
    std::string bytes;
    Location where;
};

struct Script {
    std::map<std::uint32_t, StringResource> strings;
    std::vector<Dialog> dialogs;
    std::vector<DataResource> data;
    std::vector<std::string> files;  // the script and every file it read, for build dependencies
};

}  // namespace rc
