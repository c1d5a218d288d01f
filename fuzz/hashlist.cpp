// HASHLIST's sectioned text form from any bytes: reading must not crash, and the list must write
// a text that reads back to the same records.
#include "vostel/stores/hashlist.h"

#include <cstddef>
#include <cstdint>

#include "vostel/core/string.h"
#include "vostel/os/assert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static halvo::AssertCounter* quiet = new halvo::AssertCounter;
    (void)quiet;

    STRING text;
    text.BINARY::Append(reinterpret_cast<const char*>(data), static_cast<int>(size));
    HASHLIST list;
    const int records = list.FromString(text);
    if (records != list.NumItems()) __builtin_trap();
    const STRING once = list.AsString();
    HASHLIST back;
    if (back.FromString(once) != records) __builtin_trap();
    const STRING twice = back.AsString();
    if (once.Length() != twice.Length() || BINARY::MEMCMP(once.Buffer, twice.Buffer, once.Length()) != 0)
        __builtin_trap();
    (void)list.GetUniqueHandle();
    return 0;
}
