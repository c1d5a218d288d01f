// HASH's text form from any bytes: parsing must not crash, and what the table writes must read
// back to a table that writes the very same text.
#include "vostel/stores/hash.h"

#include <cstddef>
#include <cstdint>

#include "vostel/core/string.h"
#include "vostel/os/assert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bad lines are reported on purpose; keep the reports silent and out of the logs.
    static halvo::AssertCounter* quiet = new halvo::AssertCounter;
    (void)quiet;

    STRING text;
    text.BINARY::Append(reinterpret_cast<const char*>(data), static_cast<int>(size));
    HASH h(text);
    const STRING once = h.AsString();
    const STRING twice = HASH(once).AsString();
    if (once.Length() != twice.Length() || BINARY::MEMCMP(once.Buffer, twice.Buffer, once.Length()) != 0)
        __builtin_trap();

    const STRINGARRAY keys = h.EnumKeys();
    for (int i = 0; i < keys.NumItems(); ++i)
        if (!h.CheckKey(keys[i].CStr())) __builtin_trap();
    return 0;
}
