/*
 * Loads a module by name when constructed and frees it in the destructor. One symbol is looked up
 * at construction and cached; GetFunction returns that cached symbol, or looks up a named one on
 * each call, and logs every result.
 */
#include "vostel/os/dllinterface.h"

#include <cstdint>

#include "platform/module.h"
#include "vostel/os/logit.h"

namespace {

// Log lines show handles and addresses as eight hex digits, as they always have.
unsigned Low32(const void* pointer) {
    // Keeps only the low 32 bits of the address.
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}

}  // namespace

DLLINTERFACE::DLLINTERFACE(const char* dllName, const char* functionName) {
    LOGIT("DLLINTERFACE::DLLINTERFACE\n");
    hDll = platform::LoadModule(dllName);
    // The cached symbol is looked up only when the module loaded and a name was given.
    if (hDll && functionName) pFunction = platform::FindSymbol(hDll, functionName);
    LOGIT("DLLINTERFACE::DLLINTERFACE done, hdll= %08x\n", Low32(hDll));
}

DLLINTERFACE::~DLLINTERFACE() {
    if (hDll) platform::FreeModule(hDll);
}

void* DLLINTERFACE::GetFunction(const char* name) {
    // A null name returns the cached symbol; a name asked of an unloaded module gives null.
    void* function = name ? (hDll ? platform::FindSymbol(hDll, name) : nullptr) : pFunction;
    LOGIT("DLLINTERFACE::GetFunction %s returns %08x\n", name ? name : "<NULL>", Low32(function));
    return function;
}
