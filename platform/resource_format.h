// The layout of compiled resources: the plain data that tools/rc writes into a module or a program
// and that the platform layer reads back. A module that carries resources needs nothing but this
// header, so language libraries stay pure data.
#pragma once

#include <cstdint>

namespace resfmt {

inline constexpr std::uint32_t kMagic = 0x31525348u;  // "HSR1"
inline constexpr std::uint32_t kVersion = 1;

// The exported C name of a module's table.
inline constexpr const char* kTableSymbol = "halvo_resources";

// Resource types keep the original platform's numbers.
inline constexpr std::uint32_t kTypeBitmap = 2;
inline constexpr std::uint32_t kTypeIcon = 3;
inline constexpr std::uint32_t kTypeDialog = 5;
inline constexpr std::uint32_t kTypeString = 6;
inline constexpr std::uint32_t kTypeRawData = 10;
inline constexpr std::uint32_t kTypeGroupIcon = 14;
inline constexpr std::uint32_t kTypeManifest = 24;

// What the bytes of a data resource are; images are kept as their files, checked but not decoded.
inline constexpr std::uint32_t kKindRaw = 0;
inline constexpr std::uint32_t kKindPng = 1;
inline constexpr std::uint32_t kKindBmp = 2;
inline constexpr std::uint32_t kKindIco = 3;

// A resource or type is named by a number, or by an upper-case name when name is not null.
struct Name {
    std::uint32_t id;
    const char* name;
};

struct StringEntry {
    std::uint32_t id;
    std::uint32_t length;  // bytes of UTF-8, without the closing zero
    const char* text;
};

struct ControlEntry {
    const char* className;
    const char* text;  // null: the text is the ordinal textId (an icon's resource number)
    std::uint32_t textId;
    std::int32_t id;
    std::uint32_t style;
    std::uint32_t exStyle;
    std::uint32_t helpId;
    std::int16_t x, y, cx, cy;
};

struct DialogEntry {
    Name name;
    std::uint32_t extended;  // 1 for DIALOGEX
    std::uint32_t style;
    std::uint32_t exStyle;
    std::uint32_t helpId;
    std::int16_t x, y, cx, cy;
    const char* caption;    // null when the template has none
    Name menu;              // id 0 and no name: none
    const char* className;  // null: the standard dialog class
    const char* fontName;   // null when the template sets no font
    std::uint16_t pointSize;
    std::uint16_t weight;
    std::uint8_t italic;
    std::uint8_t charset;
    std::uint32_t controlCount;
    const ControlEntry* controls;
};

struct DataEntry {
    Name type;
    Name name;
    std::uint32_t kind;
    std::uint32_t width;  // images: from the file's header (the largest entry of an icon file)
    std::uint32_t height;
    std::uint32_t count;  // icon files: the number of images; else 1
    std::uint32_t size;
    const char* bytes;
};

struct Table {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t stringCount;  // sorted by id
    const StringEntry* strings;
    std::uint32_t dialogCount;
    const DialogEntry* dialogs;
    std::uint32_t dataCount;
    const DataEntry* data;
};

}  // namespace resfmt
