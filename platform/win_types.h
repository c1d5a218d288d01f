// The few handle and number types of the original platform that the library's interface names.
// They are opaque here; the platform layer gives them meaning.
#pragma once

#include <cstdint>

using HINSTANCE = void*;  // a loaded module (the program itself or a library)
using HWND = void*;       // a window of the window system

// A point in time: 100-nanosecond intervals since 1601-01-01 UTC, split in two halves.
struct FILETIME {
    std::uint32_t dwLowDateTime;
    std::uint32_t dwHighDateTime;
};

// A calendar date and time of day, field by field (month 1-12, day of week 0 = Sunday).
struct SYSTEMTIME {
    std::uint16_t wYear;
    std::uint16_t wMonth;
    std::uint16_t wDayOfWeek;
    std::uint16_t wDay;
    std::uint16_t wHour;
    std::uint16_t wMinute;
    std::uint16_t wSecond;
    std::uint16_t wMilliseconds;
};

// How an object the program creates may be used by others (see NULLDACL).
struct SECURITY_ATTRIBUTES {
    std::uint32_t nLength;
    void* lpSecurityDescriptor;
    int bInheritHandle;
};

// Attribute bits of a directory entry.
inline constexpr unsigned long FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr unsigned long FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr unsigned long FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr unsigned long FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr unsigned long FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr unsigned long FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr unsigned long FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
