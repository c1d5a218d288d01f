/*
 * Loads an emulation module, looks up its emu_Intro and emu_Initialize exports and records the
 * emulations it offers; the destructor frees the module. Load returns null before asking for
 * emulations when the module or either export is missing. Shared keeps one loaded module for the
 * whole process.
 */
#include "host/plugin_module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/module.h"

namespace vekhost {

const PluginModule& PluginModule::Shared(const char* name) {
    // A function-local static is built only once, so only the first call's name is loaded; later
    // calls get that module whatever name they pass.
    static const std::unique_ptr<PluginModule> module = [name] {
        std::string error;
        auto loaded = Load(name, &error);
        if (!loaded) {
            std::fprintf(stderr, "cannot load %s: %s\n", name, error.c_str());
            std::abort();
        }
        return loaded;
    }();
    return *module;
}

std::unique_ptr<PluginModule> PluginModule::Load(const char* name, std::string* error) {
    std::unique_ptr<PluginModule> module(new PluginModule);
    module->handle_ = platform::LoadModule(name);
    if (module->handle_) {
        module->intro_ = reinterpret_cast<EMU_INTRO>(platform::FindSymbol(module->handle_, "emu_Intro"));
        module->initialize_ =
            reinterpret_cast<EMU_INITIALIZE>(platform::FindSymbol(module->handle_, "emu_Initialize"));
    }
    if (!module->handle_ || !module->intro_ || !module->initialize_) {
        if (error) *error = platform::ModuleError();
        return nullptr;
    }
    char names[VEK_NAMESMAX] = {};
    int numbers[VEK_MAXEMULATIONS] = {};
    const int count = module->intro_(VEK_INTERFACE_VERSION, names, numbers);
    const char* name_at = names;
    // names holds the names back to back, each ending in a NUL. The walk stops at the reported
    // count, the array's size or an empty name, and each entry's index is its position in that
    // list.
    for (int i = 0; i < count && i < VEK_MAXEMULATIONS && *name_at; ++i) {
        module->emulations_.push_back({name_at, numbers[i], i});
        name_at += std::strlen(name_at) + 1;
    }
    return module;
}

PluginModule::~PluginModule() {
    platform::FreeModule(handle_);
}

int PluginModule::IndexOf(int number) const {
    for (const EMULATIONENTRY& e : emulations_)
        if (e.number == number) return e.index;
    return -1;
}

std::string PluginModule::Path() const {
    return platform::ModulePath(handle_);
}

}  // namespace vekhost
