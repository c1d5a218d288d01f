// The instance interface of an emulation module: PluginObject, the table every plug-in object has,
// and EmulatorBase, the table of an emulation instance. A host reaches an instance only through
// these operations; their order in the table is part of the interface. Also the two exports.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "plavan/vekpublic.h"

// Room a host provides for the texts the instance writes (options, names, terminal types).
inline constexpr int VEK_TEXTMAX = 300;

class PluginObject {
public:
    virtual ~PluginObject() = default;  // 0
    // 1 and 2 mean nothing at this level; emulations give them their sense.
    virtual int SetOptions(const char* /*options*/) { return 0; }
    virtual void GetOptions(char* /*out*/) {}
    virtual void GetDefaultOptions(char* out) = 0;  // 3
    virtual void GetName(char* out) = 0;            // 4
    virtual int Unused5(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Unused6(std::intptr_t, std::intptr_t) { return 0; }
    // 7: the options page's dialog procedure. The default leaves every message to the dialog
    // layer's default handling, which reports "not handled".
    virtual std::intptr_t OptionsDlgProc(HWND /*window*/, unsigned /*message*/, std::uintptr_t /*word*/,
                                         std::intptr_t /*data*/) {
        return 0;
    }
    virtual int SetOptionsBuffer(char* buffer) = 0;  // 8
};

class EmulatorBase : public PluginObject {
public:
    int SetOptions(const char* options) override = 0;  // 1: 1 = not for this emulation, 0 = applied
    void GetOptions(char* out) override = 0;           // 2
    void GetDefaultOptions(char* out) override = 0;    // 3
    void GetName(char* out) override = 0;              // 4
    virtual int Reset(const char* options) = 0;        // 9
    virtual void Idle() = 0;                           // 10
    // 11: received characters; count -1 means up to the NUL.
    virtual void Receive(const unsigned short* chars, int count) = 0;
    // 12: one recogniser step; 1 when the character belongs to a sequence.
    virtual int IsSequence(int* state, int character) = 0;
    virtual int GetTerminalType(int which, char* out) = 0;                    // 13
    virtual int OnKey(const KEYEVENT* key) = 0;                               // 14: 1 when consumed
    virtual int GetCapabilities(int mask) { return CapabilityFlags & mask; }  // 15
    virtual int Unused16(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Unused17(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Unused18(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Unused19(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Unused20(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Unused21(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Unused22(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Unused23(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Unused24(int* out) {
        if (out) *out = 0;
        return 0;
    }
    virtual int Unused25(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Unused26(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Resize(int /*columns*/, int /*rows*/) { return 0; }                     // 27
    virtual int SendKey(const char* /*name*/) { return 0; }                             // 28
    virtual int ReceiveString(const unsigned short* /*chars*/) { return 0; }            // 29
    virtual int SendData(const unsigned short* /*chars*/, int /*count*/) { return 0; }  // 30
    virtual int Unused31(std::intptr_t, std::intptr_t) { return 0; }
    virtual int Unused32(std::intptr_t, std::intptr_t) { return 0; }

protected:
    int CapabilityFlags = 0;
};

// The interface version a host passes to emu_Intro (low 16 bits).
inline constexpr int VEK_INTERFACE_VERSION = 0x548;
// Room a host provides for emu_Intro's names (seven names with their NULs and one more NUL).
inline constexpr int VEK_NAMESMAX = 64;
inline constexpr int VEK_MAXEMULATIONS = 8;

// The module's exports, looked up by these C names.
extern "C" {
using EMU_INTRO = int (*)(int version, char* names, int* numbers);
// host points at two words: the VekPublic pointer and one the module does not use.
using EMU_INITIALIZE = EmulatorBase* (*)(void* const* host, int index);
}
