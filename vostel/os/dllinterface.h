// DLLINTERFACE: a library loaded by name for as long as the object lives, with one function
// resolved at construction and others on request. The window classes use it for optional parts
// of the system (themes, help); it is internal to the library.
#pragma once

#include "platform/win_types.h"

class DLLINTERFACE {
public:
    explicit DLLINTERFACE(const char* dllName, const char* functionName = nullptr);
    ~DLLINTERFACE();
    DLLINTERFACE(const DLLINTERFACE&) = delete;
    DLLINTERFACE& operator=(const DLLINTERFACE&) = delete;

    // The named function, or with a null name the one resolved at construction; null if missing.
    void* GetFunction(const char* name = nullptr);
    // Null when the library could not be loaded.
    HINSTANCE GetHandle() const { return hDll; }

private:
    HINSTANCE hDll = nullptr;
    void* pFunction = nullptr;
};
