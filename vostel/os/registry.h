// REGISTRY: one open registry key with typed reads and writes of its values, the list of its
// value names, copying of values to another key and access tests. Keys are named by a base path
// and an application name joined by NameFromBaseAndApp, the one rule every caller shares.
#pragma once

#include "platform/registry_store.h"
#include "vostel/core/binary.h"
#include "vostel/core/string.h"
#include "vostel/core/stringarray.h"

// How Init opens the key.
enum REGISTRYFLAGS {
    REGISTRY_READ = 256,    // an existing key, for reading
    REGISTRY_WRITE = 257,   // an existing key, for writing
    REGISTRY_CREATE = 258,  // the key, created with its missing parents if need be, for everything
};

class REGISTRY {
public:
    HKEY hkApp = nullptr;   // the open key; null if it could not be opened or after CloseHandle
    HKEY hkBase = nullptr;  // the root it was opened under
    STRING KeyName;         // its path below the root; null if it could not be opened

    REGISTRY(HKEY root, const char* base, const char* app, REGISTRYFLAGS flags);
    // root 0 is the machine root, 1 the current user's, anything else the root key itself. Opens
    // with REGISTRY_CREATE.
    REGISTRY(const char* app, const char* base, int root);
    ~REGISTRY();
    REGISTRY(const REGISTRY&) = delete;
    REGISTRY& operator=(const REGISTRY&) = delete;

    void CloseHandle();
    STRING GetKeyName() const { return KeyName; }

    // Text values are stored with their terminating zero.
    int Write(const char* name, const char* text);
    int Write(const char* name, const STRING& text);
    int Write(const char* name, const void* data, int len);
    int Write(const char* name, const BINARY& data);
    int Write(const char* name, const void* data, unsigned long* len);
    int WriteDword(const char* name, unsigned long value);

    // Reads into buf of capacity *len; *len becomes the size read (0 on failure) and a zero byte
    // follows the data when there is room.
    int Read(const char* name, void* buf, unsigned long* len);
    int Read(const char* name, void* buf, int capacity);
    // The value's bytes, at most 8192; a text value without its terminating zero; null on failure.
    BINARY Read(const char* name);
    // 1 only for a value of exactly four bytes that is not text.
    int ReadDword(const char* name, unsigned long* value);
    int ReadDword(const char* name, int* value);
    unsigned long ReadDword(const char* name);

    int DeleteValue(const char* name);
    int DeleteKey(const char* subkey, int withSubkeys);

    // The names of the key's values (not of its sub-keys).
    STRINGARRAY EnumKeyNames();
    int EnumKeyNames(STRING& out);

    int CopyTo(REGISTRY& target, int overwrite);
    int CopyTo(HKEY root, const char* keyName, int overwrite);
    int CopyTo(HKEY root, const char* base, const char* app, int overwrite);

    static int TestAccess(HKEY root, const char* base, const char* app, REGISTRYFLAGS flags);
    static int TestAccess(HKEY root, const char* keyName, REGISTRYFLAGS flags);

protected:
    void Init(HKEY root, const char* base, const char* app, REGISTRYFLAGS flags);
    static STRING NameFromBaseAndApp(const char* base, const char* app);
};
