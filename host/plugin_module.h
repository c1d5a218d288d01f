// An emulation module as a host sees it: loaded by its module name, asked for the emulations it
// offers, and asked to create instances. Unloaded when the object goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "plavan/emulatorbase.h"

namespace vekhost {

struct EMULATIONENTRY {
    std::string name;
    int number;
    int index;  // what emu_Initialize takes
};

class PluginModule {
public:
    // Null when the module cannot be loaded or lacks an export; Error() of the loader says why.
    static std::unique_ptr<PluginModule> Load(const char* name, std::string* error = nullptr);
    // The module at name, loaded once for the whole process; a program that cannot go on without
    // it (benchmark, fuzz target) stops with the loader's message when it is missing.
    static const PluginModule& Shared(const char* name);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    int Intro(int version, char* names, int* numbers) const { return intro_(version, names, numbers); }
    EmulatorBase* Initialize(void* const* host, int index) const { return initialize_(host, index); }

    // The offered emulations, from emu_Intro with the current interface version.
    const std::vector<EMULATIONENTRY>& Emulations() const { return emulations_; }
    int IndexOf(int number) const;  // -1 when not offered
    std::string Path() const;
    // The loaded module: its resources hold the emulations' options pages.
    HINSTANCE Handle() const { return handle_; }

private:
    PluginModule() = default;

    HINSTANCE handle_ = nullptr;
    EMU_INTRO intro_ = nullptr;
    EMU_INITIALIZE initialize_ = nullptr;
    std::vector<EMULATIONENTRY> emulations_;
};

}  // namespace vekhost
