// One session of the reference host: the session record, the screen buffer, the printer, the
// capture log, the line and a window record, offered to one emulation instance through VekPublic.
// Tests feed received bytes and read back what the instance did to each of them.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/plugin_module.h"
#include "host/screen_buffer.h"
#include "plavan/emulatorbase.h"
#include "plavan/vekpublic.h"

namespace vekhost {

// A printer job: what was printed, also written to its file when the host prints to files.
struct PRINTJOB {
    std::string data;
    std::string path;  // empty: kept in memory only
    bool open = true;
};

// The host's main window: the record window reports read, and what window operations have done.
struct HOSTWINDOW : VEKWINDOWRECORD {
    HOSTWINDOW() : VEKWINDOWRECORD{0, 20, 30, 640, 400, "Terminal"} {}
    int moveA = -1, moveB = -1;  // arguments of the last move request
    int sniMode = -1;            // kind 2 line/window attribute
    std::string Title() const { return std::string(title, strnlen(title, sizeof title)); }
    void SetTitle(std::string_view text);
};

// The window that owns the session's message boxes.
struct OWNERWINDOW : VEKWINDOWRECORD {
    OWNERWINDOW() : VEKWINDOWRECORD{0, 0, 0, 800, 600, "Terminal host"} {}
};

class Terminal {
public:
    struct SETTINGS {
        int columns = 80;
        int rows = 24;
        int codepage = 1252;
        int captureFilter = 0;
        int batchScroll = 0;
    };

    // Creates an instance of the emulation number (which the module must offer).
    Terminal(const PluginModule& module, int emulationNumber, SETTINGS settings);
    Terminal(const PluginModule& module, int emulationNumber)
        : Terminal(module, emulationNumber, SETTINGS{}) {}
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool HasInstance() const { return emulator_ != nullptr; }
    int EmulationNumber() const { return number_; }
    SESSIONPROFILEDATA& Profile() { return *profile_; }
    ScreenBuffer& Screen() { return screen_; }

    // Reset with the session's options string, then SetOptions with it.
    void Start(const char* options = nullptr);

    // Received characters: each byte one character, or 16-bit characters as they stand.
    void Feed(std::string_view bytes);
    void Feed(std::u16string_view chars);

    // Runs instance operations with this session as the host they call back.
    template <class F>
    auto Call(F&& f) {
        CallScope scope(this);
        return f(*emulator_);
    }

    // Records. Capture() and Sent() give characters below 0x100 as bytes, others as UTF-8.
    std::string Capture() const;
    std::string Sent() const { return sent_; }
    const std::vector<std::string>& LoggedSequences() const { return loggedSequences_; }
    const std::vector<std::u16string>& LoggedTexts() const { return loggedTexts_; }
    const std::vector<PRINTJOB>& PrinterJobs() const { return jobs_; }
    VEKJOB OpenJob() const { return job_; }
    int TextWithoutJob() const { return textWithoutJob_; }
    int Beeps() const { return beeps_; }
    int Led(int led) const { return leds_[led & 3]; }
    int LedsShown() const { return ledsShown_; }
    int EmulationSwitches() const { return switches_; }
    HOSTWINDOW& Window() { return window_; }
    // The handle the module sees for the owner window (VekPublic's owner window points at it).
    HWND OwnerWindow() const { return ownerWindow_; }
    // Hands the module windows of the window system as the main and owner windows in place of
    // the records (null keeps a record).
    void UseWindows(HWND main, HWND owner) {
        mainWindow_ = main ? main : static_cast<VEKWINDOWRECORD*>(&window_);
        ownerWindow_ = owner ? owner : static_cast<VEKWINDOWRECORD*>(&owner_);
    }
    // Printer jobs opened from now on are also written to files "job<n>.prn" in the folder.
    void PrintToFolder(std::string folder) { printFolder_ = std::move(folder); }

    // Per-call records cost memory on long runs; the line is always kept, the capture log unless
    // capturing is switched off (as a host's user can).
    void KeepCallRecords(bool keep) { keepCalls_ = keep; }
    void SetCapturing(bool on) { capturing_ = on; }
    void ClearRecords();
    // What a live session hands on and forgets: the bytes for the line, the captured text (as
    // Capture() gives it), and the data printed into job `job` (1-based) since the last call.
    std::string TakeSent() { return std::exchange(sent_, std::string()); }
    std::string TakeCapture();
    std::string TakeJobData(VEKJOB job);
    void SetPrinterAvailable(bool available) { printerAvailable_ = available; }
    // Starts printer-controller mode from the host's side, as its user can.
    VEKJOB OpenPrinterJob() { return vek_.Session->PrinterControl(5, 0); }
    void EndPrinterJob() { vek_.Session->PrinterControl(4, 0); }
    void SetMetaAllowed(bool allowed) { metaAllowed_ = allowed; }
    // A line that carries UTF-8: characters the instance sends from 0x80 on go as UTF-8 (bytes
    // it transmits, such as replies, stay as they are).
    void SetLineUtf8(bool utf8) { lineUtf8_ = utf8; }

private:
    class CallScope {
    public:
        explicit CallScope(Terminal* t);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        Terminal* previous_;
        Terminal* terminal_;
    };

    class ScreenOps;
    class OutputOps;
    class SessionOps;
    class CodePageOps;

    static Terminal& Current();
    static int PrintDataThunk(VEKJOB job, const char* bytes, int count);
    static int LogSequenceThunk(const char* bytes, int count);
    static int LogTextThunk(const unsigned short* chars, int count);
    static int SendInputThunk(const unsigned short* chars, int count);
    static BINARY GetAnswerbackThunk();
    static void BeepThunk();
    static void EmulationChangedThunk();
    static void SetLedThunk(int led, int on, int flag);
    static void ShowLedsThunk(int flag);

    void SwitchEmulation();
    EmulatorBase* Create(int number);

    const PluginModule& module_;
    int number_;
    std::unique_ptr<SESSIONPROFILEDATA> profile_;
    ScreenBuffer screen_;
    std::unique_ptr<ScreenOps> screenOps_;
    std::unique_ptr<OutputOps> outputOps_;
    std::unique_ptr<SessionOps> sessionOps_;
    std::unique_ptr<CodePageOps> codePageOps_;
    VekPublic vek_{};
    void* hostWords_[2] = {};
    HWND mainWindow_ = nullptr;
    HWND ownerWindow_ = nullptr;
    EmulatorBase* emulator_ = nullptr;
    std::string options_;
    int depth_ = 0;
    bool switchPending_ = false;
    int switches_ = 0;
    int announced_ = 0;  // the session's emulation as last announced by the instance

    std::vector<unsigned short> feedBuffer_;
    std::u16string capture_;
    std::string sent_;
    std::vector<std::string> loggedSequences_;
    std::vector<std::u16string> loggedTexts_;
    bool keepCalls_ = true;
    bool capturing_ = true;
    std::vector<PRINTJOB> jobs_;
    VEKJOB job_ = 0;
    bool printerAvailable_ = true;
    int textWithoutJob_ = 0;
    int beeps_ = 0;
    int leds_[4] = {};
    int ledsShown_ = -1;
    bool metaAllowed_ = true;
    bool lineUtf8_ = false;
    HOSTWINDOW window_;
    OWNERWINDOW owner_;
    std::string printFolder_;
};

}  // namespace vekhost
