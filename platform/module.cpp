#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/paths.h"
#include "platform/process.h"

namespace platform {

namespace {

thread_local std::string lastError;

void NoteError() {
    const char* text = dlerror();
    lastError = text ? text : "unknown loader error";
}

void* Open(const std::string& path) {
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) NoteError();
    return handle;
}

}  // namespace

HINSTANCE LoadModule(const char* name) {
    if (!name || !*name) {
        lastError = "no module name";
        return nullptr;
    }
    std::string file = name;
    const std::size_t slash = file.rfind(kPathSeparator);
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    if (base.find('.') == std::string::npos) file += kModuleSuffix;
    if (slash != std::string::npos) return Open(file);

    const std::string program = ExecutablePath();
    const std::size_t folderEnd = program.rfind(kPathSeparator);
    if (folderEnd != std::string::npos) {
        const std::string beside = program.substr(0, folderEnd + 1) + file;
        if (access(beside.c_str(), F_OK) == 0) return Open(beside);
    }
    return Open(file);
}

void* FindSymbol(HINSTANCE module, const char* cname) {
    if (!module || !cname) return nullptr;
    dlerror();
    void* address = dlsym(module, cname);
    if (!address) NoteError();
    return address;
}

void FreeModule(HINSTANCE module) {
    if (module) dlclose(module);
}

std::string ModulePath(HINSTANCE module) {
    if (!module) return ExecutablePath();
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    char resolved[PATH_MAX];
    return realpath(map->l_name, resolved) ? std::string(resolved) : std::string(map->l_name);
}

std::string ModuleError() {
    return lastError;
}

}  // namespace platform
