/*
 * Wraps the dynamic loader so that module handles behave like counted library handles. Open calls
 * dlopen and records each success in a registry of load counts guarded by a mutex; FreeModule
 * lowers the count and calls dlclose. IsModule, FindSymbol and ModulePath accept a handle only
 * while it is registered or is the program's own. ModuleFileName first normalises a name, which is
 * then looked up in a folder, exactly or ignoring case, before falling back to the loader's
 * search.
 */
#include "platform/module.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/paths.h"
#include "platform/process.h"

namespace platform {

namespace {

// Per thread, so a failure on one thread does not overwrite the text another thread is about to
// read.
thread_local std::string lastError;

// Handles LoadModule gave out, with their load counts.
std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}
// The map is allocated and never deleted, so it stays usable from static destructors. dlopen gives
// the same handle for a library already loaded, so repeated loads raise one entry's count.
std::map<void*, int>& Registry() {
    static auto* loaded = new std::map<void*, int>;
    return *loaded;
}

void NoteError() {
    const char* text = dlerror();
    lastError = text ? text : "unknown loader error";
}

void* Open(const std::string& path) {
    // Clears any earlier loader error so that NoteError reports this call's.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        NoteError();
        return nullptr;
    }
    std::lock_guard lock(RegistryMutex());
    ++Registry()[handle];
    return handle;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const std::size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

// The entry of folder whose name equals file but for case; "" when there is none or several.
std::string FindIgnoringCase(const std::string& folder, const std::string& file) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return {};
    std::string found;
    int matches = 0;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, file.c_str()) == 0) {
            found = entry->d_name;
            ++matches;
        }
    }
    closedir(dir);
    // Several case variants, such as a.so and A.so, count as no match rather than picking one of
    // them.
    return matches == 1 ? found : std::string();
}

link_map* MapOf(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
    return map;
}

// name with "\" read as "/" and the suffix rules applied; the position of its last separator.
std::string ModuleFileName(const char* name, std::size_t& slash) {
    std::string file = name;
    for (char& c : file) {
        if (c == kForeignSeparator) c = kPathSeparator;
    }
    slash = file.rfind(kPathSeparator);
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    // "sub\Foo.DLL" becomes "sub/Foo.so" with slash 3; "foo" becomes "foo.so"; "foo.so.1" stays as
    // it is.
    if (EndsWithNoCase(base, ".dll")) {
        file.resize(file.size() - 4);
        file += kModuleSuffix;
    } else if (base.find('.') == std::string::npos) {
        file += kModuleSuffix;
    }
    return file;
}

// The module file in folder (ending in a separator), exactly or ignoring case; null if none.
HINSTANCE OpenInFolder(const std::string& folder, const std::string& file, bool& found) {
    // found stays true once a file matches, even if dlopen then fails, so callers search no
    // further and the error text stays dlopen's.
    found = true;
    if (access((folder + file).c_str(), F_OK) == 0) return Open(folder + file);
    const std::string other = FindIgnoringCase(folder, file);
    if (!other.empty()) return Open(folder + other);
    found = false;
    return nullptr;
}

}  // namespace

HINSTANCE LoadModule(const char* name) {
    if (!name || !*name) {
        lastError = "no module name";
        return nullptr;
    }
    std::size_t slash = 0;
    const std::string file = ModuleFileName(name, slash);
    // A name with a folder part goes to dlopen as it is, without the folder search.
    if (slash != std::string::npos) return Open(file);

    const std::string program = ExecutablePath();
    const std::size_t folderEnd = program.rfind(kPathSeparator);
    if (folderEnd != std::string::npos) {
        bool found = false;
        HINSTANCE module = OpenInFolder(program.substr(0, folderEnd + 1), file, found);
        if (found) return module;
    }
    // When the file is not in the program's folder, dlopen searches its usual path for the bare
    // file name.
    return Open(file);
}

HINSTANCE LoadModuleFrom(const std::string& folder, const char* name) {
    if (!name || !*name || folder.empty()) {
        lastError = "no module name or folder";
        return nullptr;
    }
    std::size_t slash = 0;
    const std::string file = ModuleFileName(name, slash);
    if (slash != std::string::npos) {
        lastError = std::string("not a plain module name: ") + name;
        return nullptr;
    }
    std::string dir = folder;
    if (dir.back() != kPathSeparator) dir += kPathSeparator;
    bool found = false;
    HINSTANCE module = OpenInFolder(dir, file, found);
    if (!found) lastError = dir + file + ": no such module";
    return module;
}

void* FindSymbol(HINSTANCE module, const char* cname) {
    if (!module || !cname) {
        lastError = "no module or no name";
        return nullptr;
    }
    if (!IsModule(module)) {
        lastError = "not a loaded module";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(module, cname);
    if (!address) {
        NoteError();
        return nullptr;
    }
    // dlsym also searches the libraries the module uses; only the module's own exports count.
    Dl_info info{};
    link_map* owner = nullptr;
    // dladdr1 reports the link map of the object that contains the address; a symbol resolved from
    // a dependency has a different map and is refused.
    if (dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 ||
        owner != MapOf(module)) {
        lastError = std::string("undefined symbol: ") + cname;
        return nullptr;
    }
    return address;
}

bool FreeModule(HINSTANCE module) {
    if (!module) return false;
    {
        std::lock_guard lock(RegistryMutex());
        auto it = Registry().find(module);
        if (it == Registry().end()) return false;
        // The entry is removed at the last free, so IsModule then rejects the handle; dlclose runs
        // outside the lock.
        if (--it->second == 0) Registry().erase(it);
    }
    dlclose(module);
    return true;
}

std::string ModulePath(HINSTANCE module) {
    // A null handle and the program's handle both give the executable's path; other handles give
    // the loader's recorded name, made absolute when realpath succeeds.
    if (!module || module == ProgramModule()) return ExecutablePath();
    if (!IsModule(module)) return {};
    link_map* map = MapOf(module);
    if (!map || !map->l_name) return {};
    char resolved[PATH_MAX];
    return realpath(map->l_name, resolved) ? std::string(resolved) : std::string(map->l_name);
}

HINSTANCE ProgramModule() {
    // dlopen of null gives the main program's handle; it is opened once and is not put in the
    // registry, so FreeModule returns false for it.
    static void* const program = dlopen(nullptr, RTLD_NOW);
    return program;
}

bool IsModule(HINSTANCE module) {
    if (!module) return false;
    if (module == ProgramModule()) return true;
    std::lock_guard lock(RegistryMutex());
    return Registry().count(module) > 0;
}

std::string ModuleError() {
    return lastError;
}

}  // namespace platform
