// The records and objects a terminal host hands to the emulation module: the session options
// record, the key event, the screen, output, session and code-page objects, and VekPublic, which
// ties them together. A host compiles against this header; the layouts are the host's ABI.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

class BINARY;

// A printer job as the host hands it out; 0 means none.
using VEKJOB = std::intptr_t;

// The session's options record. The module touches only the named fields; the rest belongs to the
// host. Offsets are fixed on every build (all fields are 32-bit or bytes).
struct SESSIONPROFILEDATA {
    char reserved0000[0x001C];
    std::int32_t sizeof_opts;  // must equal sizeof(SESSIONPROFILEDATA)
    char reserved0020[0x0C88 - 0x0020];
    std::int32_t steady_cursor;  // written by the module
    char reserved0C8C[0x0CA4 - 0x0C8C];
    std::int32_t answerback_enabled;
    char answerback[256];  // NUL-terminated bytes
    char reserved0DA8[0x1BC8 - 0x0DA8];
    std::int32_t emulation;  // written when VT52 mode is entered or left
    char reserved1BCC[0x2BF4 - 0x1BCC];
    std::int32_t capture_filter;  // 0: log raw sequences, else their text equivalents
    char reserved2BF8[0xA500 - 0x2BF8];
    std::int32_t default_background;
    std::int32_t default_foreground;
    char reservedA508[0xA524 - 0xA508];
    std::int32_t cursor_shape;
    std::int32_t columns;
    std::int32_t rows;
    char reservedA530[0xA574 - 0xA530];
    std::int32_t batch_scroll;
    std::int32_t codepage;
    char reservedA57C[0xA584 - 0xA57C];
};

static_assert(sizeof(SESSIONPROFILEDATA) == 42372);
static_assert(offsetof(SESSIONPROFILEDATA, sizeof_opts) == 0x001C);
static_assert(offsetof(SESSIONPROFILEDATA, steady_cursor) == 0x0C88);
static_assert(offsetof(SESSIONPROFILEDATA, answerback_enabled) == 0x0CA4);
static_assert(offsetof(SESSIONPROFILEDATA, answerback) == 0x0CA8);
static_assert(offsetof(SESSIONPROFILEDATA, emulation) == 0x1BC8);
static_assert(offsetof(SESSIONPROFILEDATA, capture_filter) == 0x2BF4);
static_assert(offsetof(SESSIONPROFILEDATA, default_background) == 0xA500);
static_assert(offsetof(SESSIONPROFILEDATA, default_foreground) == 0xA504);
static_assert(offsetof(SESSIONPROFILEDATA, cursor_shape) == 0xA524);
static_assert(offsetof(SESSIONPROFILEDATA, columns) == 0xA528);
static_assert(offsetof(SESSIONPROFILEDATA, rows) == 0xA52C);
static_assert(offsetof(SESSIONPROFILEDATA, batch_scroll) == 0xA574);
static_assert(offsetof(SESSIONPROFILEDATA, codepage) == 0xA578);

// A key as the host reports it to OnKey: six words, of which the module reads two.
struct KEYEVENT {
    std::int32_t word0;
    std::int32_t word1;
    std::int32_t flags;  // bit 0 character key, 1 special key, 3 Shift, 4 Ctrl, 5 Alt, 6 leave alone,
                         // 8-15 the character in code page 1252, 24-31 the scan code
    std::int32_t key;    // bits 0-7 the character, 16-31 the host key code
    std::int32_t word4;
    std::int32_t word5;
};
static_assert(sizeof(KEYEVENT) == 24);

// A window as a host without a window system keeps it: such a host's window handles point at one.
// The window reports (CSI t) read the main window through it.
struct VEKWINDOWRECORD {
    std::int32_t minimized;
    std::int32_t left, top, width, height;
    char title[256];  // NUL-terminated bytes
};

// The host objects are called through their tables of operations; the position of each operation
// in its table is part of the interface, so unused positions are held by placeholders. The host
// owns these objects: the module never deletes them, hence no virtual destructor.

// The screen: the host's cell buffer, cursor and window. Coordinates are 0-based (column, row).
class VekScreen {
public:
    virtual void Unused0() {}
    virtual void Unused1() {}
    virtual void Unused2() {}
    virtual void Unused3() {}
    virtual void Unused4() {}
    virtual void Unused5() {}
    // 6: reads up to *length bytes of a row from the column on, in the code page; sets *length.
    virtual int GetRowText(char* out, int* length, int column, int row, int codepage) = 0;
    virtual void Unused7() {}
    virtual void Unused8() {}
    virtual void GetCursor(int* column, int* row) = 0;  // 9
    virtual void Unused10() {}
    virtual void SetCodePage(int codepage) = 0;       // 11: following text is shown in it
    virtual void SetCursor(int column, int row) = 0;  // 12
    virtual void SetReverse(int on) = 0;              // 13: reverse-video screen
    // 14: n > 0 switches rendition n on, -n off, 0 all off; 9 and -9 protect and unprotect.
    virtual void SetAttribute(int code) = 0;
    virtual void SizeChanged(int columns, int rows) = 0;  // 15
    virtual void Unused16() {}
    // 17: scrolls the rectangle by count lines, direction 8 up, 2 down; freed lines are blank.
    virtual void ScrollRect(int left, int top, int right, int bottom, int count, int direction) = 0;
    // 18: moves count characters within a row.
    virtual void MoveChars(int sourceColumn, int sourceRow, int targetColumn, int targetRow, int count) = 0;
    virtual void Unused19() {}
    // 20: count copies of the character from the position on; the cursor stays.
    virtual void FillChars(int character, int count, int column, int row, int attribute) = 0;
    // 21: blanks count cells from the position on; flag 0 spares protected cells.
    virtual void BlankChars(int column, int row, int count, int flag, int fill) = 0;
    virtual void Unused22() {}
    virtual void Unused23() {}
    virtual void WriteText(const unsigned short* chars, int count) = 0;  // 24: at the cursor, advancing
    virtual void Unused25() {}
    virtual void Unused26() {}
    virtual void Unused27() {}
    // 28: kind 7 line size (row, 3-6; packed row range with 0 resets), 2 SNI flag, 8 iconify,
    // 9 window position.
    virtual void SetLineAttribute(int kind, int a, int b) = 0;
    virtual void Unused29() {}
    virtual void Unused30() {}
    virtual void ShowCursor(int visible) = 0;                    // 31
    virtual void SetCursorSize(int large, int shape) = 0;        // 32
    virtual void SetColors(int background, int foreground) = 0;  // 33; -1 leaves one unchanged

protected:
    ~VekScreen() = default;
};

// The line towards the remote computer.
class VekOutput {
public:
    virtual void Unused0() {}
    virtual void Unused1() {}
    virtual void Unused2() {}
    virtual void Unused3() {}
    virtual void Unused4() {}
    virtual void Unused5() {}
    virtual void Unused6() {}
    virtual void Unused7() {}
    virtual void Unused8() {}
    virtual void Unused9() {}
    virtual void Unused10() {}
    virtual void Unused11() {}
    virtual void Unused12() {}
    virtual void Unused13() {}
    virtual void Unused14() {}
    virtual void Unused15() {}
    virtual void Unused16() {}
    virtual void Unused17() {}
    virtual void Unused18() {}
    virtual void Unused19() {}
    virtual void Unused20() {}
    virtual void Unused21() {}
    virtual void Unused22() {}
    virtual void Unused23() {}
    virtual void Unused24() {}
    virtual void Unused25() {}
    virtual void Unused26() {}
    virtual int MetaAllowed() = 0;  // 27: nonzero lets the Meta handling run
    virtual void Unused28() {}
    virtual void Unused29() {}
    virtual void Unused30() {}
    virtual void Unused31() {}
    virtual void Unused32() {}
    virtual void Unused33() {}
    virtual int Transmit(const char* bytes, int count) = 0;  // 34; count -1: up to the NUL

protected:
    ~VekOutput() = default;
};

// The session: sequence state, screen size and the printer.
class VekSession {
public:
    virtual void Unused0() {}
    virtual void Unused1() {}
    virtual void Unused2() {}
    virtual void Unused3() {}
    virtual void Unused4() {}
    virtual void Unused5() {}
    virtual void Unused6() {}
    virtual void Unused7() {}
    virtual void Unused8() {}
    virtual void Unused9() {}
    virtual void Unused10() {}
    virtual void Unused11() {}
    virtual void Unused12() {}
    virtual void Unused13() {}
    virtual void Unused14() {}
    virtual void Unused15() {}
    virtual void Unused16() {}
    virtual void Unused17() {}
    virtual void Unused18() {}
    virtual void Unused19() {}
    virtual void Unused20() {}
    virtual void Unused21() {}
    virtual void Unused22() {}
    virtual void Unused23() {}
    virtual void Unused24() {}
    virtual void Unused25() {}
    virtual void Unused26() {}
    // 27: one step of the sequence recogniser; afterwards *state is as the emulation's
    // IsSequence leaves it.
    virtual int AdvanceSequence(int* state, int character, int flag) = 0;
    virtual void Unused28() {}
    virtual void Unused29() {}
    virtual void Unused30() {}
    virtual void Unused31() {}
    virtual void Unused32() {}
    virtual void Unused33() {}
    virtual void Unused34() {}
    virtual void Unused35() {}
    virtual void Unused36() {}
    virtual void Unused37() {}
    virtual void Unused38() {}
    virtual void Unused39() {}
    virtual void Unused40() {}
    virtual void Unused41() {}
    virtual void Unused42() {}
    virtual int SetScreenSize(int columns, int rows) = 0;  // 43; rows -1 keeps them
    virtual void Unused44() {}
    virtual void Unused45() {}
    virtual void Unused46() {}
    virtual void Unused47() {}
    // 48: code 0 returns the printer-controller job (0 = off), 3 text shown without a job,
    // 4 ends the job, 5 opens one and returns it.
    virtual VEKJOB PrinterControl(int code, int arg) = 0;

protected:
    ~VekSession() = default;
};

// Conversion of bytes in a code page to 16-bit characters.
class VekCodePages {
public:
    virtual unsigned short ToWide(int codepage, int byte) = 0;  // 0

protected:
    ~VekCodePages() = default;
};

// The host's public record. Members sit at fixed word positions: the byte offsets of a 32-bit
// build, and the same order with wider words elsewhere. The functions are called only from inside
// the instance's operations, on the host's thread.
struct VekPublic {
    void* reserved00[3];
    HWND* MainWindow;   // window reports
    HWND* OwnerWindow;  // owner of message boxes
    void* reserved14[4];
    SESSIONPROFILEDATA* popts;
    void* reserved28[12];
    VekScreen* Screen;
    VekOutput* Output;
    void* reserved60;
    VekSession* Session;
    void* reserved68;
    VekCodePages* CodePages;
    void* reserved70[10];
    int (*PrintData)(VEKJOB job, const char* bytes, int count);
    void* reserved9C;
    int (*LogSequence)(const char* bytes, int count);
    int (*LogText)(const unsigned short* chars, int count);
    int (*SendInput)(const unsigned short* chars, int count);
    BINARY (*GetAnswerback)();
    void (*Beep)();
    void (*EmulationChanged)();  // the host re-reads popts->emulation and switches
    void (*SetLed)(int led, int on, int flag);
    void (*ShowLeds)(int flag);
};

// Word position of a 32-bit byte offset.
constexpr std::size_t VekOffset(std::size_t offset32) {
    return offset32 / 4 * sizeof(void*);
}

static_assert(offsetof(VekPublic, MainWindow) == VekOffset(0x0C));
static_assert(offsetof(VekPublic, OwnerWindow) == VekOffset(0x10));
static_assert(offsetof(VekPublic, popts) == VekOffset(0x24));
static_assert(offsetof(VekPublic, Screen) == VekOffset(0x58));
static_assert(offsetof(VekPublic, Output) == VekOffset(0x5C));
static_assert(offsetof(VekPublic, Session) == VekOffset(0x64));
static_assert(offsetof(VekPublic, CodePages) == VekOffset(0x6C));
static_assert(offsetof(VekPublic, PrintData) == VekOffset(0x98));
static_assert(offsetof(VekPublic, LogSequence) == VekOffset(0xA0));
static_assert(offsetof(VekPublic, LogText) == VekOffset(0xA4));
static_assert(offsetof(VekPublic, SendInput) == VekOffset(0xA8));
static_assert(offsetof(VekPublic, GetAnswerback) == VekOffset(0xAC));
static_assert(offsetof(VekPublic, Beep) == VekOffset(0xB0));
static_assert(offsetof(VekPublic, EmulationChanged) == VekOffset(0xB4));
static_assert(offsetof(VekPublic, SetLed) == VekOffset(0xB8));
static_assert(offsetof(VekPublic, ShowLeds) == VekOffset(0xBC));
static_assert(sizeof(VekPublic) == VekOffset(0xC0));
