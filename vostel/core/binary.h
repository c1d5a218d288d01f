// BINARY: the growable byte buffer under all text of the library.
// It owns block-wise growth (with a process-wide cache of small blocks), whole-file load and save,
// and the encodings the configuration format and the mail code need.
#pragma once

#include <cstdint>

class STRING;

// Flag bits of BINARY::Flags.
inline constexpr int STRINGFLAG_BINARYVALUE = 1;  // a HASH value written in its binary text form
inline constexpr int STRINGFLAG_DYNABLOCK = 2;    // adaptive block size for large buffers

class BINARY {
public:
    // The data, followed by a zero byte; null for a null buffer. Invariant when not null:
    // BufLen >= StrLen + 2 and Buffer[StrLen] == 0.
    char* Buffer = nullptr;
    int StrLen = 0;      // bytes in use
    int BufLen = 0;      // bytes allocated, 0 when null
    int BlockSize = 96;  // allocation granularity
    int Flags = 0;       // STRINGFLAG_* and owner bits

    static constexpr int DefaultBlockSize = 96;

    explicit BINARY(int blockSize = DefaultBlockSize);
    BINARY(const char* data, int len, int blockSize = DefaultBlockSize);
    BINARY(const BINARY& other);
    BINARY(BINARY&& other) noexcept;
    BINARY& operator=(const BINARY& other);
    BINARY& operator=(BINARY&& other) noexcept;
    ~BINARY();

    void Kill();
    int Length() const { return Buffer ? StrLen : 0; }
    bool IsNull() const { return Buffer == nullptr; }
    bool NotNull() const { return Buffer != nullptr; }
    bool IsEmpty() const { return Buffer == nullptr || StrLen <= 0; }
    bool NotEmpty() const { return !IsEmpty(); }

    char& operator[](int i);
    int LeftChar(int pos) const;
    int RightChar(int n) const;
    BINARY Substr(int pos, int len = -1) const;
    BINARY Left(int n) const;
    BINARY Right(int n) const;

    BINARY& Append(const char* data, int len);
    BINARY& Append(const BINARY& other);
    // One byte; the common case of room in the area stays inline.
    BINARY& Append(char ch) {
        if (Buffer != nullptr && StrLen + 2 < BufLen) {
            Buffer[StrLen++] = ch;
            Buffer[StrLen] = 0;
            return *this;
        }
        return AppendSlow(ch);
    }
    void Swap(BINARY& other);
    int Pos(char ch) const;
    void Cut(int newLength);
    void CutLeft(int n);
    void CutRight(int n);
    void ShiftLeft(int n, int pos);
    void ShiftRight(int n, int pos, char fill);

    void SetFlag(int flag) { Flags |= flag; }
    void ClearFlag(int flag) { Flags &= ~flag; }
    int CheckFlag(int flag) const { return (Flags & flag) != 0 ? 1 : 0; }

    explicit operator int() const;
    explicit operator unsigned long() const;
    explicit operator long long() const;
    explicit operator double() const;

    // Encodings; each returns a new object.
    STRING AsHex() const;
    BINARY UnHex() const;
    STRING AsMime(int lineBreaks) const;
    STRING UnMime() const;
    STRING UnMimeQuotedPrintable() const;
    STRING Quoted(const char* extra) const;
    BINARY UnQuoted(int lenient) const;
    STRING AsShuffle(const char* password) const;
    BINARY UnShuffle(const char* password) const;
    unsigned long Crc() const;

    // Whole-file transfer; mode as for fopen ("r"/"w" text mode, "rb"/"wb" bytes as they are).
    int Load(const char* path, const char* mode);
    int Save(const char* path, const char* mode) const;

    static int MEMCMP(const char* a, const char* b, int len);
    static int STRICMP(const char* a, const char* b, int nullAware);
    static const char* NULLCHECK(const char* p, const char* tag);
    static void FlushCache();

protected:
    // Makes room for len bytes and sets StrLen = len, copying src (which may lie in this buffer)
    // when given. The area always holds two zero bytes behind the data, so 16-bit text is
    // terminated too. False, with the buffer unchanged, if the size is refused or the heap is out.
    bool Make(int len, const char* src = nullptr);
    static char* New(int size);
    static void Delete(char* p, int size);

private:
    BINARY& AppendSlow(char ch);
};

bool operator==(const BINARY& a, const BINARY& b);
bool operator!=(const BINARY& a, const BINARY& b);
bool operator<(const BINARY& a, const BINARY& b);
bool operator<=(const BINARY& a, const BINARY& b);
bool operator>(const BINARY& a, const BINARY& b);
bool operator>=(const BINARY& a, const BINARY& b);
