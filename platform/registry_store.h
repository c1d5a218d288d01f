// The registry of the original platform, kept in REGEDIT4 files: one per root in the folder named
// by HALVO_REGISTRY (else $XDG_DATA_HOME/halvo/registry). Every change rewrites its file
// atomically under a lock that all processes share, so concurrent writers lose nothing and a
// crash leaves the old file or the new one. Results are the original platform's error codes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A registry key: one of the predefined roots or a key opened below one. Opaque.
struct HKEY__;
using HKEY = HKEY__*;

// The predefined roots, with the original platform's numbers. The classes root is a view of
// "Software\Classes" below the machine root.
#define HKEY_CLASSES_ROOT \
    (reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000000u))))
#define HKEY_CURRENT_USER \
    (reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000001u))))
#define HKEY_LOCAL_MACHINE \
    (reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000002u))))

namespace platform {

// Value types, numbered as on the original platform.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegString = 1;
inline constexpr std::uint32_t kRegExpandString = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiString = 7;

// Error codes of the original platform that the store returns.
inline constexpr long kRegOk = 0;
inline constexpr long kRegNotFound = 2;       // ERROR_FILE_NOT_FOUND
inline constexpr long kRegAccessDenied = 5;   // ERROR_ACCESS_DENIED
inline constexpr long kRegInvalidHandle = 6;  // ERROR_INVALID_HANDLE
inline constexpr long kRegOutOfMemory = 8;    // ERROR_NOT_ENOUGH_MEMORY
inline constexpr long kRegDiskFull = 112;     // ERROR_DISK_FULL
inline constexpr long kRegInvalidName = 87;   // ERROR_INVALID_PARAMETER
inline constexpr long kRegMoreData = 234;     // ERROR_MORE_DATA
inline constexpr long kRegIoFailed = 1016;    // ERROR_REGISTRY_IO_FAILED
inline constexpr long kRegKeyDeleted = 1018;  // ERROR_KEY_DELETED

// The folder of the registry files as the environment names it now.
std::string RegistryDir();

// Opens an existing key below parent (a root or an open key); an empty subKey opens parent
// itself again. write asks for the right to change it: refused when the registry file or its
// folder may not be written.
long RegOpen(HKEY parent, std::string_view subKey, bool write, HKEY* out);

// Opens subKey below parent for reading and writing, creating it and its missing parents.
long RegCreate(HKEY parent, std::string_view subKey, HKEY* out);

// Closes a key opened by RegOpen or RegCreate; closing a root does nothing.
long RegClose(HKEY key);

// Sets a value (an empty name is the key's default value). type is kRegString, kRegBinary, ...;
// data is stored as given. Names may not hold line breaks.
long RegSetValue(HKEY key, std::string_view name, std::uint32_t type, std::string_view data);

// Reads a value's type and bytes.
long RegGetValue(HKEY key, std::string_view name, std::uint32_t* type, std::string* data);

long RegDeleteValue(HKEY key, std::string_view name);

// Deletes the sub-key subKey of key. Without withSubkeys a key that has sub-keys stays and the
// result is kRegAccessDenied. An empty subKey is refused, so that a missing name never wipes a
// whole tree.
long RegDeleteKey(HKEY key, std::string_view subKey, bool withSubkeys);

// The names of the key's values in the order they were first written; of its sub-keys in name
// order.
long RegValueNames(HKEY key, std::vector<std::string>* names);
long RegSubkeyNames(HKEY key, std::vector<std::string>* names);

// Receives the store's reports of damaged files (one line each, without a line end); an empty
// function restores the default, which writes them to standard error. Returns the old one.
using RegReporter = std::function<void(const std::string&)>;
RegReporter SetRegReporter(RegReporter reporter);

}  // namespace platform
