// WSTRING: 16-bit text over BINARY. StrLen counts bytes; a 16-bit zero follows the last unit
// (BINARY::Make keeps two zero bytes behind the data).
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "vostel/core/string.h"
#include "vostel/core/strings_detail.h"

using halvo::strings::Check;
using halvo::strings::CheckF;

namespace {

// The cap of INT_MAX/2 - 2 keeps twice the count, plus the two terminator bytes, within int.
int UnitCount(const unsigned short* wide) {
    int n = 0;
    while (wide[n] != 0 && n < INT_MAX / 2 - 2) ++n;
    return n;
}

}  // namespace

// A null pointer leaves the object null. Negative counts other than -1 become 0.
WSTRING::WSTRING(const unsigned short* wide, int count) {
    if (wide == nullptr) return;
    if (count == -1) count = UnitCount(wide);
    Append(wide, std::max(count, 0));
}

WSTRING::WSTRING(const char* text, int count) {
    FromChar(text, count);
}

WSTRING::WSTRING(const STRING& text) {
    // A null STRING leaves the WSTRING null, whereas operator= below kills it.
    if (text.Buffer != nullptr) FromChar(text.Buffer, -1);
}

WSTRING& WSTRING::operator=(const STRING& text) {
    return FromChar(text.Buffer, -1);
}

WSTRING& WSTRING::FromChar(const char* text, int count) {
    if (text == nullptr) {
        Kill();
        return *this;
    }
    // A count of -1 means the whole text, capped like UnitCount.
    if (count == -1) count = static_cast<int>(std::min<std::size_t>(std::strlen(text), INT_MAX / 2 - 2));
    count = std::max(count, 0);
    if (!Check(count <= INT_MAX / 2 - 2, "size<=INT_MAX", __LINE__)) return *this;
    // The text may be this string's own bytes; widen from a copy.
    const std::string narrow(text, static_cast<std::size_t>(count));
    // Make sizes in bytes. Each byte goes through unsigned char, so 0xE4 becomes 0x00E4, not
    // 0xFFE4. memcpy stores the unit without needing alignment.
    if (!Make(2 * count)) return *this;
    for (int i = 0; i < count; ++i) {
        const unsigned short unit = static_cast<unsigned char>(narrow[static_cast<std::size_t>(i)]);
        std::memcpy(Buffer + 2 * i, &unit, 2);
    }
    return *this;
}

BINARY& WSTRING::Append(const unsigned short* wide, int count) {
    if (wide == nullptr) return *this;
    if (count == -1) count = UnitCount(wide);
    if (count < 0 || !Check(count <= (INT_MAX - 2) / 2, "size<=INT_MAX", __LINE__)) return *this;
    BINARY::Append(reinterpret_cast<const char*>(wide), 2 * count);
    // Clears the byte after StrLen too, so a whole 16-bit zero follows the last unit.
    if (Buffer != nullptr) Buffer[StrLen + 1] = 0;
    return *this;
}

BINARY& WSTRING::Append(unsigned short unit) {
    return Append(&unit, 1);
}

unsigned short& WSTRING::operator[](int i) {
    thread_local unsigned short scratch;
    // An index equal to Length is rejected. A bad index returns a per-thread scratch unit, reset
    // to 0, so writes through it are discarded.
    if (!CheckF(Buffer != nullptr && i >= 0 && i < Length(), "i>=0 && i<this->StrLen", __LINE__,
                "i= %d, len= %d, buf= %s", i, Length(), NULLCHECK(Buffer, "WSTRING::operator[]"))) {
        scratch = 0;
        return scratch;
    }
    return reinterpret_cast<unsigned short*>(Buffer)[i];
}

WSTRING& WSTRING::UnNull() {
    // Make(0) gives an empty buffer whose zero bytes read as a zero terminator unit.
    if (Buffer == nullptr) Make(0);
    return *this;
}
