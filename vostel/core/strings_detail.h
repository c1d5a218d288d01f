// Helpers shared by the sources of BINARY, STRING and WSTRING: the assertion report with the
// "strings" tag, and case rules that do not depend on the locale.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "vostel/os/assert.h"

namespace halvo::strings {

inline constexpr const char* kTag = "strings";

// Reports a failed condition with the "strings" tag; returns ok so callers can bail out.
inline bool Check(bool ok, const char* condition, int line, const char* info = nullptr) {
    if (!ok) AssertMsg(0, condition, kTag, line, info, 0);
    return ok;
}

// The same with a printf-style detail.
inline bool CheckF(bool ok, const char* condition, int line, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
inline bool CheckF(bool ok, const char* condition, int line, const char* fmt, ...) {
    if (ok) return true;
    va_list ap;
    va_start(ap, fmt);
    char small[256];
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    std::string info;
    if (n >= 0 && static_cast<std::size_t>(n) >= sizeof small) {
        info.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(info.data(), info.size(), fmt, ap);
        info.resize(static_cast<std::size_t>(n));
    } else {
        info = n >= 0 ? small : "";
    }
    va_end(ap);
    AssertMsg(0, condition, kTag, line, info.c_str(), 0);
    return false;
}

constexpr unsigned char ToLowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}
constexpr unsigned char ToUpperAscii(unsigned char c) {
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

// _stricmp: compares up to the terminator, case folded to lower case.
inline int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = ToLowerAscii(static_cast<unsigned char>(*a));
        const int cb = ToLowerAscii(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// _strnicmp.
inline int CompareNoCase(const char* a, const char* b, std::size_t n) {
    for (; n > 0; --n, ++a, ++b) {
        const int ca = ToLowerAscii(static_cast<unsigned char>(*a));
        const int cb = ToLowerAscii(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
    return 0;
}

}  // namespace halvo::strings
