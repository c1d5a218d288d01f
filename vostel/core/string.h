// STRING and WSTRING: 8-bit and 16-bit text over BINARY.
// They add no fields, only text semantics: terminated text, case rules, tokens, numeric
// conversions. A null string and an empty one are different states throughout the library.
#pragma once

#include "vostel/core/binary.h"

class WSTRING;

// STRING's members that change the text return STRING& so calls can be chained; the ones that only
// wrap BINARY (Append(char), Pos(char)) forward to the base and keep that return type.
class STRING : public BINARY {
public:
    STRING() = default;
    STRING(const char* text);  // NOLINT: text converts implicitly, as everywhere in the library
    explicit STRING(int value);
    explicit STRING(long value);
    explicit STRING(unsigned long value);
    explicit STRING(long long value);
    explicit STRING(unsigned long long value);
    STRING(double value, int precision);
    explicit STRING(const unsigned short* wide);
    explicit STRING(const WSTRING& wide);
    STRING(const unsigned short* wide, int count);
    STRING(const STRING& other) = default;
    STRING(STRING&& other) noexcept = default;
    // Copies through BINARY's copy constructor, which also takes the source's BlockSize and flags.
    explicit STRING(const BINARY& bytes) : BINARY(bytes) {}
    STRING& operator=(const STRING& other) = default;
    STRING& operator=(STRING&& other) noexcept = default;
    STRING& operator=(const char* text);

    // The text for C interfaces; a null string reads as "<NULL>".
    const char* CStr() const { return NULLCHECK(Buffer, "CStr"); }

    STRING& FromWideChar(const unsigned short* wide);

    STRING& Append(const char* text, int len = -1);
    // BINARY::Append would return BINARY&, so this wrapper returns *this to keep STRING chains
    // going.
    STRING& Append(char ch) {
        BINARY::Append(ch);
        return *this;
    }
    STRING& operator<<(const char* text) { return Append(text, -1); }
    STRING& operator<<(const BINARY& other);
    STRING& Insert(const char* text, int pos);
    STRING& Replace(const char* from, const char* to, int caseSensitive);
    // Replace with caseSensitive 0.
    STRING& iReplace(const char* from, const char* to) { return Replace(from, to, 0); }
    STRING& RemoveChars(const char* set);
    STRING& Trim(char how, const char* set);
    // Same as Trim; it only drops the returned reference.
    void Strip(char how, const char* set) { Trim(how, set); }
    // Passes 'R' as how and the set CR, LF to Trim.
    STRING& TrimCrLf() { return Trim('R', "\r\n"); }
    int Chop(char ch);
    int ChopLeft(char ch);
    STRING& ToLower();
    STRING& ToUpper();
    STRING& SetDefault(const STRING& fallback);
    // The format attribute counts the implicit this as argument 1, so fmt is argument 2 and the
    // varargs start at 3; the compiler checks them as printf would.
    int Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int FormatAppend(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int CopyToBuf(char* dst, int size) const;
    static STRING Repeat(const char* text, int n);
    void Say() const;
    char& operator[](int i);

    int Pos(const char* pat, int start = 0) const;
    // Passes pat.Buffer directly rather than CStr(), so a null pattern arrives at Pos(const char*)
    // as nullptr, not as "<NULL>".
    int Pos(const STRING& pat, int start = 0) const { return Pos(pat.Buffer, start); }
    // BINARY::Pos scans the full length, embedded NULs included, and gives -1 when the byte is
    // absent or the string is null.
    int Pos(char ch) const { return BINARY::Pos(ch); }
    int iPos(const char* pat, int start = 0) const;
    bool Find(const char* pat, int* pos = nullptr, int start = 0) const;
    bool Find(char ch, int* pos = nullptr) const;
    bool iFind(const char* pat, int* pos = nullptr, int start = 0) const;
    bool FindLeft(const char* prefix) const;
    bool iFindLeft(const char* prefix) const;
    STRING Left(int n) const;
    STRING Right(int n) const;
    STRING Substr(int pos, int len = -1) const;
    STRING Substr(int pos, const char* stop) const;

    // Tokens: single delimiter characters separate tokens; consecutive delimiters are not merged.
    static constexpr int TOKEN_REST = 0xFFFF;      // any low bit: the token runs to the end of the text
    static constexpr int TOKEN_NONNULL = 0x10000;  // a missing token is "" instead of null
    int NumTokens(const char* delims) const;
    STRING Token(int n, const char* delims, int flags = 0) const;
    // Word, Tab and Line are Token with a one-character delimiter set, so two blanks in a row give
    // an empty word between them.
    STRING Word(int n, int flags = 0) const { return Token(n, " ", flags); }
    STRING Tab(int n, int flags = 0) const { return Token(n, "\t", flags); }
    STRING Line(int n, int flags = 0) const { return Token(n, "\n", flags); }
    int FindToken(const char* text, const char* delims) const;
    STRING& ReplaceToken(int n, const char* delim, const char* text);
    STRING& InsertToken(int n, const char* delim, const char* text);
    STRING& DeleteToken(int n, const char* delim);

    STRING UtfDecode() const;
    STRING& UnNull();
};

// Comparisons are free functions so a STRING can be compared with a plain C string on the right.
bool operator==(const STRING& a, const STRING& b);
bool operator==(const STRING& a, const char* b);
bool operator!=(const STRING& a, const STRING& b);
bool operator!=(const STRING& a, const char* b);
bool operator<(const STRING& a, const STRING& b);
bool operator<(const STRING& a, const char* b);
bool operator<=(const STRING& a, const STRING& b);
bool operator<=(const STRING& a, const char* b);
bool operator>(const STRING& a, const STRING& b);
bool operator>(const STRING& a, const char* b);
bool operator>=(const STRING& a, const STRING& b);
bool operator>=(const STRING& a, const char* b);

STRING operator||(const STRING& a, const STRING& b);
STRING operator||(const STRING& a, const char* b);
STRING operator||(const char* a, const STRING& b);

// WSTRING keeps 16-bit units in BINARY's byte buffer, so StrLen counts bytes, not units.
class WSTRING : public BINARY {
public:
    WSTRING() = default;
    WSTRING(const unsigned short* wide, int count);
    WSTRING(const char* text, int count);
    explicit WSTRING(const STRING& text);
    WSTRING(const WSTRING& other) = default;
    WSTRING(WSTRING&& other) noexcept = default;
    WSTRING& operator=(const WSTRING& other) = default;
    WSTRING& operator=(WSTRING&& other) noexcept = default;
    WSTRING& operator=(const STRING& text);

    // Halves the byte count, e.g. StrLen 6 gives 3 units; a null WSTRING has length 0.
    int Length() const { return Buffer ? StrLen / 2 : 0; }
    WSTRING& FromChar(const char* text, int count);
    // Both Append overloads return BINARY&, so a chain after them continues with BINARY members
    // only.
    BINARY& Append(const unsigned short* wide, int count);
    BINARY& Append(unsigned short unit);
    unsigned short& operator[](int i);
    // Returns the raw Buffer, which is nullptr for a null WSTRING, unlike STRING::CStr.
    const char* Text() const { return Buffer; }
    // Views the same bytes as units; nullptr for a null WSTRING.
    const unsigned short* Units() const { return reinterpret_cast<const unsigned short*>(Buffer); }
    WSTRING& UnNull();
};
