// PLAVAN: one terminal emulation instance, created by emu_Initialize for one host session. It keeps
// the terminal state (cursor, margins, modes, character sets, tab stops) and gives every received
// character and typed key its meaning; the screen and the line belong to the host.
#pragma once

#include <array>
#include <cstdint>

#include "plavan/emulatorbase.h"
#include "plavan/vekpublic.h"

namespace plavan {

inline constexpr unsigned short ESC = 0x1B;
inline constexpr unsigned short CSI = 0x9B;

// A control sequence after parsing: up to 11 parameters, the private marker and the final.
struct CSIPARAMS {
    static constexpr int kMax = 11;
    static constexpr int kValueMax = 99999;  // larger numbers are held at this value
    int P[kMax] = {};
    int Count = 0;         // parameters present (1 + number of ";", at most 11)
    bool Private = false;  // "?" or ">" after CSI
    bool NoParams = false;
    bool HasSemicolon = false;
    unsigned short Final = 0;
    const unsigned short* Text = nullptr;  // the whole sequence, beginning with CSI
    int Length = 0;

    bool Contains(unsigned short c) const;
    // Parameters to walk through: at least one (0 when there are none).
    int Walk() const { return NoParams || Count < 1 ? 1 : Count; }
};

// Parses a control sequence; its first character (CSI, or the "[" of ESC [) is not looked at.
CSIPARAMS ParseControlSequence(const unsigned short* seq, int length);

// Length of a NUL-terminated 16-bit text.
int WideLength(const unsigned short* text);

}  // namespace plavan

class PLAVAN : public EmulatorBase {
public:
    PLAVAN(::VekPublic* host, int emulationNumber);
    ~PLAVAN() override = default;
    PLAVAN(const PLAVAN&) = delete;
    PLAVAN& operator=(const PLAVAN&) = delete;

    // The table of operations.
    int SetOptions(const char* options) override;
    void GetOptions(char* out) override;
    void GetDefaultOptions(char* out) override;
    void GetName(char* out) override;
    std::intptr_t OptionsDlgProc(HWND page, unsigned message, std::uintptr_t word, std::intptr_t data) override;
    int SetOptionsBuffer(char* buffer) override;
    int Reset(const char* options) override;
    void Idle() override {}
    void Receive(const unsigned short* chars, int count) override;
    int IsSequence(int* state, int character) override;
    int GetTerminalType(int which, char* out) override;
    int OnKey(const KEYEVENT* key) override;
    int GetCapabilities(int mask) override;
    int Resize(int columns, int rows) override;
    int SendKey(const char* name) override;
    int ReceiveString(const unsigned short* chars) override;
    int SendData(const unsigned short* chars, int count) override;

    // Runs one complete sequence; returns the text equivalent of its cursor movement for the
    // capture log, or null.
    const char* ExecuteSequence(const unsigned short* ctrlseq, int emulation);
    const char* ExecuteSequence(const char* ctrlseq, int emulation);

private:
    // Recogniser (recogniser.cpp).
    const unsigned short* ReceiveText(const unsigned short* at, const unsigned short* end);
    const unsigned short* ReceiveSequence(const unsigned short* at, const unsigned short* end);
    void CompleteSequence();
    void BatchScroll(const unsigned short* chars, int count);
    void PrintRun(const unsigned short* begin, const unsigned short* end);

    // Interpreter (sequence.cpp): rewriting and dispatch.
    int Vt52ToAnsi(const unsigned short* in, unsigned short* out, int capacity) const;
    // After the printer check; length is that of the NUL-terminated sequence (below 1024).
    const char* Interpret(const unsigned short* seq, int length, int emulation);
    const char* ExecuteEscape(const unsigned short* seq, int length, int emulation);
    const char* ExecuteControl(const plavan::CSIPARAMS& p, int emulation);

    // Text and control characters (text.cpp, controls.cpp).
    void PrintText(const unsigned short* chars, int count);
    void WriteChars(const unsigned short* chars, int count);
    void ControlChar(unsigned short c, int log);
    void Wrap();

    // Character sets (translate.cpp).
    int TranslateRun(unsigned short* chars, int count);
    int PlainRunCodePage(const unsigned short* chars, int count);
    int TranslateTyped(int character) const;
    unsigned short CodePageChar(int codepage, unsigned char byte);
    void SingleShiftTo(int set);

    // Cursor, erasing and scrolling (cursor.cpp).
    void ReadCursor();
    void MoveCursor(int column, int row);
    void Index(bool newLine, bool attributeSwitch);
    void ReverseIndex();
    const char* CursorPosition(const plavan::CSIPARAMS& p, bool rowOnly);
    const char* EraseInDisplay(const plavan::CSIPARAMS& p, int emulation);
    void EraseInLine(const plavan::CSIPARAMS& p, int emulation);
    void EraseRect(int left, int top, int right, int bottom, int flag);
    void ScrollRect(int left, int top, int right, int bottom, int count, int direction);
    void ResetLineSizes(int firstRow, int lastRow);
    bool TabStop(int column) const;
    void SetTabStop(int column, bool on);
    void CheckScreenState();

    // Editing within a row and the scrolling region (editing.cpp).
    void InsertChars(int count);
    void DeleteChars(int count);
    void EraseChars(int count);
    void ScrollFromCursor(int count, int direction);
    void ScrollRegion(int count, int direction);
    void SetScrollingRegion(const plavan::CSIPARAMS& p);

    // Renditions, colours and the saved cursor (rendition.cpp).
    void SelectGraphicRendition(const plavan::CSIPARAMS& p, int emulation);
    void SaveCursor();
    void RestoreCursor();

    // Modes, LEDs and character protection (modes.cpp).
    void SetModes(const plavan::CSIPARAMS& p, bool on, int emulation);
    void LoadLeds(const plavan::CSIPARAMS& p);

    // Replies to the host computer (reports.cpp).
    const char* Report(const plavan::CSIPARAMS& p, int emulation);
    void DeviceAttributes(const plavan::CSIPARAMS& p, int emulation);
    void StatusReport(const plavan::CSIPARAMS& p);
    void WindowOperation(const plavan::CSIPARAMS& p, int emulation);
    void Identify(int emulation);
    void Reply(const char* bytes, int count);

    // Keys (keyboard.cpp).
    int SendChar(unsigned short c);

    // Printer (printer.cpp).
    VEKJOB PrinterJob() const { return VekPublic->Session->PrinterControl(0, 0); }
    bool VTprints(const unsigned short* chars, int count);
    void PrintSequence(VEKJOB job, const unsigned short* seq);
    static bool IsEndOfPrinting(const unsigned short* seq);
    void PrintRows(bool cursorRowOnly);

    // Options and reset (options.cpp, reset.cpp).
    bool HasOption(const char* token) const;
    void ApplyOptions();
    void StoreOptions(const char* text);
    void FullReset(int emulation, const char* options);
    int SessionColumns() const;
    int SessionRows() const;

    // The members, in the order of the instance record.
    int EmulationNumber;
    ::VekPublic* VekPublic;
    int CursorX = 0, CursorY = 0;
    int SavedX = 0, SavedY = 0;
    int Background = 0, Foreground = 7;
    int Attributes = 0;  // bit n while rendition n is on
    int Columns = 80, Rows = 24;
    int TopMargin = 0, BottomMargin = 23;
    int LedState = 0x100;
    int NewLineMode = 0, InsertMode = 0, CursorKeyMode = 0, Controls8Bit = 0, PrintExtent = 0, KeypadMode = 0,
        OriginMode = 0, AutoWrap = 1;
    int ReturnEmulation = 0;
    int G[4] = {1, 1, 1, 1};
    int GL = 0, SingleShift = -1, GR = 1;
    struct SAVEDSTATE {
        int Background = 0, Foreground = 7, Attributes = 0, OriginMode = 0, AutoWrap = 1, G0 = 1;
        unsigned short PendingWrap = 0;
        int PendingX = 0, PendingY = 0;  // where the pending character was written
    } Saved;
    int ShownCodePage = -1;
    unsigned short PendingWrap = 0;
    int PendingX = 0, PendingY = 0;
    unsigned char TabStops[50] = {};
    char Options[256] = {};
    int SequenceState = 0;
    unsigned short CurrentSequence[1024] = {};
    unsigned short* CurrentSequencePtr = CurrentSequence;
    char* OptionsBuffer = nullptr;
    int MetaState = 0;

    // The host's code pages as tables, filled on first use: one call per byte instead of one per
    // received character.
    struct CODEPAGETABLE {
        int CodePage = -1;
        std::array<unsigned short, 256> Chars{};
    };
    std::array<CODEPAGETABLE, 4> CodePageTables;
    int NextCodePageTable = 0;
    // The sets in GL and GR composed with their code pages: received byte to shown character.
    struct SETTABLE {
        int Left = -1, Right = -1, CodePage = -1;
        bool AsciiSame = false;  // 0x00-0x7F come out as they went in
        std::array<unsigned short, 256> Chars{};
    };
    std::array<SETTABLE, 6> SetTables;
    int NextSetTable = 0;
    int LastSetTable = 0;  // the one found last, looked at first
    const SETTABLE& SetTable(int left, int right, int sessionCodePage);
    const SETTABLE& FindSetTable(int left, int right, int sessionCodePage);  // or makes it
    bool NoColours = false;  // "{color}" is among the options
};
