// STRING: construction, editing, searching, tokens and comparison of 8-bit text.
#include "vostel/core/string.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "vostel/core/strings_detail.h"

using halvo::strings::Check;
using halvo::strings::CheckF;
using halvo::strings::CompareNoCase;
using halvo::strings::ToLowerAscii;
using halvo::strings::ToUpperAscii;

namespace {

// Membership of the bytes of a zero-terminated set, as strchr answers it for non-zero bytes.
class ByteSet {
public:
    // Each byte of set up to its terminator marks its slot, so the zero byte can never be a member
    // and a set never matches or removes a terminator.
    explicit ByteSet(const char* set) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(set); *p; ++p) bits_[*p] = true;
    }
    // The char goes through unsigned char first, so bytes above 127 index slots 128 to 255 rather
    // than a negative slot.
    bool operator()(char c) const { return bits_[static_cast<unsigned char>(c)]; }

private:
    std::array<bool, 256> bits_{};
};

// The text as a zero-terminated string sees it: up to the first zero byte.
std::string_view CText(const char* p, int len) {
    // A negative len counts as 0 and a null pointer gives an empty view; strnlen stops at len even
    // without a terminator, so "ab\0cd" with len 5 gives a 2-character view.
    return {p, p != nullptr ? strnlen(p, static_cast<std::size_t>(std::max(len, 0))) : 0};
}

int Strlen(const char* p) {
    const std::size_t n = std::strlen(p);
    // Lengths are capped at INT_MAX - 2, the same bound the size checks below use, so the int
    // result never overflows.
    return n > INT_MAX - 2 ? INT_MAX - 2 : static_cast<int>(n);
}

// One token of a list: where it starts and how long it runs; absent if the list has no token n.
struct TokenSpan {
    bool exists = false;
    std::size_t start = 0;
    std::size_t length = 0;
};

// Skips n delimiter bytes to reach token n; with rest the token runs to the end of the text,
// delimiters included. Example with ",": "a,b,,c" and n = 2 give start 4, length 0 (an empty token
// that exists); n = 4 gives no token, because the text runs out before a fourth delimiter.
TokenSpan FindTokenSpan(std::string_view text, const ByteSet& delims, int n, bool rest) {
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        while (pos < text.size() && !delims(text[pos])) ++pos;
        if (pos >= text.size()) return {};
        // Steps past the delimiter itself; a delimiter as the last byte makes an empty final token
        // at text.size().
        ++pos;
    }
    std::size_t end = pos;
    if (rest) {
        end = text.size();
    } else {
        while (end < text.size() && !delims(text[end])) ++end;
    }
    return {true, pos, end - pos};
}

// The tokens 0 .. n-1 of text, each followed by delim; tokens the list lacks come out empty.
std::string LeadingTokens(std::string_view text, char delim, int n) {
    std::string out;
    std::size_t pos = 0;
    bool more = true;
    for (int i = 0; i < n; ++i) {
        if (more) {
            // find gives npos when no delimiter is left, and min turns that into the end of the
            // text.
            const std::size_t end = std::min(text.find(delim, pos), text.size());
            out.append(text.substr(pos, end - pos));
            // Once the text runs out, later tokens are empty and only their delimiters are
            // written. Example: "a,b" with n = 4 gives "a,b,,,".
            more = end < text.size();
            pos = end + 1;
        }
        out.push_back(delim);
    }
    return out;
}

// The list with `insert` as token n (padded with empty tokens as needed), followed by the tokens from
// `restFrom` on: n + 1 replaces token n, n inserts before it. delim is one character.
std::string SplicedTokens(std::string_view text, const char* delim, int n, const char* insert, int restFrom) {
    // Example with ",": ReplaceToken 0 on "a,b" builds "" + "x" + ",b" = "x,b"; InsertToken 1
    // builds "a," + "x" + ",b" = "a,x,b"; ReplaceToken 3 builds "a,b,," + "x" and, with no token
    // 4, nothing more: "a,b,,x".
    std::string out = LeadingTokens(text, delim[0], n);
    out.append(insert);
    // rest begins at token restFrom and runs to the end; the delimiter pushed before it replaces
    // the one FindTokenSpan stepped over.
    const TokenSpan rest = FindTokenSpan(text, ByteSet(delim), restFrom, true);
    if (rest.exists) {
        out.push_back(delim[0]);
        out.append(text.substr(rest.start));
    }
    return out;
}

// _stricmp-style search: the first place at or after start where pat matches without case.
std::size_t FindNoCase(std::string_view hay, std::string_view pat, std::size_t start) {
    // An empty pattern matches at start itself, as long as start is not past the end.
    if (pat.empty()) return start <= hay.size() ? start : std::string_view::npos;
    // The first pattern byte is folded once; each position whose first byte differs is skipped
    // without entering the inner loop.
    const unsigned char first = ToUpperAscii(static_cast<unsigned char>(pat[0]));
    // The bound keeps every hay[i + j] read inside hay.
    for (std::size_t i = start; i + pat.size() <= hay.size(); ++i) {
        if (ToUpperAscii(static_cast<unsigned char>(hay[i])) != first) continue;
        std::size_t j = 1;
        while (j < pat.size() && ToUpperAscii(static_cast<unsigned char>(hay[i + j])) ==
                                     ToUpperAscii(static_cast<unsigned char>(pat[j]))) {
            ++j;
        }
        if (j == pat.size()) return i;
    }
    return std::string_view::npos;
}

// Units up to the 16-bit terminator.
int UnitCount(const unsigned short* wide) {
    int n = 0;
    while (wide[n] != 0 && n < INT_MAX - 2) ++n;
    return n;
}

// The low byte of each unit: no code-page conversion, as the original does it.
void LowBytes(char* dst, const unsigned short* wide, int count) {
    for (int i = 0; i < count; ++i) dst[i] = static_cast<char>(wide[i] & 0xFF);
}

}  // namespace

// ---- construction -------------------------------------------------------------------------

STRING::STRING(const char* text) {
    // A null text leaves the string null rather than empty.
    if (text != nullptr) Make(Strlen(text), text);
}

STRING::STRING(int value) {
    // For a 32-bit int, 16 bytes hold the longest text, "-2147483648", with its terminator;
    // snprintf's return is the length handed to Make.
    char buf[16];
    Make(std::snprintf(buf, sizeof buf, "%d", value), buf);
}

STRING::STRING(long value) {
    char buf[32];
    Make(std::snprintf(buf, sizeof buf, "%ld", value), buf);
}

STRING::STRING(unsigned long value) {
    char buf[32];
    Make(std::snprintf(buf, sizeof buf, "%lu", value), buf);
}

STRING::STRING(long long value) {
    char buf[32];
    Make(std::snprintf(buf, sizeof buf, "%lld", value), buf);
}

STRING::STRING(unsigned long long value) {
    char buf[32];
    Make(std::snprintf(buf, sizeof buf, "%llu", value), buf);
}

STRING::STRING(double value, int precision) {
    // "%1.*lf": a negative precision other than -1 means the default of 6 digits, as in printf.
    const int digits = precision == -1 ? 4 : (precision < 0 ? 6 : precision);
    // Fixed notation of the largest double needs about 309 integer digits plus sign and point, so
    // 400 extra bytes leave room for any finite value.
    std::string text(static_cast<std::size_t>(digits) + 400, '\0');
    const auto [end, ec] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, digits);
    // If to_chars fails, the string stays null.
    if (ec != std::errc()) return;
    text.resize(static_cast<std::size_t>(end - text.data()));
    if (precision == -1 && text.find('.') != std::string::npos) {
        // Trailing zeros go, then a point left last; the first character always stays.
        while (text.size() > 1 && text.back() == '0') text.pop_back();
        if (text.size() > 1 && text.back() == '.') text.pop_back();
    }
    Make(static_cast<int>(text.size()), text.data());
}

STRING::STRING(const unsigned short* wide) {
    FromWideChar(wide);
}

STRING::STRING(const WSTRING& wide) {
    FromWideChar(wide.Units());
}

STRING::STRING(const unsigned short* wide, int count) {
    if (wide == nullptr) return;
    // -1 counts units up to the terminator; any other negative count makes an empty string, and
    // LowBytes then copies nothing.
    if (count == -1) count = UnitCount(wide);
    if (Make(std::max(count, 0))) LowBytes(Buffer, wide, count);
}

STRING& STRING::operator=(const char* text) {
    // A null text makes the string null again rather than empty.
    if (text == nullptr)
        Kill();
    else
        Make(Strlen(text), text);
    return *this;
}

STRING& STRING::FromWideChar(const unsigned short* wide) {
    // As with a narrow text, a null wide text makes the string null.
    if (wide == nullptr) {
        Kill();
        return *this;
    }
    const int count = UnitCount(wide);
    if (Make(count)) LowBytes(Buffer, wide, count);
    return *this;
}

// ---- appending and editing ------------------------------------------------------------------

STRING& STRING::Append(const char* text, int len) {
    const bool null = text == nullptr;
    text = NULLCHECK(text, "STRING::Append op1");
    // -1 means the text runs to its terminator.
    if (len == -1) len = Strlen(text);
    // The stand-in for a null text is short; never read past it.
    if (null) len = std::min(len, Strlen(text));
    // A negative length other than -1 appends nothing.
    BINARY::Append(text, std::max(len, 0));
    return *this;
}

STRING& STRING::operator<<(const BINARY& other) {
    const char* text = NULLCHECK(other.Buffer, "STRING::operator<<");
    BINARY::Append(text,
                   static_cast<int>(CText(text, other.Buffer != nullptr ? other.StrLen : INT_MAX).size()));
    return *this;
}

STRING& STRING::Insert(const char* text, int pos) {
    // Inserting the buffer's own start is reported; a pointer into the middle of Buffer passes
    // this check and is covered by the copy below.
    Check(Buffer == nullptr || text != Buffer, "text!=this->Buffer", __LINE__);
    text = NULLCHECK(text, "STRING::Insert");
    const int old = Length();
    // A position outside 0 .. Length leaves the string unchanged; pos equal to Length appends.
    if (pos < 0 || pos > old) return *this;
    // A copy keeps a text taken from this very buffer readable while it moves.
    const std::string copy(text);
    const int n = static_cast<int>(copy.size());
    if (!Check(n <= INT_MAX - 2 - old, "size<=INT_MAX", __LINE__) || !Make(old + n)) return *this;
    // Example: inserting "XY" at 1 into "abc" moves the tail "bc" 2 bytes right, then "XY" fills
    // the gap, giving "aXYbc".
    std::memmove(Buffer + pos + n, Buffer + pos, static_cast<std::size_t>(old - pos));
    std::memcpy(Buffer + pos, copy.data(), static_cast<std::size_t>(n));
    return *this;
}

STRING& STRING::Replace(const char* from, const char* to, int caseSensitive) {
    from = NULLCHECK(from, "Replace from");
    to = NULLCHECK(to, "Replace to");
    // An empty pattern, a pattern equal to its replacement, or an empty or null string returns at
    // once without change.
    if (*from == 0 || std::strcmp(from, to) == 0 || IsEmpty()) return *this;
    // The search reads the text as a zero-terminated string; bytes behind a zero byte stay as
    // they are. Each search starts behind the text put in, so that is never searched again.
    const std::string_view text = CText(Buffer, StrLen);
    const std::string_view pat(from), with(to);
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        // Example: in "aXbxc", replacing "x" by "--" without case gives "a--b--c"; with case, only
        // the lower-case x is replaced, giving "aXb--c".
        const std::size_t hit = caseSensitive != 0 ? text.find(pat, pos) : FindNoCase(text, pat, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(with);
        pos = hit + pat.size();
        // Once the result passes INT_MAX / 2 bytes the loop stops; later matches stay unreplaced
        // in the tail appended below.
        if (out.size() > static_cast<std::size_t>(INT_MAX) / 2) break;
    }
    // No match at all leaves the string untouched.
    if (pos == 0 && out.empty()) return *this;
    // The tail is copied from Buffer up to StrLen, so bytes after a zero byte survive unchanged.
    out.append(Buffer + pos, static_cast<std::size_t>(StrLen) - pos);
    if (Check(out.size() <= INT_MAX - 2, "size<=INT_MAX", __LINE__))
        Make(static_cast<int>(out.size()), out.data());
    return *this;
}

STRING& STRING::RemoveChars(const char* set) {
    const ByteSet remove(NULLCHECK(set, "RemoveChars"));
    if (Buffer == nullptr) return *this;
    // remove_if keeps the order of the surviving bytes and runs over all StrLen bytes, zero bytes
    // included; Cut then drops the leftover tail. Example: "a-b_c" with "-_" gives "abc".
    char* end = std::remove_if(Buffer, Buffer + StrLen, remove);
    Cut(static_cast<int>(end - Buffer));
    return *this;
}

STRING& STRING::Trim(char how, const char* set) {
    // how is read without case, so 'l', 'r' and 'b' work too.
    const char mode = static_cast<char>(ToUpperAscii(static_cast<unsigned char>(how)));
    if (!Check(mode == 'L' || mode == 'R' || mode == 'B', "how=='L' || how=='R' || how=='B'", __LINE__)) {
        return *this;
    }
    const ByteSet trim(NULLCHECK(set, "Trim"));
    if (Buffer == nullptr) return *this;
    // With 'B' the right end is trimmed first; a string made only of set bytes becomes empty here,
    // so the left pass finds nothing.
    if (mode == 'R' || mode == 'B') {
        int end = StrLen;
        while (end > 0 && trim(Buffer[end - 1])) --end;
        Cut(end);
    }
    if (mode == 'L' || mode == 'B') {
        int start = 0;
        while (start < StrLen && trim(Buffer[start])) ++start;
        CutLeft(start);
    }
    return *this;
}

int STRING::Chop(char ch) {
    // At most one trailing ch goes per call; the return value tells whether it was there.
    if (Buffer == nullptr || StrLen <= 0 || Buffer[StrLen - 1] != ch) return 0;
    Cut(StrLen - 1);
    return 1;
}

int STRING::ChopLeft(char ch) {
    if (Buffer == nullptr || StrLen <= 0 || Buffer[0] != ch) return 0;
    CutLeft(1);
    return 1;
}

STRING& STRING::ToLower() {
    NULLCHECK(Buffer, "ToLower");
    // Only bytes before the first zero byte are changed.
    for (char& c : std::span(Buffer, CText(Buffer, StrLen).size())) c = static_cast<char>(ToLowerAscii(c));
    return *this;
}

STRING& STRING::ToUpper() {
    NULLCHECK(Buffer, "ToUpper");
    for (char& c : std::span(Buffer, CText(Buffer, StrLen).size())) c = static_cast<char>(ToUpperAscii(c));
    return *this;
}

STRING& STRING::SetDefault(const STRING& fallback) {
    // Only a null string takes the fallback; an empty but non-null string keeps its value. All of
    // the fallback's StrLen bytes are copied.
    if (Buffer == nullptr && fallback.Buffer != nullptr) Make(fallback.StrLen, fallback.Buffer);
    return *this;
}

namespace {

// Formats into a fixed area of Size bytes; a longer result is reported and cut to Size-1 characters.
template <std::size_t Size>
int FormatInto(char (&buf)[Size], int line, const char* fmt, va_list ap) {
    // A null format prints the literal "<NULL>".
    const int rc = std::vsnprintf(buf, Size, fmt != nullptr ? fmt : "<NULL>", ap);
    Check(rc >= 0 && rc < static_cast<int>(Size) - 1, "rc<sizeof(buf)-1", line);
    if (rc < 0) {
        // A negative rc, an output error, yields an empty result.
        buf[0] = 0;
        return 0;
    }
    // vsnprintf returns the full length it needed, so min turns that into what was actually
    // written. Example: a 3000-character result in the 2048-byte area of Format returns 2047.
    return std::min(rc, static_cast<int>(Size) - 1);
}

}  // namespace

int STRING::Format(const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    const int n = FormatInto(buf, __LINE__, fmt, ap);
    va_end(ap);
    // Format replaces the contents, keeping at most 2047 characters.
    Make(n, buf);
    return n;
}

int STRING::FormatAppend(const char* fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    const int n = FormatInto(buf, __LINE__, fmt, ap);
    va_end(ap);
    // FormatAppend keeps the old contents and adds at most 4095 characters.
    BINARY::Append(buf, n);
    return n;
}

int STRING::CopyToBuf(char* dst, int size) const {
    if (dst == nullptr || size <= 0) return 0;
    const int len = Length();
    // One byte is kept for the terminator. Example: size 4 with length 10 copies 3 bytes; size 11
    // copies all 10.
    const int n = len < size ? len : size - 1;
    if (n > 0) std::memcpy(dst, Buffer, static_cast<std::size_t>(n));
    // dst is terminated even for an empty or null string, where n is 0.
    dst[n] = 0;
    return n;
}

STRING STRING::Repeat(const char* text, int n) {
    text = NULLCHECK(text, "Repeat");
    const long long len = static_cast<long long>(std::strlen(text));
    // Counts below 1 give a single copy. Example: "ab" with 3 gives "ababab"; with 0 it gives
    // "ab".
    const long long times = std::max(n, 1);
    STRING out;
    // The product is computed in long long so it can be checked before it would overflow int.
    if (!Check(len * times <= INT_MAX - 2, "size<=INT_MAX", __LINE__)) return out;
    if (!out.Make(static_cast<int>(len * times))) return out;
    for (long long i = 0; i < times; ++i)
        std::memcpy(out.Buffer + i * len, text, static_cast<std::size_t>(len));
    return out;
}

void STRING::Say() const {
    std::printf("%s\n", CStr());
}

char& STRING::operator[](int i) {
    // A per-thread scratch byte gives a bad index somewhere to point. It is zeroed on every
    // failure, and writes through it leave the string unchanged.
    thread_local char scratch;
    // i equal to StrLen is allowed, so the terminator position can be read.
    if (!CheckF(Buffer != nullptr && i >= 0 && i <= StrLen, "i>=0 && i<=this->StrLen", __LINE__,
                "i= %d, len= %d, buf= %s", i, StrLen, CStr())) {
        scratch = 0;
        return scratch;
    }
    return Buffer[i];
}

// ---- searching ------------------------------------------------------------------------------

int STRING::Pos(const char* pat, int start) const {
    const char* text = NULLCHECK(Buffer, "Pos Buffer");
    pat = NULLCHECK(pat, "Pos str");
    start = std::max(start, 0);
    // A negative start counts as 0; a start at or past the end finds nothing.
    if (start >= StrLen) return -1;
    // The search ends at the first zero byte after start; the result is still an index into the
    // whole string.
    const std::string_view hay = CText(text + start, StrLen - start);
    const std::size_t hit = hay.find(pat);
    return hit == std::string_view::npos ? -1 : start + static_cast<int>(hit);
}

int STRING::iPos(const char* pat, int start) const {
    const char* text = NULLCHECK(Buffer, "iPos Buffer");
    pat = NULLCHECK(pat, "iPos str");
    start = std::max(start, 0);
    if (start >= StrLen) return -1;
    const std::string_view hay = CText(text + start, StrLen - start);
    // FindNoCase runs from 0 on a view that already begins at start.
    const std::size_t hit = FindNoCase(hay, pat, 0);
    return hit == std::string_view::npos ? -1 : start + static_cast<int>(hit);
}

bool STRING::Find(const char* pat, int* pos, int start) const {
    const int p = Pos(pat, start);
    // pos receives -1 when nothing is found.
    if (pos != nullptr) *pos = p;
    return p >= 0;
}

bool STRING::Find(char ch, int* pos) const {
    const int p = Pos(ch);
    if (pos != nullptr) *pos = p;
    return p >= 0;
}

bool STRING::iFind(const char* pat, int* pos, int start) const {
    const int p = iPos(pat, start);
    if (pos != nullptr) *pos = p;
    return p >= 0;
}

bool STRING::FindLeft(const char* prefix) const {
    prefix = NULLCHECK(prefix, "FindLeft");
    // An empty prefix matches every non-null string.
    return Buffer != nullptr && std::strncmp(Buffer, prefix, std::strlen(prefix)) == 0;
}

bool STRING::iFindLeft(const char* prefix) const {
    prefix = NULLCHECK(prefix, "iFindLeft");
    return Buffer != nullptr && CompareNoCase(Buffer, prefix, std::strlen(prefix)) == 0;
}

STRING STRING::Left(int n) const {
    return STRING(BINARY::Left(n));
}

STRING STRING::Right(int n) const {
    return STRING(BINARY::Right(n));
}

STRING STRING::Substr(int pos, int len) const {
    return STRING(BINARY::Substr(pos, len));
}

STRING STRING::Substr(int pos, const char* stop) const {
    const int length = Length();
    // pos is clamped into 0 .. Length, so a position past the end gives an empty result.
    pos = std::clamp(pos, 0, length);
    const std::string_view rest = CText(Buffer != nullptr ? Buffer + pos : "", length - pos);
    const ByteSet stops(NULLCHECK(stop, "Substr stop"));
    std::size_t n = 0;
    while (n < rest.size() && !stops(rest[n])) ++n;
    return STRING(BINARY(rest.data(), static_cast<int>(n)));
}

// ---- tokens ---------------------------------------------------------------------------------

int STRING::NumTokens(const char* delims) const {
    const ByteSet set(NULLCHECK(delims, "NumTokens"));
    const std::string_view text = CText(Buffer, StrLen);
    // Every delimiter byte starts a new token, so adjacent delimiters count empty tokens and an
    // empty or null string has one token. Example: "a,,b" with "," has 3.
    return 1 + static_cast<int>(std::count_if(text.begin(), text.end(), set));
}

STRING STRING::Token(int n, const char* delims, int flags) const {
    const ByteSet set(NULLCHECK(delims, "Token"));
    const TokenSpan span = FindTokenSpan(CText(Buffer, StrLen), set, n, (flags & TOKEN_REST) != 0);
    // A missing token comes back null, or empty with TOKEN_NONNULL.
    if (!span.exists) return (flags & TOKEN_NONNULL) != 0 ? STRING("") : STRING();
    // Example: "a,b,c" with "," and n = 1 gives "b"; with TOKEN_REST it gives "b,c".
    return STRING(BINARY(Buffer != nullptr ? Buffer + span.start : "", static_cast<int>(span.length)));
}

int STRING::FindToken(const char* text, const char* delims) const {
    text = NULLCHECK(text, "FindToken");
    const ByteSet set(NULLCHECK(delims, "FindToken delims"));
    const std::string_view list = CText(Buffer, StrLen);
    const std::size_t want = std::strlen(text);
    std::size_t pos = 0;
    for (int i = 0;; ++i) {
        std::size_t end = pos;
        while (end < list.size() && !set(list[end])) ++end;
        // Tokens compare without case and must match in full length, so "AB" finds token 1 of
        // "x,ab" but not of "x,abc". An empty text finds the first empty token.
        if (end - pos == want && CompareNoCase(list.data() + pos, text, want) == 0) return i;
        // The i == INT_MAX guard keeps the token index from overflowing.
        if (end >= list.size() || i == INT_MAX) return -1;
        pos = end + 1;
    }
}

STRING& STRING::ReplaceToken(int n, const char* delim, const char* text) {
    delim = NULLCHECK(delim, "ReplaceToken delim");
    text = NULLCHECK(text, "ReplaceToken");
    // Only single-byte delimiters are accepted, because delim[0] is what gets written between
    // tokens; a negative n changes nothing.
    if (!Check(std::strlen(delim) == 1, "strlen(delim)==1", __LINE__) || n < 0) return *this;
    // Resuming at token n + 1 drops the old token n.
    const std::string out = SplicedTokens(CText(Buffer, StrLen), delim, n, text, n + 1);
    if (Check(out.size() <= INT_MAX - 2, "size<=INT_MAX", __LINE__))
        Make(static_cast<int>(out.size()), out.data());
    return *this;
}

STRING& STRING::InsertToken(int n, const char* delim, const char* text) {
    delim = NULLCHECK(delim, "InsertToken delim");
    text = NULLCHECK(text, "InsertToken");
    if (!Check(std::strlen(delim) == 1, "strlen(delim)==1", __LINE__) || n < 0) return *this;
    // Resuming at token n itself puts the old token n right after the new one.
    const std::string out = SplicedTokens(CText(Buffer, StrLen), delim, n, text, n);
    if (Check(out.size() <= INT_MAX - 2, "size<=INT_MAX", __LINE__))
        Make(static_cast<int>(out.size()), out.data());
    return *this;
}

STRING& STRING::DeleteToken(int n, const char* delim) {
    delim = NULLCHECK(delim, "DeleteToken delim");
    if (!Check(std::strlen(delim) == 1, "strlen(delim)==1", __LINE__) || n < 0) return *this;
    const std::string_view old = CText(Buffer, StrLen);
    const ByteSet set(delim);
    // Deleting a token the list does not have leaves the list alone (rather than padding it).
    if (!FindTokenSpan(old, set, n, false).exists) return *this;
    std::string out = LeadingTokens(old, delim[0], n);
    // The last delimiter LeadingTokens wrote is dropped and put back only when a rest follows and
    // n > 0. Example: deleting token 1 from "a,b,c" gives "a,c"; token 0 from "a,b" gives "b"; the
    // last token of "a,b,c" gives "a,b".
    if (!out.empty()) out.pop_back();
    const TokenSpan rest = FindTokenSpan(old, set, n + 1, true);
    if (rest.exists) {
        if (n > 0) out.push_back(delim[0]);
        out.append(old.substr(rest.start));
    }
    Make(static_cast<int>(out.size()), out.data());
    return *this;
}

// ---- UTF-8 ----------------------------------------------------------------------------------

STRING STRING::UtfDecode() const {
    STRING out;
    const int n = Length();
    // The output can only shrink, so Length bytes are enough; Cut trims it at the end.
    if (!out.Make(n)) return out;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(Buffer != nullptr ? Buffer : "");
    char* o = out.Buffer;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = in[i];
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
        } else if (c >= 0xC0 && c <= 0xDF) {
            // A truncated or malformed sequence is reported and its lead byte dropped; decoding
            // goes on with the next byte.
            if (!Check(i + 2 <= n, "count<=this->StrLen", __LINE__)) continue;
            const unsigned char char2 = in[i + 1];
            if (!Check((char2 & 0xC0) == 0x80, "!((char2 & 0xC0) != 0x80)", __LINE__)) continue;
            *o++ = static_cast<char>((c << 6) | (char2 & 0x3F));
            i += 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (!Check(i + 3 <= n, "count<=this->StrLen", __LINE__)) continue;
            const unsigned char char2 = in[i + 1], char3 = in[i + 2];
            if (!Check((char2 & 0xC0) == 0x80 && (char3 & 0xC0) == 0x80,
                       "!(((char2 & 0xC0) != 0x80) || ((char3 & 0xC0) != 0x80))", __LINE__)) {
                continue;
            }
            *o++ = static_cast<char>((char2 << 6) | (char3 & 0x3F));
            i += 2;
        } else {
            // Continuation bytes 0x80 to 0xBF and lead bytes from 0xF0 up are reported and
            // dropped.
            Check(false, "FALSE", __LINE__);
        }
    }
    out.Cut(static_cast<int>(o - out.Buffer));
    return out;
}

STRING& STRING::UnNull() {
    // A null string becomes empty; a non-null one is left alone.
    if (Buffer == nullptr) Make(0);
    return *this;
}

// ---- comparison and concatenation -----------------------------------------------------------

bool operator==(const STRING& a, const STRING& b) {
    return BINARY::STRICMP(a.Buffer, b.Buffer, 1) == 0;
}
bool operator==(const STRING& a, const char* b) {
    return BINARY::STRICMP(a.Buffer, b, 1) == 0;
}
bool operator!=(const STRING& a, const STRING& b) {
    // != is defined through ==, so the two can never agree on a pair; the four ordering operators
    // all pass 0 to STRICMP and so rank strings the same way.
    return !(a == b);
}
bool operator!=(const STRING& a, const char* b) {
    return !(a == b);
}
bool operator<(const STRING& a, const STRING& b) {
    return BINARY::STRICMP(a.Buffer, b.Buffer, 0) < 0;
}
bool operator<(const STRING& a, const char* b) {
    return BINARY::STRICMP(a.Buffer, b, 0) < 0;
}
bool operator<=(const STRING& a, const STRING& b) {
    return BINARY::STRICMP(a.Buffer, b.Buffer, 0) <= 0;
}
bool operator<=(const STRING& a, const char* b) {
    return BINARY::STRICMP(a.Buffer, b, 0) <= 0;
}
bool operator>(const STRING& a, const STRING& b) {
    return BINARY::STRICMP(a.Buffer, b.Buffer, 0) > 0;
}
bool operator>(const STRING& a, const char* b) {
    return BINARY::STRICMP(a.Buffer, b, 0) > 0;
}
bool operator>=(const STRING& a, const STRING& b) {
    return BINARY::STRICMP(a.Buffer, b.Buffer, 0) >= 0;
}
bool operator>=(const STRING& a, const char* b) {
    return BINARY::STRICMP(a.Buffer, b, 0) >= 0;
}

namespace {

STRING Concat(const char* left, int leftLen, const char* right) {
    right = BINARY::NULLCHECK(right, "STR::op2||");
    // Starting from "" keeps the result non-null even when both sides are null.
    STRING out("");
    // The left side adds leftLen bytes, or nothing if it is null; the right side runs up to its
    // terminator.
    out.Append(left, left != nullptr ? leftLen : 0);
    out.Append(right, -1);
    return out;
}

}  // namespace

STRING operator||(const STRING& a, const STRING& b) {
    return Concat(a.Buffer, a.Length(), b.Buffer);
}
STRING operator||(const STRING& a, const char* b) {
    return Concat(a.Buffer, a.Length(), b);
}
STRING operator||(const char* a, const STRING& b) {
    // A null left side adds nothing.
    return Concat(a, a != nullptr ? static_cast<int>(std::strlen(a)) : 0, b.Buffer);
}
