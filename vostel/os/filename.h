// FILENAME: a STRING that holds a path. It keeps the path in normal form ("/" separators, no
// trailing one; the root stays "/"), splits and joins it, tests and changes the file it names,
// and translates between real folders and the portable placeholders of the shell-string table
// ("%APPDATA%", "~/", "%USERNAME%") that settings files store.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "vostel/core/string.h"

// The status of a file as the last Stat() or UpdateModTime() read it; times in seconds since 1970.
struct FILESTAT {
    std::uint64_t Dev = 0;
    std::uint64_t Ino = 0;
    std::uint32_t Mode = 0;
    std::uint64_t NLink = 0;
    std::uint32_t Uid = 0;
    std::uint32_t Gid = 0;
    std::uint64_t RDev = 0;
    std::int64_t Size = 0;
    std::int64_t ATime = 0;
    std::int64_t MTime = 0;
    std::int64_t CTime = 0;
};

// Win32fopen's result when the file cannot be opened.
inline void* const INVALID_HANDLE_VALUE = reinterpret_cast<void*>(-1);

// Win32fopen's access bits and dispositions, for modes that are neither "r" nor "w".
inline constexpr unsigned long GENERIC_READ = 0x80000000ul;
inline constexpr unsigned long GENERIC_WRITE = 0x40000000ul;
inline constexpr unsigned long CREATE_NEW = 1;
inline constexpr unsigned long CREATE_ALWAYS = 2;
inline constexpr unsigned long OPEN_EXISTING = 3;
inline constexpr unsigned long OPEN_ALWAYS = 4;
inline constexpr unsigned long TRUNCATE_EXISTING = 5;

// The file descriptor inside a handle from Win32fopen; the caller closes it with close().
inline int FileDescriptorOf(void* handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

class FILENAME : public STRING {
public:
    FILESTAT StatBuf;

    FILENAME() = default;
    // "<self>" (any case): the running program; "<tmp>", "<temp>": a new empty file in the
    // temporary folder. Shell strings are expanded.
    FILENAME(const char* path);  // NOLINT: converts implicitly, as in the whole library
    // file when absolute, else dir ("." when empty) joined with file.
    FILENAME(const char* dir, const char* file);
    // dir, sub and file joined; "/./" collapsed.
    FILENAME(const char* dir, const char* sub, const char* file);
    FILENAME(const FILENAME& other);
    FILENAME& operator=(const char* path);       // separators only, no shell strings
    FILENAME& operator=(const FILENAME& other);  // separators only, keeps the other's StatBuf
    FILENAME& operator=(const STRING& text);     // with shell strings

    STRING JustPath() const;
    STRING JustFile() const;
    STRING FullPathAndFile() const;
    STRING RelPath(const char* base) const;
    int IsAbsPath() const;
    int RemoveIllegalCharacters(int keepSeparators, int replacement);
    FILENAME ExpandWindowsEnvironmentStrings() const;
    STRING& ExpandShellStrings();
    STRING AsShellStrings(int portable) const;

    int Exists() const;
    int NotExists() const { return !Exists(); }
    int IsReadable() const;
    int IsWriteable() const;
    int IsDirectory() const;
    int IsFile() const;
    int IsHidden() const;
    int IsReadOnly() const;
    // Hidden means a name that begins with "."; it cannot be changed by attributes, so SetHidden
    // succeeds only when the name already says what is asked.
    int SetHidden(int hidden);
    int SetReadOnly(int readOnly);
    unsigned long GetAttributes() const;
    // Applies the read-only bit; the others follow from the file and its name.
    int SetAttributes(unsigned long attributes);
    int IsOnNetwork() const;
    int Delete();
    int RenameTo(const char* newName, int replace);
    int MoveTo(const char* newName, int replace) { return RenameTo(newName, replace); }
    int CopyTo(const char* target, int overwrite);
    // An open file descriptor as a handle (see FileDescriptorOf), held exclusively; the caller
    // closes it. INVALID_HANDLE_VALUE when it cannot be opened.
    void* Win32fopen(const char* mode, unsigned long access, unsigned long disposition);
    int GetFileTime(SYSTEMTIME& utc) const;
    int GetFileTime(STRING& text) const;
    const FILESTAT* Stat();
    unsigned long GetModTime() const { return static_cast<unsigned long>(StatBuf.MTime); }
    void UpdateModTime() { Stat(); }
    int HasModTimeChanged() const;
    std::int64_t GetFileSize() const;
    STRING Load() const;

    static int ShellStringsInit();
    static int ShellStringSet(const char* name, const char* value, int notReversible);
};
